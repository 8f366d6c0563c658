// The device list: one row per configured RFID server of the document, in the order of
// the document's servers, with the server's settings and its live status text. The view
// owns the rows and their selection; its commands are carried out by collaborators, one
// per job: sorting, column widths, editing, database, statistics and transfer, recording,
// and the context menu. Recording itself runs in the recording session, which the view
// starts and stops and whose reports it shows.
#pragma once

#include <QIcon>
#include <QStringList>
#include <QTreeView>

#include <string>
#include <vector>

#include "platform/messages.h"
#include "ui/column_fitting.h"
#include "ui/database_commands.h"
#include "ui/editing_commands.h"
#include "ui/list_context_menu.h"
#include "ui/list_sorting.h"
#include "ui/recording_commands.h"
#include "ui/status_text_cache.h"
#include "ui/transfer_commands.h"

class COstrelDoc;
class CEventStore;
class CRecordingSession;
class CServerListModel;
class RfidServer;

class COstrelView : public QTreeView, public platform::CMsgTarget {
    Q_OBJECT
public:
    // The list background while recording is off and while it is on (COLORREF 0x00BBGGRR).
    static constexpr unsigned kIdleColour = 0xFFFFFF;
    static constexpr unsigned kRecordingColour = 0xC0FFFF;

    // session: the application's recording session, which the view drives and observes;
    // it outlives the view.
    COstrelView(COstrelDoc& document, CRecordingSession& session, QWidget* parent = nullptr);
    ~COstrelView() override;

    COstrelDoc& GetDocument() { return document; }
    CServerListModel& Rows() { return *rows; }

    // Rebuilds the rows from the document (after new and open).
    virtual void OnInitialUpdate();

    // Offers a command to the view's own commands, then to each collaborator.
    bool OnCommand(unsigned commandId) override;
    bool OnUpdateCommandUI(platform::CCmdUI& ui) override;

    // Appends a row for server (owned by the document, or about to be) and returns its
    // index, -1 for a null server. selectMode 0 leaves the selection alone, 1 also
    // selects the row, 2 selects it, gives it the focus and scrolls it into view. The
    // first row of an empty list posts the fitting of the columns (command 32790).
    int AddServerRow(RfidServer* server, int selectMode);
    // Rewrites every cell and the image of row from its server; the rows then count as
    // unsorted.
    void UpdateServerRow(int row);
    void DeselectAll();
    // Command 57642.
    void SelectAll();
    // Command 32790.
    void FitColumnWidths() { columns.FitColumnWidths(); }
    // Empties statusText and the status cell of every row.
    void ClearStatusColumn();
    // Refills every status cell from the row's recorder; returns the number of rows.
    int RefreshStatusColumn();
    // Sets the server's statusText of row to text and shows it in the status cell.
    void SetStatusCell(int row, const std::string& text);
    // String stringId, formatted with value, in the message pane of the frame's status bar.
    void ShowStatusText(unsigned stringId, int value);
    // The background of the list and its texts.
    void SetListColour(unsigned colour);

    int GetItemCount() const;
    RfidServer* GetServer(int row) const;
    // First row from start on whose server is server; -1 when none.
    int FindServerRow(const RfidServer* server, int start = 0) const;
    bool IsRowSelected(int row) const;
    std::vector<int> SelectedRows() const;
    void SelectRow(int row, bool select);
    void DeleteRow(int row);
    void DeleteAllRows();
    int SelectedCount() const { return selectedCount; }
    // 1 when the server of the row that last reported a change of state is enabled.
    int LastChangedEnabled() const { return lastChangedEnabled; }

    // The collaborators, one per job.
    CListSorting& Sorting() { return sorting; }
    CEditingCommands& Editing() { return editing; }
    CDatabaseCommands& Database() { return database; }
    CTransferCommands& Transfer() { return transfer; }
    CRecordingCommands& RecordingCommands() { return recordingCommands; }
    CListContextMenu& ContextMenu() { return contextMenu; }

    // The recording session: the event store, the recording control and the recorders.
    CRecordingSession& Session() { return session; }
    // The database connection, the table names and the data source settings.
    CEventStore& EventStore();
    // Recording: the database, the socket timer, the recorders and the event journal.
    CRecordingControl& Recording() { return recordingCommands.Control(); }
    bool IsRecording() const { return recordingCommands.IsRecording(); }
    // Id of the running socket timer, 0 while recording is off.
    std::uintptr_t SocketTimer() const { return recordingCommands.SocketTimer(); }

    // 1 until the first initial update.
    int FirstUpdate() const { return firstUpdate; }
    // Set by the main frame while the main window is minimised: status updates from the
    // recorders are then ignored.
    void SetMinimized(bool isMinimized);
    bool IsMinimized() const { return minimized; }
    // The row images by index, drawn for every device pixel ratio.
    const std::vector<QIcon>& ImageList() const { return imageList; }
    const QStringList& ColumnTitles() const { return columnTitles; }
    int ColumnCount() const { return columnCount; }

protected:
    bool viewportEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void CreateColumns();
    void OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    // A row's state changed (selection, focus or image).
    void OnItemChanged(int row);

    COstrelDoc& document;
    CServerListModel* rows = nullptr;
    CRecordingSession& session;
    CListSorting sorting;
    CColumnFitting columns;
    CEditingCommands editing;
    CDatabaseCommands database;
    CTransferCommands transfer;
    CRecordingCommands recordingCommands;
    CListContextMenu contextMenu;
    CStatusTextCache statusTexts;
    bool minimized = false;
    int firstUpdate = 1;
    std::vector<QIcon> imageList;
    QStringList columnTitles;
    int columnCount = 0;
    int selectedCount = 0;
    int lastChangedEnabled = 0;
};
