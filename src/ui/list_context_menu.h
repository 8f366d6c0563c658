// The context menu of the device list: menu 174 "Device" while rows are selected, menu
// 175 "Default" otherwise. Its commands take the road of the menu bar's, through the main
// window when there is one.
#pragma once

#include <QPoint>

class QMenu;
class QWidget;
class COstrelView;

class CListContextMenu {
public:
    explicit CListContextMenu(COstrelView& list);

    // WM_CONTEXTMENU at a screen position; a negative coordinate (menu key, Shift+F10)
    // opens it at the centre of the focused row or of the list.
    void OnContextMenu(QPoint position);
    // The menu, its items enabled and checked as the commands are; the caller owns it.
    QMenu* CreateContextMenu(QWidget* parent);
    QPoint KeyboardMenuPosition() const;

private:
    COstrelView& list;
};
