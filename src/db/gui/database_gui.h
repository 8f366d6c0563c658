// The dialogs and the data-source box of the event database: installed as the handlers
// of the database core, and joined to the event store that the list view holds.
#pragma once

#include <functional>
#include <string>

#include "datasource/data_source_setup_prompt.h"
#include "datasource/login_prompt.h"

class CEventStore;
class QComboBox;
class QWidget;

namespace db {

// Installs the ODBC error dialog and the data source settings dialog; once at start.
void InstallDatabaseDialogs();

// Makes every ODBC failure show COdbcErrorDlg, its text with the login hint of
// WithPasswordHint; part of InstallDatabaseDialogs.
void InstallOdbcErrorDialog();

// The login dialog and the data source setup, installed as the core's login prompt and
// data source setup for the life of this object; the previous handlers are installed
// again afterwards. dataSourceBox is asked for the box each time (it belongs to the main
// frame); dialogParent owns the dialogs.
class CDataSourceDialogs {
public:
    CDataSourceDialogs(std::function<QComboBox*()> dataSourceBox, QWidget* dialogParent);
    ~CDataSourceDialogs();
    CDataSourceDialogs(const CDataSourceDialogs&) = delete;
    CDataSourceDialogs& operator=(const CDataSourceDialogs&) = delete;

private:
    LoginPromptHandler previousLogin;
    DataSourceSetupHandler previousSetup;
};

// The store's data source name is the text of the box; its settings' name while there is
// no box.
void AttachDataSourceBox(CEventStore& store, std::function<QComboBox*()> dataSourceBox);

// Edits the data source named in the box (or dataSourceName without a box), creates it
// when missing, or (otherDriver 1) re-creates it with another driver; afterwards
// dataSourceName and the box hold the name under which it was saved. 1 = set up, 0 =
// cancelled or failed.
int SetupDataSource(std::string& dataSourceName, QComboBox* dataSourceBox, int otherDriver,
                    QWidget* dialogParent);

// Command 32781 "Datenquelle &bearbeiten" and command 32796 "Anderen &Treiber wählen";
// both always enabled.
void OnEditDataSource(std::string& dataSourceName, QComboBox* dataSourceBox, QWidget* dialogParent);
void OnChooseOtherDriver(std::string& dataSourceName, QComboBox* dataSourceBox,
                         QWidget* dialogParent);

} // namespace db
