// The document framework's commands for the one document: new, open, save, save as,
// the recent-file list, and the question whether a modified document is to be saved.
#pragma once

#include <functional>
#include <string>

#include "platform/document.h"
#include "platform/recent_file_list.h"

namespace platform {

class CDocManager {
public:
    // Asks for a file name: save true for the save dialog. Returns the chosen path, or
    // an empty text when the user cancelled.
    using FileDialog = std::function<std::string(bool save, const std::string& initialPath)>;

    CDocManager(CDocument& document, CRecentFileList& recentFiles);

    // Called after the document was replaced by new or open (the views' initial update
    // and the window title).
    void SetDocumentChangedHandler(std::function<void()> handler);
    // Called after the path or the modified flag may have changed (the window title).
    void SetTitleHandler(std::function<void()> handler);
    // Replaces the file dialog (tests; the default is the Qt dialog with the
    // configuration filter).
    void SetFileDialog(FileDialog dialog);

    bool OnFileNew();
    bool OnFileOpen();
    bool OnFileSave();
    bool OnFileSaveAs();
    // Opens path after asking about unsaved changes; on success the file goes to the
    // front of the recent-file list.
    bool OpenDocumentFile(const std::string& path);
    // Opens recent entry index; an entry whose open fails is dropped from the list.
    bool OpenRecentFile(std::size_t index);
    // Asks whether the modified document is to be saved: true when the caller may go on.
    bool SaveModified();

    CRecentFileList& RecentFiles() { return recentFiles; }

    // The filter and extension of the configuration files, from the document template.
    static std::string FileFilter();
    static std::string DefaultExtension();

private:
    bool DoSave(const std::string& path);
    // The document now belongs to the file at path: its absolute form becomes the path
    // name and the newest recent file.
    void TakePath(const std::string& path);
    void DocumentChanged();

    CDocument& document;
    CRecentFileList& recentFiles;
    std::function<void()> documentChanged;
    std::function<void()> titleChanged;
    FileDialog fileDialog;
};

} // namespace platform
