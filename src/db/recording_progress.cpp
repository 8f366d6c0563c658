#include "db/recording_progress.h"

#include <QDateTime>
#include <QString>

#include "db/odbc_connection.h"
#include "db/quiet_connection.h"

namespace db {

namespace {

std::uint64_t ParseNumber(const std::string& text) {
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return 0;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

std::string Now() {
    return QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss").toStdString();
}

} // namespace

CRecordingProgress::CRecordingProgress(COdbcConnection& connection) : connection(connection) {}

bool CRecordingProgress::Exists() {
    if (!connection.ListTables()) {
        return false;
    }
    bool found = false;
    while (connection.Fetch()) {
        found = found || QString::fromStdString(connection.GetColumnText(3))
                                 .compare(kRecordingProgressTable, Qt::CaseInsensitive) == 0;
    }
    return found;
}

bool CRecordingProgress::Read(JournalProgress& progress, bool& found) {
    found = false;
    progress = {};
    if (!connection.Execute(std::string("SELECT JournalSegment, JournalOffset FROM ") +
                                kRecordingProgressTable + " WHERE RecordingKey = ?",
                            {key})) {
        return false;
    }
    if (connection.Fetch()) {
        found = true;
        progress.segment = ParseNumber(connection.GetColumnText(1));
        progress.offset = ParseNumber(connection.GetColumnText(2));
    }
    return true;
}

bool CRecordingProgress::Prepare(JournalProgress& progress) {
    CQuietConnection quiet(connection);
    if (!Exists() &&
        !connection.Execute(std::string("CREATE TABLE ") + kRecordingProgressTable +
                            " (RecordingKey VARCHAR( 64 ) PRIMARY KEY, "
                            "JournalSegment BIGINT, JournalOffset BIGINT, "
                            "Updated VARCHAR( 32 ))") &&
        !Exists()) {
        return false;
    }
    bool found = false;
    if (!Read(progress, found)) {
        return false;
    }
    if (found) {
        return true;
    }
    // The row exists before the first transaction, which then only updates it.
    return connection.Execute(std::string("INSERT INTO ") + kRecordingProgressTable +
                                  " (RecordingKey, JournalSegment, JournalOffset, Updated) "
                                  "VALUES (?, 0, 0, '" +
                                  Now() + "')",
                              {key}) != 0;
}

std::string ProgressUpdateText(const JournalProgress& progress, const std::string& keyText) {
    return std::string("UPDATE ") + kRecordingProgressTable +
           " SET JournalSegment = " + std::to_string(progress.segment) +
           ", JournalOffset = " + std::to_string(progress.offset) + ", Updated = '" + Now() +
           "' WHERE RecordingKey = " + keyText;
}

std::string CRecordingProgress::UpdateText(const JournalProgress& progress) const {
    // Only the key travels as a parameter.
    return ProgressUpdateText(progress, "?");
}

bool CRecordingProgress::Write(const JournalProgress& progress) {
    return connection.Execute(UpdateText(progress), {key}) != 0;
}

} // namespace db
