// The icon in the notification area: adds, changes and removes it through the shell, keeps
// its tooltip and the id of its menu, and turns the icon's mouse callbacks into commands
// for the owner window.
#pragma once

#include <QIcon>

#include <functional>

#include "platform/gui/shell_notify_icon.h"
#include "platform/messages.h"

class CNotifyIcon {
public:
    // The tooltip starts as the string with the number iconId (empty when there is none).
    explicit CNotifyIcon(unsigned iconId);
    // Removes the icon.
    virtual ~CNotifyIcon();
    CNotifyIcon(const CNotifyIcon&) = delete;
    CNotifyIcon& operator=(const CNotifyIcon&) = delete;

    // The state of a menu command (enabled, checked), as the menu bar shows it.
    using CommandQuery = std::function<platform::CCmdUI(unsigned commandId)>;

    // The window that receives callbackMessage for mouse activity on the icon; nullptr
    // leaves the owner empty. Shows nothing.
    void Attach(platform::CMsgTarget* owner, unsigned callbackMessage);
    // Where the menu learns its items' states (recording on: its item checked); without
    // it every item shows enabled and unchecked.
    void SetCommandQuery(CommandQuery commandQuery) { query = std::move(commandQuery); }

    // Shows the icon iconResourceId with the tooltip string tooltipStringId and the menu
    // menuId, or changes the icon that is shown. Icon id 0 (or an icon that cannot be
    // loaded) removes the icon. Returns 1 on success, 0 when the shell refused.
    int Show(unsigned iconResourceId, unsigned tooltipStringId, unsigned menuId);
    // Removes the icon if one is shown (no shell call otherwise) and forgets the menu.
    int Remove();

    // Adds or modifies the icon when icon is not null, deletes it when icon is null and one
    // is shown; a tooltip of nullptr keeps the current text. Returns 1 on success.
    int SetIconData(const QIcon& icon, const char* tooltip, unsigned menuId);

    // One callback message: wParam the icon id, lParam the mouse message. A right-button
    // release opens the menu at the cursor, a double click sends the menu's first command.
    // Returns 1 when it acted, 0 otherwise.
    virtual platform::LRESULT HandleCallback(platform::WPARAM wParam, platform::LPARAM lParam);

    bool IsShown() const { return !data.icon.isNull(); }
    const platform::NotifyIconData& Data() const { return data; }
    unsigned MenuId() const { return menuId; }

private:
    platform::NotifyIconData data;
    unsigned menuId = 0;
    CommandQuery query;
};

// The icon resource id at 16 by 16 pixels, or a null icon when there is no such icon.
// Icon 128 is the program icon.
QIcon LoadIconResource(unsigned iconResourceId);
