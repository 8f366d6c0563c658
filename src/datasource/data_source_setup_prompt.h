// The seam between the event store and the window's data source setup: an open that may
// create its missing data source (a recording start) hands the name to the installed
// handler, which sets the data source up with the user. The GUI installs the real
// dialogs; tests install a handler that answers.
#pragma once

#include <functional>
#include <string>

namespace db {

// Sets up dataSourceName (otherDriver 1: re-created with another driver); may change the
// name to the one the window shows or the one it was saved under. 1 = set up, 0 =
// cancelled or failed.
using DataSourceSetupHandler = std::function<int(std::string& dataSourceName, int otherDriver)>;

// Runs the installed handler. Without one nothing is set up: 0, the name unchanged.
int RunDataSourceSetupPrompt(std::string& dataSourceName, int otherDriver);

// Installs handler; returns the previous one.
DataSourceSetupHandler SetDataSourceSetupHandler(DataSourceSetupHandler handler);

} // namespace db
