// Filling the %s and %d conversions of a string-table text, for the texts that take
// several values or a string (the list view's FormatWithInt takes one integer).
#pragma once

#include <initializer_list>
#include <string>

namespace res {

// text with its "%s" and "%d" conversions replaced by values, in order; conversions
// beyond the values stay as they are.
std::string Filled(std::string text, std::initializer_list<std::string> values);

// A message about one file: its path on a line of its own, then string id, so that a
// message shown for a file opened from the desktop says which file it means.
std::string TextNamingFile(const std::string& path, unsigned id);

} // namespace res
