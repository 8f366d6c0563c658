// The dialogs and the data-source box of the event database, joined to the event store
// that the list view holds.
#pragma once

#include <functional>

class CEventStore;
class QComboBox;
class QWidget;

namespace db {

// Installs the ODBC error dialog and the data source settings dialog; once at start.
void InstallDatabaseDialogs();

// Fills the hooks of store that the dialogs and the data-source box serve: the box's
// text, the login dialog and SetupDataSource. dataSourceBox is asked for the box each
// time (it belongs to the main frame); dialogParent owns the dialogs.
void AttachDatabaseGui(CEventStore& store, std::function<QComboBox*()> dataSourceBox,
                       QWidget* dialogParent);

// Edits the data source named in the box, creates it when missing, or (otherDriver 1)
// re-creates it with another driver; afterwards the box shows the name under which it
// was saved. 1 = set up, 0 = cancelled or failed.
int SetupDataSource(CEventStore& store, QComboBox* dataSourceBox, int otherDriver,
                    QWidget* dialogParent);

// Command 32781 "Datenquelle &bearbeiten" and command 32796 "Anderen &Treiber wählen";
// both always enabled.
void OnEditDataSource(CEventStore& store, QComboBox* dataSourceBox, QWidget* dialogParent);
void OnChooseOtherDriver(CEventStore& store, QComboBox* dataSourceBox, QWidget* dialogParent);

} // namespace db
