/*
 * Wraps a value in braces and doubles each '}' inside, so "a}b" becomes "{a}}b}".
 */
#include "odbc/brace_quoted.h"

namespace db {

std::string BraceQuoted(const std::string& value) {
    std::string quoted = "{";
    for (const char c : value) {
        quoted.push_back(c);
        if (c == '}') {
            quoted.push_back('}');
        }
    }
    quoted.push_back('}');
    return quoted;
}

} // namespace db
