// The export's block cursor gives the bytes of the export as it read every value with
// SQLGetData, for rows with edge values: empty and NULL fields, TABs, CR LF and
// backslashes in texts, texts cut mid-character, the extreme integers and the earliest
// and latest times each database holds, times the driver does not take, ties.
#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstdlib>

#include "test_environment.h"
#include "transfer/event_export.h"
#include "transfer/export_file.h"
#include "transfer/odbc_export_rows.h"
#include "transfer_fixture.h"

using namespace transfertest;

namespace {

// SQL_SUCCESS_WITH_INFO counts as a value because the driver returns it for a text cut to the
// buffer. A NULL also comes with a successful call and shows in the indicator alone.
bool GotValue(SQLRETURN result, SQLLEN indicator) {
    return (result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO) && indicator != SQL_NULL_DATA;
}

template <std::size_t Bytes>
const char* TextColumn(SQLHSTMT statement, SQLUSMALLINT column, char (&buffer)[Bytes]) {
    // The array's size is deduced from the argument, so the driver gets the real limit and a text
    // is cut to Bytes - 1 bytes. NULL and a failed call both give the empty string.
    SQLLEN indicator = 0;
    buffer[0] = '\0';
    const SQLRETURN got = SQLGetData(statement, column, SQL_C_CHAR, buffer, Bytes, &indicator);
    if (!GotValue(got, indicator)) {
        // Clears whatever the driver may have left in the buffer during a call that gave no value.
        buffer[0] = '\0';
    }
    return buffer;
}

// The export's rows as they were read before the block cursor: one fetch per row, one
// SQLGetData per value, formatted with snprintf.
class CValueByValueRows : public transfer::COdbcExportRows {
public:
    // In store(store) the outer name is the member and the inner one the parameter. The member is
    // a reference, so the store must outlive the reader.
    CValueByValueRows(CEventStore& store, int deviceId, int days, const QDateTime& now)
        : COdbcExportRows(store, deviceId, days, now), store(store) {}

    // Runs the inherited query, so both readers ask for the same rows and differ only in how they
    // fetch them. DeviceFields is inherited as well, which keeps the headers equal.
    bool Start() override {
        return store.Connection().Execute(Query().Rows(transfer::OdbcTimeLiteral));
    }
    // The row points into this object's buffers, which the next call overwrites, so the export has
    // to write a row before it fetches another.
    bool Next(transfer::ExportRow& row) override {
        COdbcConnection& connection = store.Connection();
        if (!connection.Fetch()) {
            return false;
        }
        const SQLHSTMT statement = connection.GetStatementHandle();
        TextColumn(statement, 1, tagId);
        // Zeroed for each row, so the month stays 0 when the driver writes no time, as for a NULL,
        // and the field is left empty.
        SQL_TIMESTAMP_STRUCT time{};
        SQLLEN indicator = 0;
        recorded[0] = '\0';
        // The export passed the call's result and the indicator to one check, and the
        // compiler read the indicator first: only the result and the month counted.
        const SQLRETURN got =
            SQLGetData(statement, 2, SQL_C_TYPE_TIMESTAMP, &time, sizeof time, &indicator);
        if (SQL_SUCCEEDED(got) && time.month != 0) {
            // The year is not padded: the year 999 gives 999-12-31 23:59:59, and the block cursor
            // has to write it the same way.
            std::snprintf(recorded, sizeof recorded, "%d-%02d-%02d %02d:%02d:%02d", time.year,
                          time.month, time.day, time.hour, time.minute, time.second);
        }
        TextColumn(statement, 3, direction);
        char filterText[32];
        filterSet[0] = '\0';
        // The number goes through text and strtol, which skips leading blanks and stops at the
        // first character that is no digit: ' 12x' gives 12 and 1.5 gives 1. A number too large
        // for long ends at its limit, and an empty text stays empty instead of becoming 0.
        if (*TextColumn(statement, 4, filterText)) {
            std::snprintf(filterSet, sizeof filterSet, "%ld", std::strtol(filterText, nullptr, 10));
        }
        row = {tagId, recorded, direction, filterSet};
        return true;
    }

private:
    CEventStore& store;
    // The sizes are part of the result to be matched: a TagID is cut to 39 bytes and a direction
    // to 4, so 'longer' becomes 'long'. Changing one here changes the reference.
    char tagId[40] = "";
    char recorded[64] = "";
    char direction[5] = "";
    char filterSet[32] = "";
};

class ExportReadersTest : public TransferTest {
protected:
    // The file that source's rows give.
    std::string Exported(transfer::ExportRowSource& source) {
        transfer::ExportFile file(exportPath);
        EXPECT_EQ(transfer::WriteExport(source, file).outcome, transfer::ExportResult::Written);
        return testenv::ReadFile(exportPath);
    }

    // Both readers' files of the device's events, the last days (when days > 0) counted
    // back from now; expects them equal.
    void ExpectSameFiles(CEventStore& target, int id, int days) {
        // A fixed time given to both readers, so the days are counted from the same moment and the
        // result does not depend on the clock.
        const QDateTime now(QDate(2020, 6, 15), QTime(12, 0, 0));
        const std::string label = GetParam() + ", days " + std::to_string(days);
        CValueByValueRows valueByValue(target, id, days, now);
        // Both exports write to the same path, so the reference is taken into memory before the
        // second one replaces it.
        const std::string reference = Exported(valueByValue);
        transfer::COdbcExportRows blocks(target, id, days, now);
        EXPECT_EQ(Exported(blocks), reference) << label;
        // Demands the header and at least three events; otherwise two files without rows would
        // pass as equal.
        EXPECT_GT(FileLines(exportPath).size(), 3u) << label;
    }

    // INSERTs of rows (TagID, Recorded, Direction, Filterset as SQL expressions).
    std::vector<std::string> Inserts(int id, const std::vector<std::vector<std::string>>& rows) {
        std::vector<std::string> statements;
        for (const auto& row : rows) {
            statements.push_back("INSERT INTO Events (TagID, Recorded, Direction, Filterset, "
                                 "DeviceID) VALUES ( " +
                                 row[0] + ", " + row[1] + ", " + row[2] + ", " + row[3] + ", " +
                                 std::to_string(id) + " )");
        }
        return statements;
    }

    // Rows whose every field is an edge of what the database holds.
    std::vector<std::vector<std::string>> EdgeRows() {
        // The function that makes a character from its code is named differently in the two
        // databases. With it, TAB and CR LF reach the table without being written into the
        // statement.
        const std::string chr = IsPostgreSql() ? "chr" : "char";
        const std::string tab = chr + "(9)";
        const std::string crlf = chr + "(13) || " + chr + "(10)";
        // The first two rows and 'tie 1' share one time, so the readers must also agree on the
        // order of ties. The Filterset values include both ends of the 32-bit range, and the long
        // run of four-byte characters exceeds the 39 bytes of a TagID, so the cut can fall inside
        // a character.
        std::vector<std::vector<std::string>> rows = {
            {"'E000000000000001'", "'2007-03-05 14:07:09'", "'+'", "200"},
            {"''", "'2007-03-05 14:07:09'", "''", "0"},
            {"NULL", "NULL", "NULL", "NULL"},
            {"'a' || " + tab + " || 'b'", "'2007-03-05 14:07:10'", tab, "-2147483648"},
            {"'x' || " + crlf + " || 'y'", "'2007-03-05 14:07:11'", chr + "(10)", "2147483647"},
            {"'back\\slash'", "'2007-03-05 14:07:12'", "'\\'", "7"},
            {"'ääääääääääääääää'", "'2020-06-15 11:59:59'", "'ä'", "1"},
            {"'🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂'", "'2020-06-15 12:00:00'", "'🙂'",
             "2"},
            {"' x '", "'2008-02-29 23:59:59'", "' '", "3"},
            {"'tie 1'", "'2007-03-05 14:07:09'", "'-'", "4"},
        };
        // PostgreSQL checks its times, so its edges are years BC, years past 9999 and the
        // infinities. SQLite stores what it is given, so its list also has days that do not exist,
        // a time without a date, plain numbers and words.
        const std::vector<std::vector<std::string>> times =
            IsPostgreSql()
                ? std::vector<std::vector<std::string>>{{"'4713-01-01 00:00:00 BC'"},
                                                        {"'0044-03-15 12:00:00 BC'"},
                                                        {"'0001-01-01 00:00:00'"},
                                                        {"'0999-12-31 23:59:59'"},
                                                        {"'9999-12-31 23:59:59'"},
                                                        {"'1999-12-31 23:59:59.999999'"},
                                                        {"'10000-01-01 00:00:00'"},
                                                        {"'294276-12-31 23:59:59.999999'"},
                                                        {"'infinity'"},
                                                        {"'-infinity'"},
                                                        {"'2020-06-01 00:00:00.5'"}}
                : std::vector<std::vector<std::string>>{{"'0000-01-01 00:00:00'"},
                                                        {"'9999-12-31 23:59:59'"},
                                                        {"'2007-02-29 12:00:00'"},
                                                        {"'2007-04-31 12:00:00'"},
                                                        {"'2007-13-01 12:00:00'"},
                                                        {"'2007-03-05 24:00:00'"},
                                                        {"'2007-03-05 23:59:60'"},
                                                        {"'2007-03-05T14:07:09'"},
                                                        {"'2007-03-05 14:07:09.123'"},
                                                        {"'2007-03-05'"},
                                                        {"'14:07:09'"},
                                                        {"'garbage'"},
                                                        {"''"},
                                                        {"2454165.5"},
                                                        {"20070305"},
                                                        {"'1-01-01 00:00:00'"}};
        for (std::size_t i = 0; i < times.size(); ++i) {
            // The index is both the TagID and the Filterset, so a differing line leads back to its
            // entry: T3 is times[3].
            rows.push_back({"'T" + std::to_string(i) + "'", times[i][0], "'+'", std::to_string(i)});
        }
        if (!IsPostgreSql()) {
            // SQLite keeps any type in any column.
            rows.push_back({"12", "'2007-03-05 14:07:13'", "1.5", "' 12x'"});
            rows.push_back({"1.0", "'2007-03-05 14:07:14'", "x'41'", "1.5"});
            rows.push_back({"x'4142'", "'2007-03-05 14:07:15'", "'+'", "x'41'"});
            // Too long in every text field at once: 60 characters against 39, 6 against 4, and a
            // number beyond the range of long.
            rows.push_back({"'" + std::string(60, 'L') + "'", "'2007-03-05 14:07:16'", "'longer'",
                            "'9999999999999999999999999999999999999999'"});
        }
        return rows;
    }
};

} // namespace

TEST_P(ExportReadersTest, TheBlockCursorGivesTheBytesOfTheValueByValueExport) {
    const int id = store.RegisterDevice(Server("10.0.0.1", 2683, "Tor"));
    const int other = store.RegisterDevice(Server("10.0.0.2", 2683));
    RunDirectly(dataSource, Inserts(id, EdgeRows()));
    // An event of another server at the same time as the ties, so its DeviceID is what keeps it
    // out of the export.
    RunDirectly(dataSource, Inserts(other, {{"'other'", "'2007-03-05 14:07:09'", "'+'", "1"}}));
    // With 0 days there is no time limit and the rows of every year are compared. 30 days adds the
    // query's time condition, which leaves out the events of 2007.
    for (const int days : {0, 30}) {
        ExpectSameFiles(store, id, days);
    }
}

// Runs the comparison once per database; EdgeRows and the label in ExpectSameFiles depend on which
// one it is.
INSTANTIATE_ON_EACH_DATABASE(ExportReadersTest);
