// The recent-file list of the document framework, kept in the settings store
// (section "Recent File List", entries "File1" to "File4").
#pragma once

#include <string>
#include <vector>

namespace platform {

class CRecentFileList {
public:
    explicit CRecentFileList(std::size_t maxEntries = 4);

    void ReadList();
    void WriteList() const;

    // Puts path (made absolute) at the front; an equal entry moves there. Writes the list.
    void Add(const std::string& path);
    // Drops entry index. Writes the list.
    void Remove(std::size_t index);

    std::size_t GetSize() const { return entries.size(); }
    const std::string& operator[](std::size_t index) const { return entries[index]; }
    const std::vector<std::string>& Entries() const { return entries; }

private:
    std::size_t maxEntries;
    std::vector<std::string> entries;
};

} // namespace platform
