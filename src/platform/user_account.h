// The account of the effective user in the user database. Started without HOME (as cron,
// su or a bare service manager may start a program), Qt takes "/" for the home folder,
// and every data path would end up below "/.local/share": the account's home is the one
// to use then.
#pragma once

#include <string>

namespace platform {

// The account's home folder; empty when the user database has none.
std::string AccountHomeFolder();
// The account's name; the user id in digits when the user database has none.
std::string AccountUserName();

// Sets HOME to the account's home folder when HOME is unset or empty; call at program
// start, before Qt or anything else reads it. Returns the HOME in effect afterwards.
std::string FillHomeFromAccount();

} // namespace platform
