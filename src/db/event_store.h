// The event store: opens the selected data source and makes sure the tables Devices and
// Events exist, gives every RFID server its DeviceID and writes every tag event as one
// row. It holds the recording session's database connection and data source settings.
// It shows nothing itself: the name in the data-source box and the answers to its
// questions come from its owner through the setters below, its dialogs through the
// installed login prompt and data source setup (datasource/login_prompt.h,
// datasource/data_source_setup_prompt.h), and whoever makes it do database work tells the user so.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "datasource/database_settings.h"
#include "db/event_insert_rows.h"
#include "db/progress_insert.h"
#include "db/recording_progress.h"
#include "db/registration_result.h"
#include "odbc/odbc_connection.h"
#include "platform/messages.h"

class RfidServer;
struct TagEvent;
struct EventRow;

class CEventStore {
public:
    // Reads the data source name from the box, sets up a missing data source (mayCreate 1)
    // or reports it (mayCreate 0), connects (with the login prompt when quickConnect is 0)
    // and creates the tables that are missing. 1 = connected and both tables exist; 0 =
    // not connected.
    int OpenDatabase(int mayCreate);
    // On the open connection: chooses the table names and creates the tables that are
    // missing; 1 = both tables exist.
    int CreateMissingTables();
    // The DeviceID of the server's row in Devices (added when missing; EventClass and
    // Description brought up to date), or -1 on failure.
    int RegisterDevice(const RfidServer& server);
    // The DeviceIDs of all servers, in their order, registered in one pass (one error
    // dialog at most); -1 for a server without one, also for the new ones of a pass that
    // the stop request ended.
    std::vector<int> RegisterDevices(const std::vector<const RfidServer*>& servers);
    // The same, with the servers that the database refused one by one (host, port and its
    // message), for the status column and the log.
    DeviceRegistrationResult RegisterServers(const std::vector<const RfidServer*>& servers);
    // One row in Events; 1 = stored, 0 = not stored (at once while userCancelled is set).
    // "Abbrechen" in its error dialog asks for the recording's stop.
    int InsertEvent(int deviceId, const TagEvent* event);
    // The INSERT of one row, without status texts; 1 = stored. Failures are reported by
    // the connection as any statement's. The statement is prepared once per connection
    // (made again after every connect) and only executed per row; a driver that cannot
    // prepare it gets the statement text.
    int StoreEventRow(const EventRow& row);
    // The rows inside the caller's transaction, in statements of kGroupRows rows each and
    // one statement for the rest; 1 = all stored, 0 = a statement failed (the caller rolls
    // back). Of the ODBC shapes this one measured fastest on SQLite3 and on PostgreSQL
    // alike (bench/storage_shapes_bench.cpp).
    int StoreEventRows(const EventRow* rows, std::size_t count);
    // One row and the recording's journal position (key: its RecordingProgress row) in
    // one statement, for PostgreSQL ("WITH position AS (UPDATE ...) INSERT ...", db/
    // progress_insert.h; other databases take no UPDATE inside WITH): in autocommit one
    // transaction, with a single round trip, so the row and the position are committed
    // together or not at all. Prepared once per connection (made again after every
    // connect) and only executed per row with bound values; a driver that cannot prepare
    // it gets the statement text. 1 = stored; 0 = a statement failed, or the recording has
    // no progress row (LastInsertDiagnostics() is then kNoProgressRow), and nothing is
    // stored.
    int StoreEventRowWithProgress(const EventRow& row, const db::JournalProgress& position,
                                  const std::string& key);
    // The diagnostics of the statement that failed in the last StoreEventRow(s) or
    // StoreEventRowWithProgress.
    std::string LastInsertDiagnostics();

    // Rows of one multi-row INSERT of StoreEventRows.
    static constexpr std::size_t kGroupRows = 100;
    // The connection's prepared slots of the single-row and the multi-row INSERT, and of
    // the INSERT of a group's rest (prepared again when the rest has another size).
    static constexpr int kOneRowSlot = 0;
    static constexpr int kGroupSlot = 1;
    static constexpr int kRestSlot = 2;
    // The connection's prepared slot of StoreEventRowWithProgress.
    static constexpr int kProgressSlot = 3;

    // The next OpenDatabase is that of a recording start by -R: its login dialog closes
    // itself when nobody answers. Every OpenDatabase takes the mark.
    void MarkUnattendedStart() { unattendedStart = true; }

    // settings.dataSourceName = the text of the data-source box.
    void ReadDataSourceName();
    void LoadDatabaseSettings() { db::LoadDatabaseSettings(settings); }
    // ReadDataSourceName, then the settings store.
    void SaveDatabaseSettings();

    COdbcConnection& Connection() { return connection; }
    // One thread at a time uses the connection: the recording's database writer holds this
    // for each of its jobs, a command (export, import, statistics) while it runs. Recursive:
    // a command may run another (the import ends with the statistics).
    std::recursive_mutex& ConnectionInUse() { return connectionInUse; }
    const COdbcConnection& Connection() const { return connection; }
    CDatabaseSettings& Settings() { return settings; }
    const CDatabaseSettings& Settings() const { return settings; }
    // The table names that the last CreateMissingTables chose ("Events.txt" and
    // "Devices.txt" for the text driver).
    const std::string& EventsTable() const { return eventsTable; }
    const std::string& DevicesTable() const { return devicesTable; }
    // Names other tables until the next CreateMissingTables (tests of failing statements).
    void SetTableNames(std::string events, std::string devices) {
        eventsTable = std::move(events);
        devicesTable = std::move(devices);
    }

    // What the store asks its owner. Each is a property with a setter of its own, so that
    // the one who answers a question (the data-source box of the window, the session)
    // cannot undo another's answer; unset, the name stays the settings' and the answer is no.
    //
    // The current text of the toolbar's data-source box.
    void SetDataSourceNameReader(std::function<std::string()> reader) {
        readDataSourceName = std::move(reader);
    }
    // Asked between the statements of a long registration: true ends it at once, rolled
    // back and without a dialog (the program is about to end).
    void SetStopRequest(std::function<bool()> request) { stopRequested = std::move(request); }
    // Asked after "Abbrechen" in an insert's error dialog: true when a recording runs on
    // this store and has had its stop posted. The recording session that owns the store
    // answers it, since it knows whether it records.
    void SetRecordingStop(std::function<bool()> stop) { recordingStop = std::move(stop); }
    // Asks for the recording's stop after "Abbrechen"; true when one ran and was asked to.
    bool PostStopWhileRecording() const { return recordingStop && recordingStop(); }

private:
    int Connect(bool unattended);
    void ChooseTableNames();
    // Prepares makeText() in slot and binds its parameters with bind(statement), once per
    // connection; false when the driver cannot (then tried again after the next connect).
    template <typename MakeText, typename BindValues>
    bool PrepareOnce(int slot, MakeText makeText, BindValues bind);
    // Prepares the INSERT of rows rows in slot and binds the first rows of values to it.
    bool PrepareInsert(int slot, CEventInsertRows& values, std::size_t rows);
    bool PrepareProgressInsert();
    int StoreAsText(const EventRow& row);
    int StoreWithProgressAsText(const EventRow& row, const db::JournalProgress& position,
                                const std::string& key);
    // 1 when the statement that succeeded stored its row; 0 (and the diagnostics
    // kNoProgressRow) when it stored none: the recording has no progress row.
    int RowStoredWithProgress(SQLHSTMT statement);
    int StoreGroupRows(const EventRow* rows, std::size_t count);
    // One multi-row statement of slot for count rows; 1 = stored.
    int ExecuteGroup(int slot, const EventRow* rows, std::size_t count);

    COdbcConnection connection;
    std::recursive_mutex connectionInUse;
    CDatabaseSettings settings;
    std::string eventsTable = "Events";
    std::string devicesTable = "Devices";
    std::function<std::string()> readDataSourceName;
    std::function<bool()> stopRequested;
    std::function<bool()> recordingStop;
    std::string insertText;
    CEventInsertRows oneRow{1};
    CEventInsertRows groupRows{kGroupRows};
    CEventInsertRows progressRow{1};
    db::CProgressParameters progressValues;
    // The connection on which the INSERT of a slot could not be prepared.
    unsigned unpreparedOn[COdbcConnection::kPreparedSlots] = {};
    // The rows of the statement in kRestSlot.
    std::size_t restRows = 0;
    // Where the diagnostics of the last failed insert are: a prepared slot, -1 for the
    // connection's own statement, or kNoProgressRowFailed.
    int failedSlot = -1;
    static constexpr int kNoProgressRowFailed = -2;
    bool inGroup = false;
    bool unattendedStart = false;
};

namespace db {

// The main frame's handling of WM_TAG_EVENT: wParam the device id, lParam the address of
// the TagEvent; the result is that of InsertEvent.
platform::LRESULT OnTagEventMessage(CEventStore& store, platform::WPARAM wParam,
                                    platform::LPARAM lParam);

} // namespace db
