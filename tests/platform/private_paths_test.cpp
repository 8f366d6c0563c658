// The program's own folders and files stay private whatever the umask, the runtime folder
// is used only when it is the user's alone, and a missing HOME is taken from the user
// database.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "platform/private_files.h"
#include "platform/runtime_folder.h"
#include "platform/user_account.h"
#include "test_environment.h"

namespace {

unsigned ModeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Sets (or, given nullopt, unsets) a variable for the life of the object.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name(name) {
        if (const char* old = std::getenv(name)) {
            previous = old;
        }
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    ~ScopedVariable() { previous ? ::setenv(name, previous->c_str(), 1) : ::unsetenv(name); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name;
    std::optional<std::string> previous;
};

TEST(PrivateFiles, FoldersAre0700AndFiles0600UnderAnyUmask) {
    for (const mode_t mask : {0000, 0022, 0277}) {
        SCOPED_TRACE(mask);
        const std::string root = testenv::MakeTempDir("private");
        const testenv::ScopedUmask masked(mask);
        ASSERT_TRUE(platform::MakePrivateFolder(root + "/share/Veltrana/journal"));
        for (const char* made : {"/share", "/share/Veltrana", "/share/Veltrana/journal"}) {
            EXPECT_EQ(ModeOf(root + made), 0700u) << made;
        }
        ASSERT_TRUE(platform::CreatePrivateFile(root + "/share/Veltrana/events.db"));
        EXPECT_EQ(ModeOf(root + "/share/Veltrana/events.db"), 0600u);
        EXPECT_FALSE(platform::ReadableByOthers(root + "/share/Veltrana/events.db"));
    }
}

TEST(PrivateFiles, ExistingFoldersKeepTheirModesAndAnExistingFileItsContent) {
    // A journal may be asked for in any folder, /dev for one: only what is made here is
    // given its mode.
    const std::string root = testenv::MakeTempDir("loose");
    const std::string folder = root + "/Veltrana";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    EXPECT_TRUE(platform::MakePrivateFolder(folder + "/"));
    EXPECT_TRUE(platform::MakePrivateFolder(folder + "/journal"));
    EXPECT_EQ(ModeOf(folder), 0755u);
    EXPECT_EQ(ModeOf(folder + "/journal"), 0700u);

    const std::string file = folder + "/halle.lock";
    ASSERT_TRUE(testenv::WriteFile(file, "12345\n"));
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    EXPECT_TRUE(platform::ReadableByOthers(file));
    EXPECT_TRUE(platform::CreatePrivateFile(file));
    EXPECT_EQ(testenv::ReadFile(file), "12345\n");
    EXPECT_TRUE(platform::MakeFilePrivate(file));
    EXPECT_EQ(ModeOf(file), 0600u);

    // A file in place of a folder, and a folder in place of a file, are refused.
    EXPECT_FALSE(platform::MakePrivateFolder(file));
    EXPECT_FALSE(platform::MakePrivateFolder(file + "/below"));
    EXPECT_FALSE(platform::CreatePrivateFile(folder));
    EXPECT_FALSE(platform::MakeFilePrivate(root + "/missing"));
    EXPECT_FALSE(platform::CreatePrivateFile(root + "/no/such/folder/events.db"));
}

TEST(RuntimeFolder, OnlyAFolderOfOursThatNobodyElseMayEnterIsUsed) {
    const std::string root = testenv::MakeTempDir("runtime-choice");
    const std::string temporary = root + "/tmp";
    ASSERT_TRUE(platform::MakePrivateFolder(temporary));
    const ScopedVariable tmpdir("TMPDIR", temporary);
    const std::string fallback = temporary + "/runtime-" + platform::AccountUserName();

    const std::string good = root + "/good";
    const std::string shared = root + "/shared";
    const std::string file = root + "/file";
    ASSERT_EQ(::mkdir(good.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    ASSERT_TRUE(testenv::WriteFile(file, ""));
    struct Case {
        const char* name;
        std::optional<std::string> given;
        std::string used;
    };
    const Case cases[] = {
        {"private", good, good},
        {"shared like /tmp", shared, fallback},
        {"not a folder", file, fallback},
        {"missing", root + "/missing", fallback},
        {"empty", std::string(), fallback},
        {"unset", std::nullopt, fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::rmdir(fallback.c_str());
        const ScopedVariable runtime("XDG_RUNTIME_DIR", c.given);
        EXPECT_EQ(platform::PrivateRuntimeFolder(), c.used);
        EXPECT_EQ(ModeOf(c.used), 0700u);
    }
    // A fallback folder with loose modes of our own is tightened.
    ASSERT_EQ(::chmod(fallback.c_str(), 0755), 0);
    const ScopedVariable unset("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_EQ(platform::PrivateRuntimeFolder(), fallback);
    EXPECT_EQ(ModeOf(fallback), 0700u);

    // Something else at the fallback's path (here a link to a folder of ours, as another
    // user could place one to a folder of theirs) gives no runtime folder at all.
    ASSERT_EQ(::rmdir(fallback.c_str()), 0);
    ASSERT_EQ(::symlink(good.c_str(), fallback.c_str()), 0);
    EXPECT_EQ(platform::PrivateRuntimeFolder(), "");
    ::unlink(fallback.c_str());
}

TEST(RuntimeFolder, AFallbackOfAnotherUserIsNeverUsed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "handing a folder to another user needs root";
    }
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const std::string temporary = testenv::MakeTempDir("runtime-theirs");
    const ScopedVariable tmpdir("TMPDIR", temporary);
    const ScopedVariable unset("XDG_RUNTIME_DIR", std::nullopt);
    const std::string fallback = temporary + "/runtime-" + platform::AccountUserName();
    ASSERT_EQ(::mkdir(fallback.c_str(), 0700), 0);
    ASSERT_EQ(::chown(fallback.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    EXPECT_EQ(platform::PrivateRuntimeFolder(), "");
    // Nor a given one of theirs, however private.
    const ScopedVariable theirs("XDG_RUNTIME_DIR", fallback);
    EXPECT_EQ(platform::PrivateRuntimeFolder(), "");
}

TEST(UserAccount, AMissingHomeComesFromTheUserDatabase) {
    const passwd* account = ::getpwuid(::geteuid());
    ASSERT_NE(account, nullptr);
    const std::string expected = account->pw_dir;
    EXPECT_EQ(platform::AccountHomeFolder(), expected);
    EXPECT_EQ(platform::AccountUserName(), account->pw_name);
    for (const std::optional<std::string>& given :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        const ScopedVariable home("HOME", given);
        EXPECT_EQ(platform::FillHomeFromAccount(), expected);
        EXPECT_EQ(std::string(std::getenv("HOME")), expected);
    }
    // A HOME that is set stays, even one that differs from the account's.
    const ScopedVariable home("HOME", "/srv/elsewhere");
    EXPECT_EQ(platform::FillHomeFromAccount(), "/srv/elsewhere");
}

} // namespace
