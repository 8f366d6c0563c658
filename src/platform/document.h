// The document of the document framework: contents, file name, modified flag, and the
// file operations new, open and save that the framework's commands end in.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "platform/archive.h"
#include "platform/regular_file.h"

namespace platform {

class CDocument {
public:
    CDocument() = default;
    virtual ~CDocument() = default;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    virtual void Serialize(CArchive& archive);
    virtual bool IsModified() { return modified; }
    virtual void SetModifiedFlag(bool newValue = true) {
        modified = newValue;
        if (modifiedObserver) {
            modifiedObserver(newValue);
        }
    }
    // Told every setting of the modified flag (the window's title marks it).
    void SetModifiedObserver(std::function<void(bool modified)> observer) {
        modifiedObserver = std::move(observer);
    }
    virtual void DeleteContents() {}
    // Empties the document.
    virtual bool OnNewDocument();
    // Reads path into the document; shows a message and returns false when it fails.
    virtual bool OnOpenDocument(const std::string& path);
    // Writes the document to path through a temporary file in the same folder, so a
    // failed save leaves the previous file intact; shows a message on failure.
    virtual bool OnSaveDocument(const std::string& path);
    // True when the contents hold secrets (passwords): a new file is then written
    // readable by its owner only. An existing file keeps its mode.
    virtual bool HoldsSecrets() const { return false; }

    const std::string& GetPathName() const { return pathName; }
    void SetPathName(const std::string& path) { pathName = path; }
    // The file name shown in the title: the name of the file, or the untitled text.
    std::string GetTitle() const;

    // The views: called after new and open (initial update) and on UpdateAllViews.
    void SetViewUpdater(std::function<void()> updater) { viewUpdater = std::move(updater); }
    void UpdateAllViews() const;

    // Reads the whole file at path, a regular file of at most maxBytes, decoded to UTF-8.
    // After a failure to open or read, error gives the reason.
    static RegularFileRead
    ReadDocumentFile(const std::string& path, std::string& content, std::string& error,
                     std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max());
    // Replaces the file at path by bytes, through a temporary file and a rename. The file
    // keeps its mode; a new one gets the usual mode, or 600 when ownerOnly is set.
    static bool WriteDocumentFile(const std::string& path, const std::string& bytes,
                                  std::string& error, bool ownerOnly = false);

private:
    std::string pathName;
    bool modified = false;
    std::function<void()> viewUpdater;
    std::function<void(bool)> modifiedObserver;
};

} // namespace platform
