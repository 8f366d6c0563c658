// The items of a menu from the menu resource, shared by the menu bar and the context menu.
#pragma once

#include <functional>

class QAction;
class QMenu;

namespace ui {
struct MenuPopup;
}

// Adds the items of popup to menu: a separator for an item without text, else an action
// with the item's text and its command id as data, handed to added with that id.
void AddMenuItems(QMenu& menu, const ui::MenuPopup& popup,
                  const std::function<void(QAction*, unsigned)>& added);
