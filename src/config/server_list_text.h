// The text form of a list of servers that travels through the clipboard: byte for byte a
// configuration file ("QZRD1" CR LF, then one line per server, each ended by CR LF).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/rfid_server.h"

// "QZRD1\r\n" and the line form of every server followed by "\r\n".
std::string FormatServerListText(const std::vector<RfidServer*>& servers);

// The servers of text, in its order. Text that does not begin with exactly "QZRD1" and a
// line end (CR LF, LF or CR) gives none. Lines end at a carriage return or a line feed; the white
// space after it (a line feed, empty lines and the white space at the start of the next line) is
// dropped, and lines with fewer than seven fields are skipped.
std::vector<std::unique_ptr<RfidServer>> ParseServerListText(const std::string& text);
