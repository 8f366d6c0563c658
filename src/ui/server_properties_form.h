// The texts of the properties dialog's boxes for the selected servers, with the mixed
// mark "~" where they differ, and OK's rules for writing the boxes back. No widgets:
// the dialog fills its boxes from the form and reads them into it.
#pragma once

#include <string>
#include <vector>

class RfidServer;

namespace properties {

// A box showing this text leaves its field alone on OK.
constexpr const char* kMixedMark = "~";
// The texts of the interval box that the shown class does not use.
constexpr const char* kDefaultMinutes = "5";
constexpr const char* kDefaultSeconds = "30";
// What an interval of 0 (or text that is no number) becomes, in seconds.
constexpr int kZeroIntervalSeconds = 60;

struct Form {
    std::string host;
    std::string port;
    std::string password;
    std::string comment;
    // The minutes box (class 1) and the seconds box (class 3).
    std::string minutes;
    std::string seconds;
    // Index of the event class box: the class 1 to 3, 0 for "~", -1 for no selection.
    int eventClass = -1;
};

// The boxes for servers, the selected rows' servers in row order; the first one gives
// the values, every further one puts "~" where it differs. servers must not be empty.
Form FormFromServers(const std::vector<const RfidServer*>& servers);

// The boxes whose text OK refuses to store.
enum class Refusal { None, Host, Port, Minutes, Seconds };

// Ranges that the boxes take: a port of 1 to 65535, for class 1 a connection every 2 to
// 240 minutes, for class 3 a fetch of the buffer every 10 to 60 seconds.
constexpr unsigned kLowestPort = 1;
constexpr unsigned kHighestPort = 65535;
constexpr unsigned kFewestMinutes = 2;
constexpr unsigned kMostMinutes = 240;
constexpr unsigned kFewestSeconds = 10;
constexpr unsigned kMostSeconds = 60;

// The first box, in tab order, that OK would write and that holds what a server cannot
// keep: an empty host, a port that is no number of the range, an interval of the class
// chosen outside its range. Boxes at "~" and the interval of class 2 are not looked at.
Refusal CheckForm(const Form& form);

// OK: writes every field whose box does not show "~" into each of servers. The class is
// written when one is selected, the interval when the class is and its box (seconds for
// class 3, else minutes) does not show "~".
void ApplyForm(const Form& form, const std::vector<RfidServer*>& servers);

// A box's text read as an unsigned decimal number: blanks around the digits allowed, 0
// for anything else or a number beyond 32 bits.
unsigned BoxNumber(const std::string& text);

// text with every tab, carriage return and line feed made a blank: the line form of a
// server has no escape for them.
std::string OnOneLine(std::string text);

} // namespace properties
