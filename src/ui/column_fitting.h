// Column widths of the device list (command 32790): column 0 20 pixels, every other
// column as wide as its title or its widest cell, the last one at least up to the right
// edge of the list, also after every resize.
#pragma once

class QTreeView;
class CServerListModel;

class CColumnFitting {
public:
    CColumnFitting(QTreeView& list, CServerListModel& rows);

    void FitColumnWidths();
    // The last column up to the right edge when it is narrower.
    void FitLastColumn();

private:
    int ContentWidth(int column) const;

    QTreeView& list;
    CServerListModel& rows;
};
