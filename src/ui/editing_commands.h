// Editing commands of the device list (32773, 32774, 32775, 57632, 57634, 57635, 57637,
// 57643) and the browser connection (32794), with their enabling: new server,
// properties, enable/disable, cut, copy and paste through the clipboard, delete and the
// undo of deletions. Every command works on the selected rows, visited from the top.
#pragma once

#include "platform/messages.h"

class COstrelDoc;
class COstrelView;

class CEditingCommands {
public:
    explicit CEditingCommands(COstrelView& list);

    bool OnEditingCommand(unsigned commandId);
    bool OnUpdateEditingCommand(platform::CCmdUI& ui);
    void OnNewServer();
    void OnServerProperties();
    void OnToggleEnabled();
    void OnCutServers();
    void OnCopyServers();
    void OnPasteServers();
    void OnDeleteServers();
    void OnUndoDelete();
    // Removes the selected servers from the document and the list: into the undo history
    // (keepForUndo 1, delete) or freed (0, cut).
    void RemoveSelectedServers(int keepForUndo);
    void OnBrowserConnect();

private:
    // The clipboard text of the selected servers; false when the clipboard was not taken.
    bool CopySelectedServers();
    // The next selected row after row (-1: the first); -1 when there is none.
    int NextSelectedRow(int row) const;

    COstrelView& list;
    COstrelDoc& document;
};
