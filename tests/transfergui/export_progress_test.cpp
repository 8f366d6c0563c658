// The export command with its progress window on a real database: a short export needs no
// window, a long one shows it from its first block on, "Abbrechen" there leaves exactly
// that block in the file (told, and the file not opened), and what recording posts
// meanwhile waits until the export's query is closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>

#include <string>
#include <vector>

#include "db/event_row.h"
#include "db/event_store.h"
#include "event/tag_event.h"
#include "odbc_test_sources.h"
#include "platform/messages.h"
#include "res/strings.h"
#include "test_environment.h"
#include "transfer/event_export.h"
#include "transfer/event_transfer.h"
#include "transfer/gui/transfer_gui.h"

namespace {

// An event of 2020-01-01 plus number seconds, with the tag id number.
TagEvent NumberedEvent(long number) {
    // The braces zero the whole event, so the fields not set below have a fixed value.
    TagEvent event{};
    event.direction = 1;
    // Lowest byte first: number 300 (0x12C) gives tagId[0] = 0x2C and tagId[1] = 0x01, so
    // different numbers below 2^32 give different tags.
    for (int byte = 0; byte < 4; ++byte) {
        event.tagId[byte] = static_cast<std::uint8_t>(number >> (8 * byte));
    }
    event.tagId[7] = 0xE0;
    event.year = 20;
    event.month = 1;
    // Whole days go into the day alone and are never carried into the month, so number must stay
    // below 31 * 86400 = 2678400. Number 90061 becomes day 2, 01:01:01.
    event.day = static_cast<std::uint8_t>(1 + number / 86400);
    event.hour = static_cast<std::uint8_t>(number / 3600 % 24);
    event.minute = static_cast<std::uint8_t>(number / 60 % 60);
    event.second = static_cast<std::uint8_t>(number % 60);
    event.filterSet = 1;
    return event;
}

// Returns the first visible progress dialog among the top-level widgets, or null. A dialog that
// exists but is hidden does not count as open.
QProgressDialog* OpenProgressWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QProgressDialog*>(widget); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// Stands in for recording: a posted event that it stores when the message comes.
class PostedInsert : public platform::CMsgTarget {
public:
    static constexpr unsigned kMessage = platform::WM_APP + 1;
    // exporting is kept as a reference, so WindowProc sees its value at delivery and not the one
    // at construction. The flag and the store must outlive this object.
    PostedInsert(CEventStore& store, int deviceId, const bool& exporting)
        : store(store), deviceId(deviceId), exporting(exporting) {}
    platform::LRESULT WindowProc(unsigned message, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override {
        if (message != kMessage) {
            return CMsgTarget::WindowProc(message, wParam, lParam);
        }
        ranDuringExport = exporting;
        // Number 999999 is 11 days and 49599 seconds, so the event is dated 12 January, 13:46:39.
        const TagEvent event = NumberedEvent(999999);
        stored = store.InsertEvent(deviceId, &event) == 1;
        return 1;
    }
    bool ranDuringExport = false;
    bool stored = false;

private:
    CEventStore& store;
    int deviceId;
    const bool& exporting;
};

// Opens the store on the database of the current parameter and collects what a user would notice:
// message boxes in messages, files handed over for opening in openedFiles. Both lists grow over a
// whole test, so a test with several cases clears them itself.
class ExportProgressTest : public dbtest::OnEachDatabase {
protected:
    void SetUpDatabase() override {
        testenv::ResetSettings();
        exportPath = testenv::MakeTempDir("export") + "/export.txt";
        // Set before OpenDatabase, so that the opening can ask for the name of the database under
        // test.
        store.SetDataSourceNameReader([this] { return dataSource; });
        ASSERT_EQ(store.OpenDatabase(0), 1);
        // Answers each box with OK at once; a real one would wait for a user.
        previousMessageBoxes =
            platform::SetMessageBoxHandler([this](unsigned type, const std::string& text) {
                messages.emplace_back(type, text);
                return platform::IDOK;
            });
    }
    // The handler captures this fixture, so it has to be replaced before the fixture is destroyed.
    void TearDown() override { platform::SetMessageBoxHandler(previousMessageBoxes); }

    // count events for deviceId in one transaction.
    void StoreEvents(int deviceId, long count) {
        std::vector<EventRow> rows;
        for (long number = 1; number <= count; ++number) {
            rows.push_back(MakeEventRow(deviceId, NumberedEvent(number)));
        }
        // The rows are committed together by EndTransaction(true). Autocommit is switched back on
        // afterwards, so that later single inserts on this connection do not wait for a commit.
        ASSERT_EQ(store.Connection().SetAutoCommit(false), 1);
        ASSERT_EQ(store.StoreEventRows(rows.data(), rows.size()), 1);
        ASSERT_EQ(store.Connection().EndTransaction(true), 1);
        ASSERT_EQ(store.Connection().SetAutoCommit(true), 1);
    }

    // The program's own hooks, with the save dialog answered by exportPath.
    transfer::TransferHooks Hooks() {
        // Only the two hooks that would need a user or start another program are replaced; the
        // progress window stays the program's own.
        transfer::TransferHooks hooks = transfer::MakeTransferHooks(nullptr, nullptr);
        hooks.promptExportFile = [this](transfer::ExportDialogState& state) {
            state.path = exportPath;
            return true;
        };
        hooks.openFile = [this](const std::string& path, const std::function<void()>&) {
            openedFiles.push_back(path);
        };
        return hooks;
    }

    // Counts line ends, not lines: a last line without '\n' would be missed, and an empty file
    // gives -1.
    long EventLines() {
        const std::string bytes = testenv::ReadFile(exportPath);
        long lines = 0;
        for (const char byte : bytes) {
            lines += byte == '\n' ? 1 : 0;
        }
        return lines - 1; // the header
    }

    CEventStore store;
    std::string exportPath;
    std::vector<std::string> openedFiles;
    std::vector<std::pair<unsigned, std::string>> messages;

private:
    platform::MessageBoxHandler previousMessageBoxes;
};

TEST_P(ExportProgressTest, AbbrechenAfterTheFirstBlockLeavesExactlyThatBlock) {
    constexpr long kBlock = transfer::kExportCancelRows;
    // firstShare is one block out of all rows: with two and a half blocks, 1 / 2.5 = 40%. The
    // first case stays one row below a block, so no window is expected.
    const struct {
        const char* what;
        long events;
        bool cancel;
        bool window;
        long lines;
        const char* firstShare;
    } cases[] = {
        {"shorter than a block", kBlock - 1, false, false, kBlock - 1, ""},
        {"not cancelled", 2 * kBlock + kBlock / 2, false, true, 2 * kBlock + kBlock / 2, "40%"},
        {"cancelled in the first block's window", 2 * kBlock + kBlock / 2, true, true, kBlock,
         "40%"},
    };
    // A new port for each case registers another device, so the events of earlier cases do not
    // count towards this export.
    std::uint16_t port = 2683;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RfidServer server = dbtest::Server("10.0.0.1", port++);
        const int deviceId = store.RegisterDevice(server);
        ASSERT_GE(deviceId, 0);
        StoreEvents(deviceId, c.events);
        messages.clear();
        openedFiles.clear();

        // Served at the first turn of the loop: in the window's first update, if any.
        bool exporting = false;
        QString windowSeen;
        QString shareSeen;
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                if (QProgressDialog* window = OpenProgressWindow()) {
                    windowSeen = window->windowTitle();
                    shareSeen = window->findChild<QProgressBar*>()->text();
                    // The click comes while the window updates after the first block, so that
                    // block is already written and the export stops before the second.
                    if (c.cancel) {
                        window->findChild<QPushButton*>()->click();
                    }
                }
            },
            Qt::QueuedConnection);
        PostedInsert recording(store, deviceId, exporting);
        // Posted before the export starts, so the message is pending during the whole run and
        // would arrive early if the export let the program's messages through.
        ASSERT_TRUE(platform::PostMessage(&recording, PostedInsert::kMessage, 0, 0));

        exporting = true;
        transfer::ExportEvents(store, server, Hooks());
        exporting = false;
        EXPECT_EQ(OpenProgressWindow(), nullptr) << "closed when the export returns";
        // Delivers the waiting insert now that exporting is false. In the case without a window it
        // also runs the queued check above, which refers to locals of this loop pass and must not
        // outlive them.
        QCoreApplication::processEvents();

        EXPECT_EQ(windowSeen.toStdString(),
                  c.window ? res::LoadStr(res::str::ExportProgressTitle) : "");
        // The first block of the counted rows.
        EXPECT_EQ(shareSeen.toStdString(), c.window ? c.firstShare : "");
        EXPECT_EQ(EventLines(), c.lines);
        if (c.cancel) {
            EXPECT_TRUE(openedFiles.empty()) << "an incomplete file is not opened";
            EXPECT_EQ(messages,
                      (std::vector<std::pair<unsigned, std::string>>{
                          {platform::MB_ICONINFORMATION,
                           "Der Export wurde abgebrochen. " + std::to_string(kBlock) +
                               " Ereignisse wurden geschrieben; die Datei ist unvollständig."}}));
        } else {
            EXPECT_EQ(openedFiles, std::vector<std::string>{exportPath});
            EXPECT_TRUE(messages.empty());
        }
        // False would also result if the message never came; the check of stored below rules that
        // out.
        EXPECT_FALSE(recording.ranDuringExport);
        EXPECT_TRUE(recording.stored) << "after the export, on the same connection";
    }
}

INSTANTIATE_ON_EACH_DATABASE(ExportProgressTest);

} // namespace
