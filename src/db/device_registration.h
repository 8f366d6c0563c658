// Gives an RFID server its row in Devices: the row of its host and port, else a new row
// with the largest DeviceID plus 1. A whole configuration is registered in one pass: the
// table is read once, matched in memory, and the missing rows go in with statements of
// many rows. Several recorders may share one database, so the
// look-up and the insert run as one transaction that no other registration can interleave
// with: on PostgreSQL under a lock on the table (waiting a bounded time, then trying
// again), on SQLite3 as an immediate transaction (the driver waits while another writer
// holds the database). Other systems get the plain statements.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "db/device_rows.h"
#include "db/registration_result.h"
#include "odbc/dbms_kind.h"

class COdbcConnection;
class RfidServer;

class CDeviceRegistration {
public:
    struct Limits {
        // Transactions tried before a conflict counts as a failure.
        int attempts = 5;
        // PostgreSQL: how long one attempt waits for the table lock.
        int lockTimeoutMs = 2000;
    };

    CDeviceRegistration(COdbcConnection& connection, std::string devicesTable);
    CDeviceRegistration(COdbcConnection& connection, std::string devicesTable, Limits limits);

    // Asked between the statements of RegisterAll; true ends it as a failure without a
    // dialog.
    void SetStopRequest(std::function<bool()> request) { stopRequested = std::move(request); }

    // The server's DeviceID (EventClass and Description of an existing row brought up to
    // date), or -1 after the error dialog of the failure.
    int Register(const RfidServer& server);
    // The DeviceIDs of all servers, in their order, from one transaction (EventClass and
    // Description of existing rows brought up to date where they differ); -1 for every
    // server that has none after a failure, whose error dialog is shown once. New rows go
    // in many at a time; a statement of them that fails is tried again one row at a time,
    // so that a row the database refuses costs only its own server its id: that server is
    // listed as refused (the first refusal's dialog is shown) and the ids stay consecutive.
    DeviceRegistrationResult RegisterAll(const std::vector<const RfidServer*>& servers);

    // Rows of one multi-row INSERT (two parameters each: within every driver's limit).
    static constexpr std::size_t kInsertRows = 200;
    // Rows read between two questions whether to stop.
    static constexpr std::size_t kRowsBetweenStopChecks = 2000;

private:
    enum class Outcome { Done, Conflict, Failed };
    struct Failure {
        bool noted = false;
        std::string sqlState;
        int nativeError = 0;
        std::string text;
    };

    // Runs attempt (one transaction) until it is done, fails or has met too many
    // conflicts; shows the failure unless errors are suppressed.
    template <typename AttemptCall> bool Retry(AttemptCall attempt);
    Outcome Attempt(const RfidServer& server, int& id);
    Outcome AttemptAll(const std::vector<const RfidServer*>& servers,
                       DeviceRegistrationResult& result);
    // Inserts rows (their ids are set here, consecutive from firstId); a row refused one
    // by one is listed in refused and gets id -1. False when a statement failed otherwise.
    bool InsertRows(std::vector<DeviceRow>& rows, int firstId, std::vector<RefusedServer>& refused);
    // One INSERT of rows[first, end) under a savepoint; on failure the savepoint is
    // restored and rolledBack tells whether that worked.
    bool InsertStatement(const std::vector<DeviceRow>& rows, std::size_t first, std::size_t end,
                         bool& rolledBack);
    // Brings the rows up to date in a transaction of their own; a failure is neither shown
    // nor returned.
    void UpdateRows(const std::vector<DeviceRow>& rows);
    bool Begin();
    bool End(bool commit);
    // The DeviceID of the row found or inserted, or -1; existed tells which.
    int FindOrInsert(const RfidServer& server, bool& existed);
    bool Run(const std::string& text);
    bool Run(const std::string& text, const std::vector<std::string>& parameters);
    // Keeps the first failure of an attempt: it is shown only after the transaction has
    // ended, so nothing else runs inside it while the dialog is open.
    void NoteFailure(int handleType);
    bool IsConflict() const;
    void ShowFailure();
    // Asks stopRequested; once it said yes, stays true.
    bool Stopping();

    COdbcConnection& connection;
    std::string table;
    Limits limits;
    db::DbmsKind kind = db::DbmsKind::Other;
    Failure failure;
    std::function<bool()> stopRequested;
    bool stopped = false;
};
