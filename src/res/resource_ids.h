// Numbers of the icon and menu resources, beside the string names of res::str and the
// command names of res::cmd.
#pragma once

namespace res::id {

// The program icon (also the icon of the notification area).
constexpr unsigned ProgramIcon = 128;
// The main menu and the accelerator table.
constexpr unsigned MainMenu = 128;
// The menu of the notification-area icon.
constexpr unsigned TrayMenu = 129;
// The main frame's notification-area icon; the string table has no entry of that number,
// so the icon has no tooltip of its own.
constexpr unsigned TrayIcon = 555;

} // namespace res::id
