// The export and import commands of the device list (32786, 32799) without their
// windows: the file dialogs, the desktop's program for the written file, the beep and the
// statistics command come in through TransferHooks.
#pragma once

#include <functional>
#include <string>

class CEventStore;
class RfidServer;

namespace transfer {

// What the save dialog shows and what the user left in it.
struct ExportDialogState {
    std::string path;      // proposed: the last file; chosen: the file to write
    bool limited = false;  // the box "nur Daten der letzten"
    std::string fieldText; // the number field
};

struct TransferHooks {
    // The save dialog; true when the user chose a file.
    std::function<bool(ExportDialogState& state)> promptExportFile;
    // The open dialog, proposing path and returning the chosen file; true when chosen.
    std::function<bool(std::string& path)> promptImportFile;
    // Opens the written file with the desktop's program for it.
    std::function<void(const std::string& path)> openFile;
    // Posts the statistics command (32793) to the device list.
    std::function<void()> postStatistics;
    std::function<void()> beep;
};

// The settings' proposal, the dialog, and the choice written back: path and days (0 when
// the choice of the last days is off). false when the dialog was not confirmed.
bool PromptExportFile(const TransferHooks& hooks, std::string& path, int& days);

// OnExportEvents for the selected server. A write to the file that fails (disk full, I/O
// error) is told with the framework's text for a file that cannot be saved, and the file is
// not opened.
void ExportEvents(CEventStore& store, const RfidServer& server, const TransferHooks& hooks);

// OnImportEvents. A file that cannot be read gets the error beep, as one that cannot be
// opened.
void ImportEvents(CEventStore& store, const TransferHooks& hooks);

} // namespace transfer
