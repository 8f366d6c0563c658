// Message boxes whose text comes from the string table, with the line breaking that older
// systems need. The box itself is shown through platform::ShowMessageBox.
#pragma once

#include <string>

namespace res {

// Lines longer than this many characters are broken at their last blank on older systems.
constexpr int kWrapColumns = 75;
// First system major version whose message box breaks long lines itself.
constexpr int kSelfWrappingOsMajor = 6;

// Breaks every line of text that grows beyond kWrapColumns characters at its last blank
// (the blank becomes a line feed); a line without a blank stays whole. Characters are
// UTF-8 code points, so an umlaut counts one column.
std::string WrapMessageText(const std::string& text);

// The text as the message box of a system with the given major version must get it:
// wrapped below kSelfWrappingOsMajor, unchanged from there on.
std::string MessageTextForOs(const std::string& text, int osMajorVersion);

// Shows text with the given MB_ type (buttons and icon) and returns the button pressed
// (platform::IDOK, IDCANCEL, IDYES, IDNO).
int MessageBoxWrapped(unsigned type, const std::string& text);

// Shows string firstId followed directly by string secondId (none when secondId is 0).
// A number missing from the string table gives an empty part.
int MessageBoxIds(unsigned type, unsigned firstId, unsigned secondId);

} // namespace res
