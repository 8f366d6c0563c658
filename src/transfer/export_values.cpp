#include "transfer/export_values.h"

#include <cstdlib>
#include <cstring>

namespace {

// Decimal digits of value, at least minDigits of them, at out; returns the end.
char* PutDigits(char* out, unsigned long value, int minDigits) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (; count < minDigits; ++count) {
        digits[count] = '0';
    }
    while (count > 0) {
        *out++ = digits[--count];
    }
    return out;
}

// A signed value as "%d" or "%ld" writes it.
char* PutSigned(char* out, long value) {
    if (value < 0) {
        *out++ = '-';
        // Negated as unsigned: the most negative value has no positive twin.
        return PutDigits(out, 0UL - static_cast<unsigned long>(value), 1);
    }
    return PutDigits(out, static_cast<unsigned long>(value), 1);
}

} // namespace

namespace transfer {

void CopyCut(char* out, std::size_t bytes, const char* text, std::size_t length) {
    const std::size_t kept = length < bytes ? length : bytes - 1;
    std::memcpy(out, text, kept);
    out[kept] = '\0';
}

void FormatTime(char* out, const ExportTime& time) {
    out = PutSigned(out, time.year);
    *out++ = '-';
    out = PutDigits(out, time.month, 2);
    *out++ = '-';
    out = PutDigits(out, time.day, 2);
    *out++ = ' ';
    out = PutDigits(out, time.hour, 2);
    *out++ = ':';
    out = PutDigits(out, time.minute, 2);
    *out++ = ':';
    out = PutDigits(out, time.second, 2);
    *out = '\0';
}

void FormatFilterSet(char* out, const char* text) {
    if (!*text) {
        *out = '\0';
        return;
    }
    FormatLong(out, std::strtol(text, nullptr, 10));
}

void FormatLong(char* out, long value) {
    *PutSigned(out, value) = '\0';
}

} // namespace transfer
