// Closing a connection lets go of everything the driver holds for it, also when the
// connection is in the middle of a transaction (a store that failed, a disk that filled
// up): otherwise every reconnect of an outage keeps one more database open for good.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "odbc/odbc_connection.h"
#include "odbc_test_sources.h"
#include "test_environment.h"

namespace {

constexpr int kReconnects = 20;

// The descriptors of this process that name file.
int DescriptorsOf(const std::string& file) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        if (std::filesystem::read_symlink(entry.path(), error) == file) {
            ++count;
        }
    }
    return count;
}

std::string DataSourceOn(const std::string& file) {
    const std::string name = "closing" + std::to_string(dbtest::NextNumber());
    // A connection kept open would hold its lock: the next one waits only briefly for it.
    dbtest::AppendDataSource(name, dbtest::kSqliteDriver, {"Database=" + file, "Timeout=100"});
    return name;
}

// Connects, runs a statement and one that fails in a transaction, and closes, kReconnects
// times: once with the transaction left open, once after the rollback and autocommit
// switched on again that the recording does. No connection holds the file after a close.
void ExpectReconnectsReleaseTheFile(const std::string& dataSource, const std::string& file,
                                    const std::string& failing) {
    COdbcConnection connection;
    connection.suppressErrors = 1;
    for (const bool endedFirst : {false, true}) {
        SCOPED_TRACE(endedFirst ? "rolled back first" : "left open");
        for (int n = 0; n < kReconnects; ++n) {
            ASSERT_EQ(connection.DriverConnect("DSN=" + dataSource), 1);
            ASSERT_EQ(connection.SetAutoCommit(false), 1);
            connection.Execute("SELECT COUNT(*) FROM Probe");
            EXPECT_EQ(connection.Execute(failing), 0);
            if (endedFirst) {
                connection.EndTransaction(false);
                connection.SetAutoCommit(true);
            }
            connection.Close();
            EXPECT_EQ(DescriptorsOf(file), 0) << "after close " << n + 1;
        }
    }
}

TEST(ConnectionClose, ClosingInsideATransactionReleasesTheDatabase) {
    const std::string file = testenv::MakeTempDir("close") + "/events.db";
    const std::string dataSource = DataSourceOn(file);
    ASSERT_TRUE(dbtest::RunOnDataSource(dataSource, {"CREATE TABLE Probe (n INT, CHECK (n < 10))",
                                                     "INSERT INTO Probe VALUES (1)"}));
    ExpectReconnectsReleaseTheFile(dataSource, file, "INSERT INTO Probe VALUES (99)");
    // The transaction was rolled back: only the row from before is there.
    EXPECT_EQ(dbtest::QueryRows(dataSource, "SELECT COUNT(*) FROM Probe", 1),
              std::vector<std::string>{"1"});
    std::filesystem::remove_all(std::filesystem::path(file).parent_path());
}

// The case as it happens: the database's disk is full and every store fails.
TEST(ConnectionClose, ReconnectsWhileTheDiskIsFullReleaseTheDatabase) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    const std::string disk = testenv::MakeTempDir("full-disk");
    ASSERT_EQ(::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k"), 0);
    // Unmounted on every way out of the test, failures included.
    const std::unique_ptr<const std::string, void (*)(const std::string*)> mounted(
        &disk, [](const std::string* path) {
            ::umount(path->c_str());
            std::filesystem::remove_all(*path);
        });
    const std::string file = disk + "/events.db";
    const std::string dataSource = DataSourceOn(file);
    ASSERT_TRUE(dbtest::RunOnDataSource(dataSource, {"CREATE TABLE Probe (n INT, t TEXT)"}));
    {
        // Fills what is left of the disk.
        std::ofstream filler(disk + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
    }
    ExpectReconnectsReleaseTheFile(dataSource, file,
                                   "INSERT INTO Probe VALUES (1, printf('%.100000c', 'x'))");
}

} // namespace
