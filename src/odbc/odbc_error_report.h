// The seam between the ODBC layer and its error dialog: the connection hands the
// diagnostic text to the installed handler, which shows the dialog and returns the
// button that ended it (IDOK or IDCANCEL). The GUI installs the real dialog once;
// tests install a handler that answers.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace db {

using OdbcErrorHandler = std::function<int(const std::string& message)>;

// Shows message in the ODBC error dialog and returns IDOK or IDCANCEL. Without a
// handler the text goes to standard error and the result is IDOK, as if the dialog
// had closed itself. At most one dialog is open at a time: a failure while one is open
// (its modal loop goes on dispatching) joins it, is counted and gets IDOK at once.
int ShowOdbcError(const std::string& message);

// Whether a dialog is open now, and how many failures have joined an open one so far.
bool IsOdbcErrorShown();
std::size_t JoinedOdbcErrors();

// Installs handler; returns the previous one.
OdbcErrorHandler SetOdbcErrorHandler(OdbcErrorHandler handler);

} // namespace db
