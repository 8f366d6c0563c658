// The rows of the device list: one non-owning RfidServer reference per row, in display
// order, and the cell texts and images made from each record's fields.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QStringList>

#include <string>
#include <vector>

class RfidServer;

// Columns of the device list.
namespace column {
constexpr int kImage = 0;
constexpr int kAddress = 1;
constexpr int kPort = 2;
constexpr int kPassword = 3;
constexpr int kEvents = 4;
constexpr int kInterval = 5;
constexpr int kComment = 6;
constexpr int kStatus = 7;
} // namespace column

// The text of cell column of server's row (UTF-8); column 0 has none.
std::string ServerCellText(const RfidServer& server, int column);
// The text a cell shows: ServerCellText, with the free texts (address, comment, status)
// cut after kMaxCellTextBytes. No cell is wide enough for more, and laying out a text of
// megabytes at every paint would stall the window.
QString CellDisplayText(const RfidServer& server, int column);
constexpr std::size_t kMaxCellTextBytes = 1024;

class CServerListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CServerListModel(QObject* parent = nullptr);

    void SetColumnTitles(const QStringList& titles);
    // The row images by image index, drawn for every device pixel ratio.
    void SetImages(std::vector<QIcon> images);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Appends a row for server and returns its index.
    int AppendRow(RfidServer* server);
    // Removes row (nothing for an index out of range).
    void RemoveRow(int row);
    // Removes every row.
    void Clear();
    // Rebuilding from scratch: the rows added between the two calls reach the views as
    // one reset instead of one insertion each.
    void BeginRebuild();
    void EndRebuild();

    RfidServer* ServerAt(int row) const;
    // First row from start on that refers to server; -1 when there is none.
    int FindRow(const RfidServer* server, int start = 0) const;
    const std::vector<RfidServer*>& Rows() const { return rows; }

    // The record behind row (or every row) has changed: repaint its cells.
    void RowChanged(int row);
    void ColumnChanged(int column);

    // Puts the rows into the order given: order[i] is the old index of the new row i.
    // Selection and focus follow their rows.
    void Reorder(const std::vector<int>& order);

private:
    std::vector<RfidServer*> rows;
    QStringList titles;
    std::vector<QIcon> images;
    bool rebuilding = false;
};
