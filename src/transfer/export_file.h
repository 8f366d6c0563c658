// The export file, written through stdio with every failure kept: a full disk or an I/O
// error shows at the write that fills the buffer, or only when the rest is flushed at the
// close.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "transfer/export_rows.h"

namespace transfer {

class ExportFile : public ExportOutput {
public:
    // Creates path for writing (an existing file is emptied); see IsOpen. Only a regular
    // file or a character device is opened: a FIFO, socket or folder is refused at once.
    explicit ExportFile(const std::string& path);
    // Closes a file that is still open; its result is not looked at then.
    ~ExportFile() override;
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    bool IsOpen() const { return file != nullptr; }
    // Writes the bytes, unless an earlier write failed.
    void Write(const char* bytes, std::size_t length) override;
    bool Failed() const override { return error != 0; }
    // Flushes and closes the file; false when this or an earlier write failed.
    bool Close() override;
    // The system's text for the first failure, the creation's included.
    std::string ErrorText() const override;

private:
    void NoteFailure();

    std::FILE* file = nullptr;
    int error = 0;
    // The target exists but is no file to write (a FIFO, for one).
    bool notAFile = false;
};

} // namespace transfer
