// The shell's notification-area icons on Qt: one QSystemTrayIcon per (owner, icon id),
// added, changed and removed with the Win32 operations and flags. Mouse activity on an
// icon is posted to its owner as the callback message, wParam the icon id and lParam the
// Win32 mouse message. Where the desktop has no notification area every call fails.
#pragma once

#include <QIcon>
#include <QSystemTrayIcon>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/messages.h"

namespace platform {

// Operations.
constexpr unsigned NIM_ADD = 0;
constexpr unsigned NIM_MODIFY = 1;
constexpr unsigned NIM_DELETE = 2;

// Which fields of the record an operation uses.
constexpr unsigned NIF_MESSAGE = 0x1;
constexpr unsigned NIF_ICON = 0x2;
constexpr unsigned NIF_TIP = 0x4;

// Mouse messages reported for an icon.
constexpr unsigned WM_MOUSEMOVE = 512;
constexpr unsigned WM_LBUTTONDOWN = 513;
constexpr unsigned WM_LBUTTONUP = 514;
constexpr unsigned WM_LBUTTONDBLCLK = 515;
constexpr unsigned WM_RBUTTONDOWN = 516;
constexpr unsigned WM_RBUTTONUP = 517;
constexpr unsigned WM_MBUTTONUP = 520;

// Size of the extended record of the Windows shell (with the balloon fields).
constexpr unsigned NOTIFYICONDATA_SIZE = 488;

// Longest tooltip, in characters (Unicode code points; the text is UTF-8).
constexpr std::size_t kMaxTipChars = 127;

// The record passed to the shell on every call.
struct NotifyIconData {
    unsigned size = 0;
    CMsgTarget* owner = nullptr;
    unsigned iconId = 0;
    unsigned flags = 0;
    unsigned callbackMessage = 0;
    QIcon icon;      // null while no icon is shown
    std::string tip; // UTF-8, at most kMaxTipChars characters
};

// The first kMaxTipChars characters of text (UTF-8); a character is never cut in two.
std::string TruncateTip(std::string_view text);

// Adds, modifies or deletes the icon (data.owner, data.iconId). Add fails when that icon
// exists already, modify and delete when it does not; add and modify fail where there is
// no notification area (a modify that fails so also drops the icon).
bool ShellNotifyIcon(unsigned operation, const NotifyIconData& data);

// Replaces the shell, for tests; an empty handler restores QSystemTrayIcon. Returns the
// previous handler.
using ShellNotifyIconHandler = std::function<bool(unsigned operation, const NotifyIconData&)>;
ShellNotifyIconHandler SetShellNotifyIconHandler(ShellNotifyIconHandler handler);

// The Win32 mouse message for an activation: WM_RBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP
// or WM_MBUTTONUP; 0 for an unknown reason (not reported).
unsigned MouseMessageFor(QSystemTrayIcon::ActivationReason reason);

// The QSystemTrayIcon that shows (owner, iconId), or nullptr.
QSystemTrayIcon* FindTrayIcon(const CMsgTarget* owner, unsigned iconId);

} // namespace platform
