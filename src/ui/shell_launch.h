// Starting other programs and opening addresses for the browser connection and the help:
// the desktop does it; tests install a recorder, so that no test starts a real browser.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ui {

struct ShellLauncher {
    // Starts program (a path or a name found on PATH) with arguments, detached; true
    // when it could be started.
    std::function<bool(const std::string& program, const std::vector<std::string>& arguments)>
        startProgram;
    // Opens url with the desktop's handler of its scheme. False when it cannot be opened
    // at all; true when the desktop's opener was started, and should that opener find
    // nothing to open url with, it calls failed later, from the event loop.
    std::function<bool(const std::string& url, const std::function<void()>& failed)> openUrl;
};

// The launcher in use: the desktop's own (QProcess, QDesktopServices) unless replaced.
const ShellLauncher& Launcher();

// Installs launcher; returns the previous one.
ShellLauncher SetShellLauncher(ShellLauncher launcher);

} // namespace ui
