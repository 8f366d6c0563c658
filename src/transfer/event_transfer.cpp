#include "transfer/event_transfer.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <mutex>

#include "db/event_store.h"
#include "platform/framework_texts.h"
#include "platform/message_box.h"
#include "res/filled_text.h"
#include "res/message_box_ids.h"
#include "res/strings.h"
#include "transfer/event_export.h"
#include "transfer/event_import.h"
#include "transfer/transfer_settings.h"

namespace {

// Shows a string of the table with one number through the status text hook.
void ShowStatus(const transfer::TransferHooks& hooks, unsigned stringId, long value = 0) {
    if (hooks.showStatusText) {
        hooks.showStatusText(stringId, static_cast<int>(value));
    }
}

// The store's connection for one command: opened when it was closed, and closed again at
// the end; a connection that recording holds stays open, also one that recording made
// anew (after an outage) while the command let the event loop run.
class CommandConnection {
public:
    // Waits for a job of the recording's database writer to end, and keeps it from the
    // connection while the command runs.
    explicit CommandConnection(CEventStore& store)
        : store(store), inUse(store.ConnectionInUse()),
          wasConnected(store.Connection().IsConnected() != 0) {}
    ~CommandConnection() {
        if (!wasConnected && store.Connection().ConnectSerial() == openedSerial) {
            store.Connection().Close();
        }
    }
    CommandConnection(const CommandConnection&) = delete;
    CommandConnection& operator=(const CommandConnection&) = delete;

    bool Open() {
        if (wasConnected) {
            return true;
        }
        const bool opened = store.OpenDatabase(0) != 0;
        openedSerial = store.Connection().ConnectSerial();
        return opened;
    }

private:
    CEventStore& store;
    std::unique_lock<std::recursive_mutex> inUse;
    bool wasConnected;
    unsigned openedSerial = 0;
};

std::string FormatCount(unsigned stringId, long count, long other = 0) {
    char text[512];
    std::snprintf(text, sizeof text, res::LoadStr(stringId).c_str(), static_cast<int>(count),
                  static_cast<int>(other));
    return text;
}

// How the import ended when it did not simply read the whole file: cancelled, cut off or
// stopped at a refused line (the rows stored so far stay), lines skipped. Empty otherwise.
std::string ImportReport(const transfer::ImportResult& result) {
    std::string text;
    if (result.cancelled) {
        text = FormatCount(res::str::ImportCancelled, result.stored);
    } else if (result.connectionLost) {
        text = FormatCount(res::str::ImportConnectionLost, result.stored);
    } else if (result.insertFailed) {
        // After the error dialog of that line: which line of the file it was.
        text = FormatCount(res::str::ImportLineRefused, result.failedLine, result.stored);
    }
    if (result.skipped > 0) {
        text += (text.empty() ? "" : "\n\n") +
                FormatCount(res::str::ImportLinesSkipped, result.skipped);
    }
    return text;
}

// The file's failure: the error beep, and the file named with the system's reason as a
// document that cannot be opened is.
void ReportUnreadableFile(const transfer::TransferHooks& hooks, const std::string& path,
                          const std::string& reason) {
    if (hooks.beep) {
        hooks.beep();
    }
    platform::ShowMessageBox(platform::MB_ICONWARNING | platform::MB_OK,
                             platform::FillIn(platform::Texts().cannotOpenFile, path) + "\n" +
                                 reason);
}

// The lines of the file in the progress window; the status bar shows the import's
// progress (every kProgressRows rows), not each insert.
transfer::ImportResult ReadWithProgress(CEventStore& store, const transfer::TransferHooks& hooks,
                                        const std::string& path) {
    ShowStatus(hooks, res::str::DatabaseAccess);
    const std::unique_ptr<transfer::CTransferProgressWindow> window =
        hooks.openProgress ? hooks.openProgress(transfer::TransferKind::Import) : nullptr;
    transfer::ImportControl control;
    long shownRows = 0;
    control.progress = [&](const transfer::ImportProgress& progress) {
        if (window) {
            window->Show(progress.stored, progress.bytesRead, progress.fileBytes);
        }
        if (progress.stored / transfer::kProgressRows > shownRows / transfer::kProgressRows) {
            ShowStatus(hooks, res::str::ImportProgress, progress.stored);
        }
        shownRows = progress.stored;
    };
    control.cancel = window ? &window->CancelFlag() : nullptr;
    const transfer::ImportResult result = transfer::ReadEventImport(store, path, control);
    ShowStatus(hooks, res::str::Ready);
    return result;
}

} // namespace

namespace transfer {

bool PromptExportFile(const TransferHooks& hooks, std::string& path, int& days) {
    ExportDialogState state;
    const std::string last = LastExportFile();
    state.folder = DialogFolder(last);
    state.fileName = last.empty()
                         ? std::string()
                         : QFileInfo(QString::fromStdString(last)).fileName().toStdString();
    days = ReadExportRange();
    const RangeControls controls = ControlsForRange(days);
    state.limited = controls.limited;
    state.fieldText = std::to_string(controls.fieldValue);
    if (!hooks.promptExportFile || !hooks.promptExportFile(state)) {
        return false;
    }
    path = state.path;
    RememberExportFile(path);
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
    ShowStatus(hooks, res::str::DatabaseAccess);
    ExportOptions options;
    options.progress = [&hooks](long rows) { ShowStatus(hooks, res::str::ExportProgress, rows); };
    std::unique_ptr<CTransferProgressWindow> window;
    std::atomic<bool> cancel{false};
    long total = -1;
    options.counted = [&total](long rows) { total = rows; };
    options.betweenBlocks = [&](long rows) {
        // A short export is over before its first block: it needs no window.
        if (!window && hooks.openProgress) {
            window = hooks.openProgress(TransferKind::Export);
        }
        if (window) {
            // Another recorder may add rows to a shared database after the count.
            window->Show(rows, std::min(rows, total), total);
            cancel = window->CancelFlag().load();
        }
    };
    options.cancel = &cancel;
    const ExportResult result = WriteEventExport(store, deviceId, path, days, options);
    window.reset();
    ShowStatus(hooks, res::str::Ready);
    if (result.outcome == ExportResult::FileNotCreated ||
        result.outcome == ExportResult::WriteFailed) {
        // Missing or cut short: said so, and not opened as if it were the export.
        platform::ShowMessageBox(platform::MB_ICONWARNING | platform::MB_OK,
                                 platform::FillIn(platform::Texts().cannotSaveFile, path) + "\n" +
                                     result.writeError);
        return;
    }
    if (result.cancelled) {
        // The user's own choice: no warning, and the incomplete file is not opened.
        res::MessageBoxWrapped(platform::MB_ICONINFORMATION,
                               FormatCount(res::str::ExportCancelled, result.rows));
        return;
    }
    if (result.outcome == ExportResult::Written && hooks.openFile) {
        // The desktop may know no program for the file: then it is at least found.
        const long rows = result.rows;
        hooks.openFile(path, [path, rows] {
            res::MessageBoxWrapped(
                platform::MB_ICONINFORMATION,
                res::Filled(res::LoadStr(res::str::ExportNotOpened), {std::to_string(rows), path}));
        });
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
    std::string path;
    if (!hooks.promptImportFile || !hooks.promptImportFile(DialogFolder(LastImportFile()), path)) {
        return;
    }
    RememberImportFile(path);
    const ImportResult result = ReadWithProgress(store, hooks, path);
    switch (result.outcome) {
    case ImportResult::FileNotOpened:
        ReportUnreadableFile(hooks, path, result.fileError);
        return;
    case ImportResult::WrongFormat:
        res::MessageBoxWrapped(platform::MB_ICONERROR,
                               res::TextNamingFile(path, res::str::WrongFileFormat));
        return;
    case ImportResult::DeviceNotRegistered:
        return;
    case ImportResult::Read:
        break;
    }
    // As for a file that cannot be opened; the events read before stay stored.
    if (result.readFailed) {
        ReportUnreadableFile(hooks, path, result.fileError);
    }
    // The user's own cancel is no warning; lines left out or a lost connection are.
    if (const std::string report = ImportReport(result); !report.empty()) {
        const bool onlyCancelled = result.cancelled && result.skipped == 0;
        res::MessageBoxWrapped(
            onlyCancelled ? platform::MB_ICONINFORMATION : platform::MB_ICONWARNING, report);
    }
    if (hooks.showStatistics) {
        hooks.showStatistics();
    }
}

} // namespace transfer
