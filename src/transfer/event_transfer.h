// The export and import commands of the device list (32786, 32799) without their
// windows: the file dialogs, the desktop's program for the written file, the beep, the
// status text and the statistics command come in through TransferHooks.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "transfer/event_import.h"

class CEventStore;
class RfidServer;

namespace transfer {

// What the save dialog shows and what the user left in it.
struct ExportDialogState {
    std::string folder;    // proposed: the folder the dialog opens in
    std::string fileName;  // proposed: the name of the last export; may be empty
    std::string path;      // chosen: the file to write
    bool limited = false;  // the box "nur Daten der letzten"
    std::string fieldText; // the number field
};

// Which command a progress window belongs to.
enum class TransferKind { Export, Import };

// The progress window of a long export or import, with "Abbrechen".
class CTransferProgressWindow {
public:
    virtual ~CTransferProgressWindow() = default;
    // Between two blocks: the events so far and, when total > 0, the share done of total.
    // The import's window lets the event loop run; the export's only repaints and takes
    // the click on "Abbrechen", since its query stays open on the store's connection.
    virtual void Show(long events, std::int64_t done, std::int64_t total) = 0;
    // Set by the window's "Abbrechen".
    virtual const std::atomic<bool>& CancelFlag() const = 0;
};

struct TransferHooks {
    // The save dialog; true when the user chose a file.
    std::function<bool(ExportDialogState& state)> promptExportFile;
    // The open dialog in folder; true with the chosen file in path.
    std::function<bool(const std::string& folder, std::string& path)> promptImportFile;
    // Opens the written file with the desktop's program for it; calls noProgram (maybe
    // later, from the event loop) when no program could be started for it.
    std::function<void(const std::string& path, std::function<void()> noProgram)> openFile;
    // Runs the statistics command (32793) of the device list at once, on the import's
    // connection: one posted for later would find it closed and connect (and ask for the
    // login) again.
    std::function<void()> showStatistics;
    std::function<void()> beep;
    // What the command is doing, where the user sees it (the status bar): string stringId,
    // formatted with value.
    std::function<void(unsigned stringId, int value)> showStatusText;
    // Opens the progress window of the import (at its start) or of the export (once its
    // first block is written); without it the progress shows in the status bar alone.
    std::function<std::unique_ptr<CTransferProgressWindow>(TransferKind kind)> openProgress;
};

// The settings' proposal, the dialog, and the choice written back: path and days (0 when
// the choice of the last days is off). false when the dialog was not confirmed.
bool PromptExportFile(const TransferHooks& hooks, std::string& path, int& days);

// OnExportEvents for the selected server. A file that cannot be created or written (no
// such folder, no permission, disk full) is told with the framework's text for a file
// that cannot be saved and the system's reason, and the file is not opened. A cancelled
// export keeps the lines written so far, says how many and that the file is incomplete,
// and does not open it.
void ExportEvents(CEventStore& store, const RfidServer& server, const TransferHooks& hooks);

// OnImportEvents. A file that cannot be opened or read gets the error beep and the
// framework's text for a file that cannot be opened with the system's reason.
void ImportEvents(CEventStore& store, const TransferHooks& hooks);

} // namespace transfer
