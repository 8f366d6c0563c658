// The user's odbc.ini may hold a database password: once the program has written it, only
// its owner can read it. The system's odbc.ini is meant for every user and stays readable.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "odbc/data_source_ini.h"
#include "odbc_test_sources.h"
#include "test_environment.h"

namespace {

constexpr mode_t kMissing = 0;
constexpr const char* kOtherSection = "[Andere]\nDriver=SQLite3\nDatabase=/daten/andere.db\n";
constexpr const char* kStoredSection =
    "[Halle]\nDriver=SQLite3\nDatabase=/daten/halle.db\nPWD=geheim\n";

// The permission bits in octal, as ls and chmod show them; "missing" without a file.
std::string ModeOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return "missing";
    }
    char octal[8];
    std::snprintf(octal, sizeof octal, "%o", static_cast<unsigned>(status.st_mode & 07777));
    return octal;
}

// Points the installer's user data sources at a file of the test's own, and lets files
// be created readable for everyone, as a common umask does.
class OwnUserIni {
public:
    OwnUserIni() : path(testenv::MakeTempDir("userini") + "/odbc.ini"), oldMask(::umask(022)) {
        ::setenv("ODBCINI", path.c_str(), 1);
    }
    ~OwnUserIni() {
        ::setenv("ODBCINI", previous.c_str(), 1);
        ::umask(oldMask);
    }
    OwnUserIni(const OwnUserIni&) = delete;
    OwnUserIni& operator=(const OwnUserIni&) = delete;

    // Writes content with mode, or leaves the file missing for kMissing.
    void Prepare(mode_t mode, const std::string& content) const {
        if (mode != kMissing) {
            ASSERT_TRUE(testenv::WriteFile(path, content));
            ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        }
    }

    const std::string path;

private:
    const std::string previous = dbtest::UserIniPath();
    const mode_t oldMask;
};

int StorePasswordSource() {
    return db::WriteDataSource("Halle", dbtest::kSqliteDriver,
                               {{"Database", "/daten/halle.db"}, {"PWD", "geheim"}}, 0);
}

} // namespace

TEST(UserIniMode, StoringAPasswordLeavesTheFileToItsOwnerWithItsContentAsWritten) {
    const struct {
        const char* what;
        mode_t before;
        std::string after;
    } cases[] = {
        {"missing file", kMissing, "600"},       {"readable for everyone", 0644, "600"},
        {"readable for the group", 0640, "600"}, {"already private", 0600, "600"},
        {"stricter than private", 0400, "400"},
    };
    for (const auto& c : cases) {
        const OwnUserIni ini;
        const std::string before = c.before == kMissing ? "" : kOtherSection;
        ini.Prepare(c.before, before);
        const int stored = StorePasswordSource();
        EXPECT_EQ(ModeOf(ini.path), c.after) << c.what;
        // Without its owner's write permission the installer may refuse to write the file.
        if (c.after == "600") {
            EXPECT_EQ(stored, 1) << c.what;
            const std::string expected = before.empty() ? std::string(kStoredSection) + "\n"
                                                        : before + "\n" + kStoredSection + "\n";
            EXPECT_EQ(testenv::ReadFile(ini.path), expected) << c.what;
        }
    }
}

// Removing rewrites the whole file, with the passwords of the other data sources.
TEST(UserIniMode, RemovingADataSourceAlsoLeavesTheFileToItsOwner) {
    const OwnUserIni ini;
    ini.Prepare(0644, std::string(kOtherSection) + "\n" + kStoredSection);
    ASSERT_EQ(db::RemoveDataSource("Andere", 0), 1);
    EXPECT_EQ(ModeOf(ini.path), "600");
    EXPECT_EQ(testenv::ReadFile(ini.path), std::string(kStoredSection) + "\n");
}

TEST(UserIniMode, TheSystemsFileStaysReadableForEveryone) {
    const std::string path = dbtest::SystemIniPath();
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    ASSERT_EQ(db::WriteDataSource("Alle", dbtest::kSqliteDriver, {{"Database", "/daten/a.db"}}, 1),
              1);
    EXPECT_EQ(ModeOf(path), "644");
    EXPECT_NE(testenv::ReadFile(path).find("[Alle]"), std::string::npos);
}
