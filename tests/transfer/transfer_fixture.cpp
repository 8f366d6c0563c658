/*
 * Gives each test an opened event store and replaces the file dialogs, the desktop and the message
 * boxes with lambdas that record what they were asked and answer from the fixture's fields. A test
 * sets the answer fields, hands Hooks() to the code under test and then checks what was recorded.
 * The lambdas hold the fixture's this and read the fields when they are called, so a field changed
 * after Hooks() still counts, but the hooks must not outlive the fixture.
 */
#include "transfer_fixture.h"

#include <fstream>
#include <sstream>

#include "test_environment.h"

namespace transfertest {

TagEvent Event(std::uint8_t tag, int yy, int mm, int dd, int hh, int mi, int ss, bool arriving,
               std::uint8_t filterSet) {
    // Tag bytes 1 to 6 stay zero; byte 7 comes first in an exported line, so tag 0x77 reads
    // E000000000000077 there.
    TagEvent event{};
    event.direction = arriving ? 1 : 0;
    event.tagId[0] = tag;
    event.tagId[7] = 0xE0;
    event.year = static_cast<std::uint8_t>(yy);
    event.month = static_cast<std::uint8_t>(mm);
    event.day = static_cast<std::uint8_t>(dd);
    event.hour = static_cast<std::uint8_t>(hh);
    event.minute = static_cast<std::uint8_t>(mi);
    event.second = static_cast<std::uint8_t>(ss);
    event.filterSet = filterSet;
    return event;
}

std::vector<std::string> FileLines(const std::string& path) {
    const std::string bytes = testenv::ReadFile(path);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // An LF at the very end starts no further line, and an empty file gives no lines at all.
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        std::string line = bytes.substr(start, end == std::string::npos ? end : end - start);
        // A lone LF is marked as well as a missing one: "a\r\nb\nc" gives "a", "b<no CR LF>" and
        // "c<no CR LF>". The test for empty must precede back(), which an empty string does not
        // allow.
        if (end == std::string::npos || line.empty() || line.back() != '\r') {
            lines.push_back(line + "<no CR LF>");
        } else {
            line.pop_back();
            lines.push_back(line);
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

void TransferTest::SetUpDatabase() {
    testenv::ResetSettings();
    const std::string folder = testenv::MakeTempDir("transfer");
    exportPath = folder + "/export.txt";
    // An import reads what an export has just written unless the test sets another path.
    importPath = exportPath;
    // The handler is global and captures this, so TearDown has to put the previous one back before
    // the fixture is gone.
    previousMessageBoxes =
        platform::SetMessageBoxHandler([this](unsigned type, const std::string& text) {
            messages.emplace_back(type, text);
            return messageAnswer;
        });
    Open(store, dataSource);
}

void TransferTest::TearDown() {
    platform::SetMessageBoxHandler(previousMessageBoxes);
}

void TransferTest::Open(CEventStore& target, const std::string& source) {
    target.SetDataSourceNameReader([source] { return source; });
    // A failed assertion leaves only this helper; the calling test runs on.
    ASSERT_EQ(target.OpenDatabase(0), 1) << source;
}

std::string TransferTest::SecondDataSource() {
    if (IsPostgreSql()) {
        return dbtest::AddPgDataSource(*dbtest::PgFromEnvironment());
    }
    return dbtest::AddSqliteDataSource();
}

void TransferTest::RunDirectly(const std::string& source,
                               const std::vector<std::string>& statements) {
    COdbcConnection direct;
    ASSERT_EQ(direct.DriverConnect("DSN=" + source), 1);
    for (const std::string& statement : statements) {
        ASSERT_EQ(direct.Execute(statement), 1) << statement;
    }
}

std::vector<std::string> TransferTest::Rows(CEventStore& target, const std::string& query,
                                            int columns) {
    // A query that gives no result looks the same as one that finds no rows.
    return dbtest::QueryRows(target.Connection(), query, columns)
        .value_or(std::vector<std::string>{});
}

void TransferTest::Insert(int deviceId, const TagEvent& event) {
    ASSERT_EQ(store.InsertEvent(deviceId, &event), 1);
}

transfer::TransferHooks TransferTest::Hooks() {
    transfer::TransferHooks hooks;
    hooks.promptExportFile = [this](transfer::ExportDialogState& state) {
        // Recorded before any answer is filled in, so tests see the state as the dialog was given
        // it, even when it is cancelled.
        shownDialogs.push_back(state);
        if (cancelDialogs) {
            return false;
        }
        state.path = exportPath;
        if (!keepShownRange) {
            state.limited = answerLimited;
            state.fieldText = answerField;
        }
        return true;
    };
    hooks.promptImportFile = [this](const std::string& folder, std::string& path) {
        importFolders.push_back(folder);
        if (cancelDialogs) {
            return false;
        }
        path = importPath;
        return true;
    };
    hooks.openFile = [this](const std::string& path, const std::function<void()>& noProgram) {
        openedFiles.push_back(path);
        if (noProgramOpensFiles) {
            noProgram();
        }
    };
    hooks.showStatistics = [this] { ++statisticsShown; };
    hooks.beep = [this] { ++beeps; };
    hooks.showStatusText = [this](unsigned id, int) { statusTexts.push_back(id); };
    return hooks;
}

} // namespace transfertest
