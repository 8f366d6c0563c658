// Sorting of the device list by a click on a column title: the rows are put into the
// order of the column, the title shows the arrow, and the document's servers follow the
// order shown.
#pragma once

class QTreeView;
class COstrelDoc;
class CServerListModel;
class RfidServer;

class CListSorting {
public:
    CListSorting(QTreeView& list, CServerListModel& rows, COstrelDoc& document);

    // A click on the title of column c: sorts by it, the second click on the same title
    // the other way round.
    void OnColumnClick(int c);
    // The rows are in no sorted order any more (rebuilt or changed); the next click
    // starts in the base order.
    void Forget();

    // Negative puts first before second. key is column + 1, negated for the reverse order.
    static int CompareServers(const RfidServer& first, const RfidServer& second, int key);

    // Column of the last sort, -1 when the rows are in no sorted order.
    int SortColumn() const { return sortColumn; }
    int SortDescending() const { return sortDescending; }

private:
    void ShowSortIndicator();
    // The document's servers in the order of the rows; the modified flag stays as it is.
    void WriteOrderToDocument();

    QTreeView& list;
    CServerListModel& rows;
    COstrelDoc& document;
    int sortColumn = -1;
    int sortDescending = 0;
};
