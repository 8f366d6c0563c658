// Opens a file with the program that the desktop associates with it. Tests install a
// recorder, so that no program is ever started by a test.
#pragma once

#include <functional>
#include <string>

namespace transfer {

// Opens path; calls noProgram when the desktop has no program that could be started for
// it (at once, or later from the event loop).
using FileOpenHandler =
    std::function<void(const std::string& path, const std::function<void()>& noProgram)>;

// Without a handler: the desktop's opener (xdg-open).
void OpenWithDesktop(const std::string& path, const std::function<void()>& noProgram);

// Installs handler; returns the previous one.
FileOpenHandler SetFileOpenHandler(FileOpenHandler handler);

} // namespace transfer
