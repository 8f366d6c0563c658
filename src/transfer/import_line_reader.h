// The lines of an import file, read from a regular file only and never past the size it
// had when it was opened: a device or a FIFO is refused, and a file that grows meanwhile
// cannot keep the import reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/regular_file.h"
#include "transfer/import_sources.h"

namespace transfer {

class CImportLineReader : public ImportLineSource {
public:
    CImportLineReader() = default;
    ~CImportLineReader() override;
    CImportLineReader(const CImportLineReader&) = delete;
    CImportLineReader& operator=(const CImportLineReader&) = delete;

    // Read when path is open, NotRegular for a folder, device or FIFO, Failed otherwise.
    platform::RegularFileRead Open(const std::string& path);
    // The next line without its line end (LF or CR LF); a line longer than kMaxLineLength
    // keeps its beginning. False at the end and after a read error (Failed).
    bool ReadLine(std::string& line) override;
    bool Failed() const override { return failed; }
    // errno of the failed open or read.
    int LastError() const override { return lastError; }
    // The size at the open, and the bytes of it handed out as lines so far.
    std::uint64_t Size() const override { return size; }
    std::uint64_t BytesRead() const override { return size - remaining - (end - position); }

    static constexpr std::size_t kMaxLineLength = 64 * 1024;

private:
    bool Fill();

    int fd = -1;
    std::uint64_t size = 0;
    std::uint64_t remaining = 0;
    std::vector<char> buffer;
    std::size_t position = 0;
    std::size_t end = 0;
    bool failed = false;
    int lastError = 0;
};

} // namespace transfer
