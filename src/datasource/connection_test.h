// "Verbindung testen": connects with the attributes entered for a data source, without
// saving them, and tells whether it worked or what the driver said. The connect runs on
// a worker thread with ODBC handles of its own, so the window stays responsive.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "odbc/data_source_ini.h"

namespace db {

// Login timeout of a connection test, in seconds.
constexpr int kTestLoginTimeoutSeconds = 5;

struct ConnectionTestResult {
    bool succeeded = false;
    std::string sqlState; // of the first diagnostic record
    std::string message;  // the driver's messages, or why the test could not run
};

// The connection string "DRIVER={driver};keyword=value;..." for the attributes. A value
// that would end its entry early or start a new one is put in braces where the driver
// reads braces; where it does not (the SQLite drivers; psqlODBC outside the password),
// refusedKeyword names the entry and text is empty. Entries that the driver manager
// treats itself (DSN, DRIVER, FILEDSN, SAVEFILE) and keywords that cannot stand in a
// connection string are left out.
struct ConnectionString {
    std::string text;
    std::string refusedKeyword;
};
ConnectionString MakeConnectionString(const std::string& driver,
                                      const DataSourceAttributes& attributes);

// Connects with SQLDriverConnect and disconnects at once. A database file that the SQLite
// driver created for the test (empty, not there before) is removed again.
ConnectionTestResult TestConnection(const std::string& driver,
                                    const DataSourceAttributes& attributes,
                                    int loginTimeoutSeconds = kTestLoginTimeoutSeconds);

// The German text for the result.
std::string DescribeConnectionTest(const ConnectionTestResult& result);

// One connection test on a worker thread. onDone is called on the program's main thread,
// unless the run has been destroyed first (a closed dialog never hears back).
class CConnectionTestRun {
public:
    CConnectionTestRun() = default;
    ~CConnectionTestRun();
    CConnectionTestRun(const CConnectionTestRun&) = delete;
    CConnectionTestRun& operator=(const CConnectionTestRun&) = delete;

    // Starts a test unless one is running; false when one is.
    bool Start(const std::string& driver, const DataSourceAttributes& attributes,
               std::function<void(const ConnectionTestResult&)> onDone,
               int loginTimeoutSeconds = kTestLoginTimeoutSeconds);
    bool IsRunning() const;

private:
    struct State;
    std::shared_ptr<State> state;
};

} // namespace db
