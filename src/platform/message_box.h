// Message boxes: the core calls ShowMessageBox; the GUI installs the real dialog
// (QMessageBox with caption "Veltrana"), tests may install a recorder.
#pragma once

#include <functional>
#include <string>

namespace platform {

// Win32 message-box types and results, kept as the program's values.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_TYPEMASK = 0xF;
constexpr unsigned MB_ICONMASK = 0xF0;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

using MessageBoxHandler = std::function<int(unsigned type, const std::string& text)>;

// Shows text (UTF-8) with the given type and returns the button pressed. Without a
// handler the text goes to standard error and the default button is returned.
int ShowMessageBox(unsigned type, const std::string& text);

// Installs handler; returns the previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

} // namespace platform
