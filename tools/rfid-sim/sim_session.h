// One client connection of a simulated server: reads the client's password and messages,
// answers them (by the standard rules or by a script) and writes the output, in pieces
// when asked to.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "sim_delivery.h"
#include "sim_script.h"

namespace sim {

class Server;

class Session {
public:
    Session(Server& server, int fd, int number, long now);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void OnReadable(long now);
    void OnWritable(long now);
    // Runs timed work (script steps, paced events, pieces) that is due.
    void Advance(long now);
    // poll() events wanted now.
    short PollEvents(long now) const;
    // Time of the next timed work, or -1 for none.
    long NextWake(long now) const;
    bool Closed() const { return fd < 0; }
    void CloseBySimulator();

    int fd;

private:
    enum class Input { First, Password, Messages, Ignore };

    void Take(long now);
    void PasswordDone(const std::string* password);
    void HandleMessage(int type, long now);
    void RunScript(long now);
    bool AppendEvent(int type);
    void GenerateDirect(long now);
    void Flush(long now);
    std::size_t Pending() const { return out.size() - outPos; }
    void End(const char* by);
    // A failed recv or send: the peer reset the connection, or it is gone.
    void NoteFailure(int error);

    Server& server;
    const int number;
    const std::vector<Step>& steps;
    const bool scripted;

    Input input = Input::First;
    std::string in;
    std::deque<int> received; // message types not yet matched by an expect step

    std::string out;
    std::size_t outPos = 0;
    long bytesSent = 0;
    int fragment;
    long nextPieceAt = 0;
    bool closeWhenFlushed = false;

    std::size_t step = 0;
    long waitUntil = -1;

    bool commandSeen = false;
    std::size_t inFlight = 0;
    long directLeft = 0;
    long directStart = 0;
    long directSent = 0;
    long eventsSent = 0;
    long sentAgain = 0; // buffered events that an earlier connection sent already
    bool eventLimitReached = false;
    Delivery delivery;
    bool reset = false;
};

} // namespace sim
