#include "ui/menu_items.h"

#include <QMenu>

#include "res/command_ids.h"
#include "ui/menu_tables.h"

void AddMenuItems(QMenu& menu, const ui::MenuPopup& popup,
                  const std::function<void(QAction*, unsigned)>& added) {
    for (const ui::MenuItem& item : popup.items) {
        if (!item.text) {
            menu.addSeparator();
            continue;
        }
        // The text after "\t" is the German shortcut label; the keys themselves come from
        // the accelerator table.
        QAction* action = menu.addAction(QString::fromUtf8(item.text));
        action->setData(item.command);
        added(action, item.command);
    }
}
