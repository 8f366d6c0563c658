// Database statistics (command 32793): matches the rows of Devices to the configured
// servers, adds the servers that only the database knows to the configuration, counts
// the stored events of every server (all, arriving, today's) and shows the counts in the
// status column. The device list reaches it through StatisticsRows.
#pragma once

#include <QDate>

#include <functional>
#include <string>

class CEventStore;
class COstrelDoc;
class RfidServer;

namespace db {

// What the statistics needs of the device list.
struct StatisticsRows {
    std::function<void()> deselectAll;
    // Appends a row for server (selected, focused, scrolled into view).
    std::function<void(RfidServer* server)> appendSelectedRow;
    std::function<int()> rowCount;
    std::function<RfidServer*(int row)> serverAt;
    // Sets the server's statusText of row to text and shows it.
    std::function<void(int row, const std::string& text)> setStatusCell;
    // Around the counting: string stringId, formatted with value, where the user sees it.
    std::function<void(unsigned stringId, int value)> showStatusText;
};

// OnDatabaseStatistics: connects when the store is not connected (and closes again at
// the end), then runs the statistics. today is the local date whose events count as
// today's (those recorded strictly after its 00:00:00); invalid means the computer's.
void RunDatabaseStatistics(CEventStore& store, COstrelDoc& document, const StatisticsRows& rows,
                           QDate today = QDate());

} // namespace db
