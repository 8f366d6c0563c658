// The German string table, addressed by the program's string numbers. Texts are UTF-8.
#pragma once

#include <string>

namespace res {

// The text of string id, or an empty string when the table has no such entry.
const std::string& LoadStr(unsigned id);

// True when the table holds id.
bool HasStr(unsigned id);

} // namespace res
