// The settings of export and import: the file last chosen for either ("Files"/
// "ExcelExport"), the last file of each kind, whose folder its dialog opens in, the
// export's choice of the last N days ("Input"/"ExportRange"), and how the save dialog's
// box and number field show that choice.
#pragma once

#include <string>

namespace transfer {

constexpr int kDefaultExportRange = -7;
constexpr int kMinimumRangeDays = 1;
constexpr int kMaximumRangeDays = 365;

// Full path of the last file chosen for an export (an import); empty when none.
std::string LastExportFile();
std::string LastImportFile();
// Each also becomes "ExcelExport", the file last chosen for an export or an import.
void RememberExportFile(const std::string& path);
void RememberImportFile(const std::string& path);
// The folder of lastFile when that folder exists, else the home folder.
std::string DialogFolder(const std::string& lastFile);

// Positive N: only the last N days; 0 or -N: all events, with N shown in the field.
int ReadExportRange();
void WriteExportRange(int days);

// The dialog's state for a stored range.
struct RangeControls {
    bool limited;        // the box "nur Daten der letzten" is ticked
    unsigned fieldValue; // the number in the field (enabled exactly while limited)
};
RangeControls ControlsForRange(int days);
// The range that the dialog's state stands for: the field's number (0 when it holds
// none), negated while the box is not ticked.
int RangeFromControls(bool limited, const std::string& fieldText);

// The file dialogs' filter, from strings 193 and 194, in Qt's form.
std::string TransferFileFilter();

} // namespace transfer
