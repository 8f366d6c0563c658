// The help: "Veltrana.chm" beside the program where a viewer for it is installed,
// otherwise the German HTML manual shipped with the program, in the web browser.
// When neither can be shown, a message names the manual's path.
#pragma once

#include <string>

namespace ui {

// Context of the RFID server properties dialog; 0 is the default topic.
constexpr unsigned kPropertiesHelpContext = 100;

// Shows the help at contextId (0 = the default topic, 100 = the properties dialog).
void ShowHelp(unsigned contextId);

// ShowHelp for the program file in programDir.
void ShowHelpFrom(const std::string& programDir, unsigned contextId);

// Where the help is looked for, given the folder of the program file.
std::string HelpFilePath(const std::string& programDir);
// The HTML manual: beside the program (the build tree) or, installed, in
// ../share/doc/veltrana; empty when there is none.
std::string HtmlManualPath(const std::string& programDir);
// The file URL of the manual at the section of contextId.
std::string HtmlManualUrl(const std::string& manualPath, unsigned contextId);

} // namespace ui
