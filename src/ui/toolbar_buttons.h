// Toolbar 128 of the main window, as data: the buttons from left to right.
#pragma once

#include <vector>

namespace ui {

struct ToolbarButton {
    unsigned command;      // 0 for a separator
    const char* themeIcon; // freedesktop icon name tried first; nullptr: only our own image
};

const std::vector<ToolbarButton>& MainToolbar();

} // namespace ui
