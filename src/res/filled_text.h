// Filling the %s and %d conversions of a string-table text, for the texts that take
// several values or a string (the list view's FormatWithInt takes one integer).
#pragma once

#include <initializer_list>
#include <string>

namespace res {

// text with its "%s" and "%d" conversions replaced by values, in order; conversions
// beyond the values stay as they are.
std::string Filled(std::string text, std::initializer_list<std::string> values);

} // namespace res
