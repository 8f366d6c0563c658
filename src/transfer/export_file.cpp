#include "transfer/export_file.h"

#include <cerrno>
#include <cstring>

namespace transfer {

ExportFile::ExportFile(const std::string& path) {
    errno = 0;
    file = std::fopen(path.c_str(), "wb");
    if (!file) {
        NoteFailure();
    }
}

ExportFile::~ExportFile() {
    if (file) {
        std::fclose(file);
    }
}

void ExportFile::NoteFailure() {
    if (!error) {
        // stdio does not promise errno for every failure.
        error = errno ? errno : EIO;
    }
}

void ExportFile::Write(const char* bytes, std::size_t length) {
    if (!file || error) {
        return;
    }
    errno = 0;
    if (std::fwrite(bytes, 1, length, file) != length) {
        NoteFailure();
    }
}

bool ExportFile::Close() {
    if (file) {
        errno = 0;
        if (std::fclose(file) != 0) {
            NoteFailure();
        }
        file = nullptr;
    }
    return !error;
}

std::string ExportFile::ErrorText() const {
    return std::strerror(error);
}

} // namespace transfer
