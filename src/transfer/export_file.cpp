#include "transfer/export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/system_error_text.h"
#include "res/strings.h"

namespace {

// What open() may write to: a file, or a device such as /dev/null; not a FIFO, socket,
// folder or block device.
bool IsWritableTarget(const struct stat& info) {
    return S_ISREG(info.st_mode) || S_ISCHR(info.st_mode);
}

} // namespace

namespace transfer {

ExportFile::ExportFile(const std::string& path) {
    // Without blocking: a FIFO would otherwise hold open() until some reader came. Without
    // a reader it fails with ENXIO; with one, the descriptor's type refuses it.
    const int descriptor =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        const int openError = errno;
        struct stat info {};
        notAFile =
            openError == ENXIO && ::stat(path.c_str(), &info) == 0 && !IsWritableTarget(info);
        error = openError;
        return;
    }
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) {
        error = errno;
        ::close(descriptor);
        return;
    }
    if (!IsWritableTarget(info)) {
        error = EINVAL;
        notAFile = true;
        ::close(descriptor);
        return;
    }
    // Writes block again, as for any file.
    const int flags = ::fcntl(descriptor, F_GETFL);
    errno = 0;
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        !(file = ::fdopen(descriptor, "wb"))) {
        NoteFailure();
        ::close(descriptor);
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
    return notAFile ? res::LoadStr(res::str::ExportNotAFile) : platform::SystemErrorText(error);
}

} // namespace transfer
