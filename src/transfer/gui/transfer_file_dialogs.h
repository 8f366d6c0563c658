// The file dialogs of export and import: Qt's own (not the desktop's) file dialog, so
// that the export can add the box "nur Daten der letzten", the number of days and "Tage".
#pragma once

#include <string>

#include "transfer/event_transfer.h"

class QWidget;

namespace transfer {

// Object names of the added controls.
constexpr const char* kRangeBoxName = "exportRangeBox";
constexpr const char* kRangeDaysName = "exportRangeDays";

// The save dialog (title string 272) in state.folder proposing state.fileName and showing
// the range; true with the chosen file in state.path and the controls' state when the
// user confirmed.
bool ShowExportFileDialog(QWidget* owner, ExportDialogState& state);

// The open dialog for an existing file in folder; true with the chosen file in path.
bool ShowImportFileDialog(QWidget* owner, const std::string& folder, std::string& path);

} // namespace transfer
