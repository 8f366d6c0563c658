// Setting up the selected data source: edit an existing one with its driver's settings,
// create a missing one, or re-create it under the same name with another driver.
#pragma once

#include <functional>
#include <string>

#include "datasource/data_source_choice.h"

namespace db {

// Sets up dataSourceName; otherDriver 1 re-creates an existing data source with a driver
// the user chooses. choice is the state of the dialog "Datenquelle anlegen", which
// runNewDataSourceDlg shows (choice.driver is empty after "Abbrechen"); the dialog is
// skipped when an existing data source is edited. On success dataSourceName becomes the
// name under which the data source was saved and the result is 1; 0 when cancelled or
// failed.
int RunDataSourceSetup(std::string& dataSourceName, int otherDriver, CDataSourceChoice& choice,
                       const std::function<void()>& runNewDataSourceDlg);

// The installer's attribute list for a data source: "DSN=name", plus "READONLY=FALSE"
// for a new data source of an Excel driver.
std::string SetupAttributes(const std::string& dataSourceName, const std::string& driver,
                            int isNew);

} // namespace db
