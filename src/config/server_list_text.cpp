#include "config/server_list_text.h"

namespace {

constexpr const char* kHeader = "QZRD1\r\n";
constexpr const char* kMagic = "QZRD1";
constexpr std::size_t kMagicLength = 5;
// The white space that the C library's isspace knows.
constexpr const char* kWhiteSpace = " \t\r\n\v\f";

} // namespace

std::string FormatServerListText(const std::vector<RfidServer*>& servers) {
    std::string text = kHeader;
    for (RfidServer* server : servers) {
        text += server->FormatLine();
        text += "\r\n";
    }
    return text;
}

std::vector<std::unique_ptr<RfidServer>> ParseServerListText(const std::string& text) {
    std::vector<std::unique_ptr<RfidServer>> servers;
    // The magic line ends with CR LF as the program writes it, with LF alone as Linux
    // editors and terminals put text on the clipboard, or with CR alone, as a file may.
    std::size_t pos = kMagicLength;
    if (text.compare(0, kMagicLength, kMagic) != 0) {
        return servers;
    }
    if (text.compare(pos, 2, "\r\n") == 0) {
        pos += 2;
    } else if (pos < text.size() && (text[pos] == '\n' || text[pos] == '\r')) {
        pos += 1;
    } else {
        return servers;
    }
    // A refused line leaves its fields in the record; the next accepted line overwrites
    // all seven.
    auto record = std::make_unique<RfidServer>();
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(pos, end - pos);
        pos = text.find_first_not_of(kWhiteSpace, end);
        if (pos == std::string::npos) {
            pos = text.size();
        }
        if (record->ParseLine(line)) {
            servers.push_back(std::move(record));
            record = std::make_unique<RfidServer>();
        }
    }
    return servers;
}
