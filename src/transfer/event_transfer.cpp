#include "transfer/event_transfer.h"

#include <cstdio>

#include "db/event_store.h"
#include "platform/framework_texts.h"
#include "platform/message_box.h"
#include "res/message_box_ids.h"
#include "res/strings.h"
#include "transfer/event_export.h"
#include "transfer/event_import.h"
#include "transfer/transfer_settings.h"

namespace {

// Shows a string of the table with one number through the store's status hook.
void ShowStatus(const EventStoreHooks& hooks, unsigned stringId, long value = 0) {
    if (hooks.showStatusText) {
        hooks.showStatusText(stringId, static_cast<int>(value));
    }
}

// The store's connection for one command: opened when it was closed, and closed again at
// the end; a connection that recording holds stays open.
class CommandConnection {
public:
    explicit CommandConnection(CEventStore& store)
        : store(store), wasConnected(store.connection.IsConnected() != 0) {}
    ~CommandConnection() {
        if (!wasConnected) {
            store.connection.Close();
        }
    }
    CommandConnection(const CommandConnection&) = delete;
    CommandConnection& operator=(const CommandConnection&) = delete;

    bool Open() { return wasConnected || store.OpenDatabase(0); }

private:
    CEventStore& store;
    bool wasConnected;
};

void ReportSkippedLines(long skipped) {
    char text[512];
    std::snprintf(text, sizeof text, res::LoadStr(res::str::ImportLinesSkipped).c_str(),
                  static_cast<int>(skipped));
    res::MessageBoxWrapped(platform::MB_ICONWARNING, text);
}

// The lines of the file, with the event store's texts of every single insert held back so
// that the status bar shows the import's progress instead.
transfer::ImportResult ReadWithProgress(CEventStore& store, const std::string& path) {
    const EventStoreHooks original = store.hooks;
    store.hooks.showStatusText = nullptr;
    ShowStatus(original, res::str::DatabaseAccess);
    const transfer::ImportResult result =
        transfer::ReadEventImport(store, path, [&original](long stored) {
            ShowStatus(original, res::str::ImportProgress, stored);
        });
    store.hooks.showStatusText = original.showStatusText;
    ShowStatus(original, res::str::Ready);
    return result;
}

} // namespace

namespace transfer {

bool PromptExportFile(const TransferHooks& hooks, std::string& path, int& days) {
    ExportDialogState state;
    state.path = LastTransferFile();
    days = ReadExportRange();
    const RangeControls controls = ControlsForRange(days);
    state.limited = controls.limited;
    state.fieldText = std::to_string(controls.fieldValue);
    if (!hooks.promptExportFile || !hooks.promptExportFile(state)) {
        return false;
    }
    path = state.path;
    RememberTransferFile(path);
    days = RangeFromControls(state.limited, state.fieldText);
    WriteExportRange(days);
    if (days < 0) {
        days = 0;
    }
    return true;
}

void ExportEvents(CEventStore& store, const RfidServer& server, const TransferHooks& hooks) {
    CommandConnection connection(store);
    if (!connection.Open()) {
        return;
    }
    // Before the dialog: a server without a row gets one even when the user cancels.
    const int deviceId = store.RegisterDevice(server);
    std::string path;
    int days = 0;
    if (deviceId < 0 || !PromptExportFile(hooks, path, days)) {
        return;
    }
    ShowStatus(store.hooks, res::str::DatabaseAccess);
    ExportOptions options;
    options.progress = [&store](long rows) {
        ShowStatus(store.hooks, res::str::ExportProgress, rows);
    };
    const ExportResult result = WriteEventExport(store, deviceId, path, days, options);
    ShowStatus(store.hooks, res::str::Ready);
    if (result.outcome == ExportResult::WriteFailed) {
        // The file is cut short: said so, and not opened as if it were the export.
        platform::ShowMessageBox(platform::MB_ICONWARNING | platform::MB_OK,
                                 platform::FillIn(platform::Texts().cannotSaveFile, path) + "\n" +
                                     result.writeError);
        return;
    }
    if (result.outcome == ExportResult::Written && hooks.openFile) {
        hooks.openFile(path);
    }
}

void ImportEvents(CEventStore& store, const TransferHooks& hooks) {
    CommandConnection connection(store);
    if (res::MessageBoxIds(platform::MB_ICONWARNING | platform::MB_OKCANCEL,
                           res::str::ImportWarning, 0) != platform::IDOK) {
        return;
    }
    if (!connection.Open()) {
        return;
    }
    std::string path = LastTransferFile();
    if (!hooks.promptImportFile || !hooks.promptImportFile(path)) {
        return;
    }
    RememberTransferFile(path);
    const ImportResult result = ReadWithProgress(store, path);
    switch (result.outcome) {
    case ImportResult::FileNotOpened:
        if (hooks.beep) {
            hooks.beep();
        }
        return;
    case ImportResult::WrongFormat:
        res::MessageBoxIds(platform::MB_ICONERROR, res::str::WrongFileFormat, 0);
        return;
    case ImportResult::DeviceNotRegistered:
        return;
    case ImportResult::Read:
        break;
    }
    // As for a file that cannot be opened; the events read before stay stored.
    if (result.readFailed && hooks.beep) {
        hooks.beep();
    }
    if (result.skipped > 0) {
        ReportSkippedLines(result.skipped);
    }
    if (hooks.postStatistics) {
        hooks.postStatistics();
    }
}

} // namespace transfer
