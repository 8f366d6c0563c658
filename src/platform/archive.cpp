#include "platform/archive.h"

namespace platform {

CArchive CArchive::ForLoading(std::string content) {
    return CArchive(false, std::move(content));
}

CArchive CArchive::ForStoring() {
    return CArchive(true, {});
}

bool CArchive::ReadString(std::string& line) {
    if (storing || readPos >= bytes.size()) {
        return false;
    }
    std::size_t end = bytes.find('\n', readPos);
    std::size_t next = end == std::string::npos ? bytes.size() : end + 1;
    if (end == std::string::npos) {
        end = bytes.size();
    }
    std::size_t lineEnd = end;
    if (lineEnd > readPos && bytes[lineEnd - 1] == '\r') {
        --lineEnd;
    }
    line.assign(bytes, readPos, lineEnd - readPos);
    readPos = next;
    return true;
}

void CArchive::WriteString(const std::string& text) {
    bytes += text;
}

} // namespace platform
