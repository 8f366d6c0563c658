// How ODBC quotes a connection-string value that holds ';', '=' or braces.
#pragma once

#include <string>

namespace db {

// {value} with every '}' doubled, as ODBC quotes a value.
std::string BraceQuoted(const std::string& value);

} // namespace db
