// printf-style formatting of a string-table text with one integer argument.
#pragma once

#include <string>

// Fills the first integer conversion of format (%d, %i, %u, %x, %X, %o with flags and
// width) with value and any further ones with 0; "%%" gives "%". Other conversions are
// copied unchanged, so a text that asks for a string or several numbers cannot read
// past the one argument. A text without a conversion comes back unchanged.
std::string FormatWithInt(const std::string& format, int value);
