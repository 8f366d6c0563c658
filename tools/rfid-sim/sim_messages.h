// The bytes a server sends: message headers, event messages, the password prompt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

constexpr std::uint16_t kEventDirect = 768;
constexpr std::uint16_t kBuffered = 769;
constexpr std::uint16_t kBufferEnd = 770;
constexpr std::uint16_t kDirectOn = 802;
constexpr int kHeaderSize = 8;
constexpr int kRecordSize = 17;

struct Record {
    std::uint8_t bytes[kRecordSize] = {};
};

// Appends a header: 4 zero bytes, type and total length little-endian.
void AppendHeader(std::string& out, std::uint16_t type, std::uint16_t length);

// Appends a message of type and length whose payload is filled with fill.
void AppendMessage(std::string& out, std::uint16_t type, int length, std::uint8_t fill = 0);

// Appends an event message: header, record, filler up to length (at least 25).
void AppendEvent(std::string& out, std::uint16_t type, const Record& record, int length);

// Appends the unframed password prompt "PASSWD?" and a zero byte.
void AppendPrompt(std::string& out);

// A generated record: tag id from server and sequence number, a valid time (or month
// 13 when invalid), filter set from the sequence number.
Record GeneratedRecord(int server, long sequence, bool invalid);

// Reads "D TAG YY MM DD R HH MI SS F" from words[first..]; false with error set.
bool ParseRecord(const std::vector<std::string>& words, std::size_t first, Record& record,
                 std::string& error);

} // namespace sim
