// The program's stand-in for the installer's SQLConfigDataSource. Linux drivers have no
// setup dialog of their own, so the data source settings dialog (installed by the GUI)
// shows the data source name, which the user may change, and the driver's keyword=value
// attributes, prefilled from the ini files; the result is written with the installer's
// ini functions. Without an installed dialog the prefilled form is written as it is.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "odbc/data_source_ini.h"

namespace db {

// What the settings dialog shows and the user edits.
struct DataSourceForm {
    int request = 0;    // ODBC_ADD_DSN ... ODBC_CONFIG_SYS_DSN
    std::string name;   // editable
    std::string driver; // shown only
    int systemWide = 0; // shown only
    DataSourceAttributes attributes;
};

// Shows the form; true when the user confirmed it (with the edited values in form).
using DataSourceFormHandler = std::function<bool(DataSourceForm& form)>;

// Installs handler; returns the previous one.
DataSourceFormHandler SetDataSourceFormHandler(DataSourceFormHandler handler);

// Runs request (ODBC_ADD_DSN, ODBC_CONFIG_DSN, ODBC_REMOVE_DSN or their system forms) for
// driver with the installer's attribute list (keyword=value entries, each ended by NUL,
// the list by a second NUL; "DSN" names the data source). Adding and configuring show
// the form first; removing does not. 1 on success, 0 when cancelled or failed.
int ConfigDataSource(int request, const std::string& driver, const std::string& attributes);

// The installer's attribute list of the entries.
std::string MakeAttributeList(const std::vector<std::string>& entries);
DataSourceAttributes ParseAttributeList(const std::string& list);

// The attributes that a new data source of driver starts with: for SQLite drivers the
// database file in the user's data folder, for PostgreSQL the server on this machine.
DataSourceAttributes DefaultAttributes(const std::string& driver, const std::string& name);

// $XDG_DATA_HOME/Veltrana/<name>.db (the folder is created), with every character of the
// name that does not belong into a file name replaced by '_'.
std::string DefaultDatabaseFile(const std::string& name);

} // namespace db
