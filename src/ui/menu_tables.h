// Menu 128 (the main menu), menu 129 (the notification icon's menu) and the accelerator
// table 128, as data; the command ids they send are in res/command_ids.h.
#pragma once

#include <vector>

namespace ui {

struct MenuItem {
    const char* text; // nullptr for a separator; "\t" separates the shortcut label
    unsigned command;
};

struct MenuPopup {
    const char* text;
    std::vector<MenuItem> items;
};

const std::vector<MenuPopup>& MainMenu();

// Menu 129: one popup "Tray" whose first item is the default command of the icon.
const std::vector<MenuPopup>& TrayMenu();

// Context menus of the device list: 174 "Device" while rows are selected, 175 "Default"
// otherwise; one popup each.
const std::vector<MenuPopup>& DeviceMenu();
const std::vector<MenuPopup>& DefaultMenu();

struct Accelerator {
    const char* key; // in QKeySequence's portable text form
    unsigned command;
};

const std::vector<Accelerator>& MainAccelerators();

} // namespace ui
