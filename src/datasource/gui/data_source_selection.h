// The data-source combo box on the main window's toolbar (created by the frame as an
// editable drop-down box, disabled): its list of data sources, its text and its lock.
#pragma once

#include <string>

#include "datasource/database_settings.h"
#include "platform/messages.h"

class QComboBox;

namespace db {

// Refills the list with the names of all user and system data sources (sorted) and sets
// the box's text to dataSourceName, listed or not.
void FillDataSourceList(QComboBox* box, const std::string& dataSourceName);

// The box's current text: the data source the next connect uses.
std::string ReadDataSourceName(const QComboBox* box);

// Command 32779 "Auswahl &sperren" (Ctrl+L): toggles the lock; the box is enabled exactly
// while it is unlocked.
void OnLockSelection(QComboBox* box, CDatabaseSettings& settings);
void OnUpdateLockSelection(const CDatabaseSettings& settings, platform::CCmdUI& ui);

} // namespace db
