// The seam between the database core and its login dialog: the event store and the
// reconnect of a recording hand the login texts to the installed handler, which asks the
// user. The GUI installs the real dialog; tests install a handler that answers.
#pragma once

#include <functional>
#include <string>

namespace db {

// Asks for the login to dataSourceName, prefilled with and writing back both texts;
// IDOK or IDCANCEL. unattended: nobody may be there to answer, the dialog closes itself
// as IDCANCEL.
using LoginPromptHandler =
    std::function<int(const std::string& dataSourceName, std::string& userName,
                      std::string& password, bool unattended)>;

// Runs the installed handler. Without one nobody can answer: IDCANCEL, texts unchanged.
int RunLoginPrompt(const std::string& dataSourceName, std::string& userName, std::string& password,
                   bool unattended);

// Whether a handler is installed (only then a reconnect asks for a missing login).
bool IsLoginPromptInstalled();

// Installs handler; returns the previous one.
LoginPromptHandler SetLoginPromptHandler(LoginPromptHandler handler);

} // namespace db
