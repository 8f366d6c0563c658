#include "sim_session.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "sim_log.h"
#include "sim_messages.h"
#include "sim_server.h"

namespace sim {

namespace {

// More bytes than this without a zero byte are not taken as a password.
constexpr std::size_t kMaxPassword = 64;
// Generated output is topped up to this much, so that a fast stream needs little memory.
constexpr std::size_t kOutputWindow = 16384;

} // namespace

Session::Session(Server& server, int fd, int number, long now)
    : fd(fd), server(server), number(number), steps(server.script.For(number)),
      scripted(!server.script.Empty()), fragment(server.options.fragment),
      delivery(server.options.sampleMs) {
    Say("ACCEPT %d %d", server.index, number);
    if (server.options.prompt) {
        AppendPrompt(out);
        Say("PROMPT %d %d", server.index, number);
        // Take never leaves this state, so everything the client sends from now on is discarded.
        input = Input::Ignore;
    }
    // Lets a script send before the client has said anything. A script that begins with "close"
    // leaves the session already closed when the constructor returns.
    Advance(now);
}

Session::~Session() {
    if (fd >= 0) {
        ::close(fd);
    }
}

void Session::End(const char* by) {
    // Makes a second call harmless, so callers need not know whether a failed write has already
    // ended the session.
    if (fd < 0) {
        return;
    }
    if (directSent > 0 || eventsSent > 0) {
        Say("EVENTS %d %d %ld", server.index, number, eventsSent);
        // The account is given the descriptor, so it has to be taken before the socket is closed.
        const Delivery::Account account = delivery.Close(fd, bytesSent, reset);
        Say("SENT %d %d %ld UNREAD %ld AGAIN %ld%s", server.index, number, account.sent,
            account.unread, sentAgain, reset ? " reset" : "");
    }
    Say("CLOSE %d %d %s", server.index, number, by);
    ::close(fd);
    fd = -1;
}

void Session::CloseBySimulator() {
    End("sim");
}

void Session::OnReadable(long now) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            in.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        // Nothing more to read for now; after an interrupted call the rest is picked up at the
        // next readable event.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            break;
        }
        if (n < 0) {
            NoteFailure(errno);
        }
        // Messages that arrived before the end of the stream are still handled, so their RECV
        // lines come before CLOSE.
        Take(now);
        End("peer");
        return;
    }
    Take(now);
}

void Session::NoteFailure(int error) {
    // Once set, reset stays set; End uses it for the SENT line.
    reset = reset || error == ECONNRESET || error == EPIPE;
}

// Consumes the input: first an optional password ending in a zero byte, then messages.
void Session::Take(long now) {
    for (;;) {
        if (fd < 0 || input == Input::Ignore) {
            in.clear();
            return;
        }
        if (input == Input::First) {
            if (in.empty()) {
                return;
            }
            if (in[0] == '\0') {
                // Messages start with four zero bytes: no password was sent.
                input = Input::Messages;
                Say("NOPASSWORD %d %d", server.index, number);
                PasswordDone(nullptr);
            } else {
                input = Input::Password;
            }
            continue;
        }
        if (input == Input::Password) {
            const std::size_t end = in.find('\0');
            if (end == std::string::npos) {
                if (in.size() > kMaxPassword) {
                    input = Input::Messages;
                    PasswordDone(nullptr);
                    continue;
                }
                return;
            }
            const std::string password = in.substr(0, end);
            in.erase(0, end + 1);
            input = Input::Messages;
            Say("PASSWORD %d %d %s", server.index, number, password.c_str());
            PasswordDone(&password);
            continue;
        }
        if (in.size() < static_cast<std::size_t>(kHeaderSize)) {
            return;
        }
        const int type =
            static_cast<unsigned char>(in[4]) | (static_cast<unsigned char>(in[5]) << 8);
        int length = static_cast<unsigned char>(in[6]) | (static_cast<unsigned char>(in[7]) << 8);
        if (length < kHeaderSize) {
            length = kHeaderSize;
        }
        if (in.size() < static_cast<std::size_t>(length)) {
            return;
        }
        in.erase(0, static_cast<std::size_t>(length));
        if (server.options.recvTimes) {
            Say("RECV %d %d %d %d %ld", server.index, number, type, length, now);
        } else {
            Say("RECV %d %d %d %d", server.index, number, type, length);
        }
        HandleMessage(type, now);
    }
}

// A null pointer means that no password came. When none is required, whatever was sent is
// accepted. The prompt is only queued here and goes out with a later Flush.
void Session::PasswordDone(const std::string* password) {
    const std::string& required = server.options.password;
    if (!required.empty() && (!password || *password != required)) {
        AppendPrompt(out);
        Say("PROMPT %d %d", server.index, number);
        input = Input::Ignore;
    }
}

void Session::HandleMessage(int type, long now) {
    if (scripted) {
        // Only the type is kept; an expect step looks at nothing else.
        received.push_back(type);
        RunScript(now);
        return;
    }
    const Options& o = server.options;
    // Only the first fetch or direct command of a connection can get the error reply. With
    // --error-count 1, connection 1 gets it and connection 2 is served normally.
    if ((type == kBuffered || type == kDirectOn) && !commandSeen) {
        commandSeen = true;
        if (o.errorType != 0 && number <= o.errorCount) {
            AppendMessage(out, static_cast<std::uint16_t>(o.errorType), kHeaderSize);
            Say("ERROR %d %d %d", server.index, number, o.errorType);
            return;
        }
    }
    switch (type) {
    case kBuffered:
        // Counts the events sent by this fetch. They stay in the server's queue until the client's
        // 770, so a connection that ends early leaves them for the next one.
        inFlight = 0;
        for (const Record& r : server.buffered) {
            if (eventLimitReached) {
                break;
            }
            sim::AppendEvent(out, kBuffered, r, o.length);
            // Passes the stream position just after this event: with 100 bytes sent and 50
            // waiting, that is 150.
            delivery.EventQueued(bytesSent + static_cast<long>(Pending()));
            ++inFlight;
            ++eventsSent;
            if (o.closeAfterEvents >= 0 && eventsSent >= o.closeAfterEvents) {
                eventLimitReached = true;
                closeWhenFlushed = true;
            }
        }
        sentAgain += static_cast<long>(server.SendingBuffered(inFlight));
        // A fetch that reaches the event limit gets no end message; the connection closes once the
        // events are written.
        if (!eventLimitReached) {
            AppendMessage(out, kBuffered, kHeaderSize);
        }
        Say("EVENTS %d %d %ld", server.index, number, eventsSent);
        break;
    case kBufferEnd:
        server.Acknowledge(inFlight);
        // A second 770 without a new fetch then removes nothing.
        inFlight = 0;
        AppendMessage(out, kBufferEnd, kHeaderSize);
        break;
    case kDirectOn:
        AppendMessage(out, kDirectOn, kHeaderSize);
        // A repeated 802 starts the direct events over, with a full count and a new start time.
        directLeft = o.direct;
        directStart = now;
        directSent = 0;
        break;
    default:
        break;
    }
    GenerateDirect(now);
    Flush(now);
}

// Queues one generated event, or returns false once --close-after-events has been reached. The
// limit counts buffered and direct events together.
bool Session::AppendEvent(int type) {
    if (eventLimitReached) {
        return false;
    }
    sim::AppendEvent(out, static_cast<std::uint16_t>(type), server.NextRecord(),
                     server.options.length);
    delivery.EventQueued(bytesSent + static_cast<long>(Pending()));
    ++eventsSent;
    const long limit = server.options.closeAfterEvents;
    if (limit >= 0 && eventsSent >= limit) {
        eventLimitReached = true;
        closeWhenFlushed = true;
    }
    return true;
}

void Session::GenerateDirect(long now) {
    const double rate = server.options.rate;
    while (directLeft > 0 && Pending() < kOutputWindow) {
        // The + 1 makes the first event due at once. At 10 per second, 250 ms after the start
        // gives 2 + 1 = 3 events, those due at 0, 100 and 200 ms.
        if (rate > 0 && directSent >= static_cast<long>((now - directStart) * rate / 1000.0) + 1) {
            break;
        }
        if (!AppendEvent(kEventDirect)) {
            directLeft = 0;
            break;
        }
        --directLeft;
        ++directSent;
    }
}

// Runs the script's steps; each waits until the output before it has been written.
void Session::RunScript(long now) {
    // A step that returns early leaves step unchanged, so the next call tries the same one again.
    while (fd >= 0 && step < steps.size() && Pending() == 0) {
        const Step& s = steps[step];
        switch (s.kind) {
        case Step::Expect: {
            bool found = false;
            // Types ahead of the wanted one are thrown away: with 769 and 770 queued, "expect 770"
            // uses up both.
            while (!received.empty() && !found) {
                found = received.front() == s.value;
                received.pop_front();
            }
            if (!found) {
                return;
            }
            break;
        }
        case Step::Send:
            out += s.bytes;
            break;
        case Step::Fragment:
            fragment = static_cast<int>(s.value);
            break;
        case Step::Wait:
            // A negative value means the pause has not begun. It starts when the step is first
            // reached, not when the script was loaded.
            if (waitUntil < 0) {
                waitUntil = now + s.value;
            }
            if (now < waitUntil) {
                return;
            }
            waitUntil = -1;
            break;
        case Step::Close:
            CloseBySimulator();
            return;
        case Step::Restart:
            // Closes this connection too.
            server.Restart(now + s.value);
            return;
        case Step::Events:
            // Queues all N at once, without the output window; past the event limit the calls add
            // nothing.
            for (long i = 0; i < s.value; ++i) {
                AppendEvent(kEventDirect);
            }
            break;
        }
        ++step;
        Flush(now);
    }
}

void Session::Advance(long now) {
    if (fd < 0) {
        return;
    }
    if (scripted) {
        RunScript(now);
    }
    // Keep a fast stream going until the socket takes no more.
    do {
        GenerateDirect(now);
        Flush(now);
    } while (fd >= 0 && Pending() == 0 && directLeft > 0 && server.options.rate <= 0);
    if (fd >= 0) {
        // Runs even when nothing was written, since the peer may have read more in the meantime.
        delivery.Sample(fd, bytesSent, now);
    }
}

void Session::OnWritable(long now) {
    Flush(now);
}

void Session::Flush(long now) {
    const long limit = server.options.closeAfterBytes;
    while (fd >= 0 && Pending() > 0) {
        if (fragment > 0 && now < nextPieceAt) {
            return;
        }
        std::size_t n = Pending();
        if (fragment > 0 && n > static_cast<std::size_t>(fragment)) {
            n = static_cast<std::size_t>(fragment);
        }
        // Cuts the last piece to land on the limit: with limit 100 and 90 bytes sent, a piece of
        // 25 becomes 10.
        if (limit >= 0 && static_cast<long>(n) > limit - bytesSent) {
            n = static_cast<std::size_t>(limit - bytesSent);
        }
        if (n == 0) {
            break;
        }
        // MSG_NOSIGNAL turns a write to a closed connection into EPIPE instead of a signal that
        // would end the process.
        const ssize_t written = ::send(fd, out.data() + outPos, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                return;
            }
            NoteFailure(errno);
            End("peer");
            return;
        }
        outPos += static_cast<std::size_t>(written);
        bytesSent += written;
        delivery.Sample(fd, bytesSent, now);
        if (fragment > 0) {
            nextPieceAt = now + server.options.fragmentGap;
            // With a gap of 0 the loop goes on at once, still with one send per piece.
            if (server.options.fragmentGap > 0) {
                break;
            }
        }
    }
    // Written bytes are dropped when all are out or enough have piled up, which avoids moving the
    // buffer after each small write.
    if (outPos == out.size() || outPos > kOutputWindow) {
        out.erase(0, outPos);
        outPos = 0;
    }
    // The byte limit closes even with output still waiting, and a limit of 0 closes at the first
    // flush. The event limit waits until everything queued is written.
    if (fd >= 0 && ((limit >= 0 && bytesSent >= limit) || (closeWhenFlushed && Pending() == 0))) {
        CloseBySimulator();
    }
}

short Session::PollEvents(long now) const {
    short events = POLLIN;
    // Between two pieces POLLOUT is left out, or a writable socket would wake the loop constantly;
    // NextWake supplies the time instead.
    if (Pending() > 0 && (fragment == 0 || now >= nextPieceAt)) {
        events |= POLLOUT;
    }
    return events;
}

// Returns the earliest time at which something falls due, or -1 when only socket events matter.
long Session::NextWake(long now) const {
    long wake = -1;
    const auto consider = [&wake](long t) {
        if (wake < 0 || t < wake) {
            wake = t;
        }
    };
    if (Pending() > 0 && fragment > 0 && nextPieceAt > now) {
        consider(nextPieceAt);
    }
    if (waitUntil >= 0) {
        consider(waitUntil);
    } else if (scripted && step < steps.size() && Pending() == 0 &&
               steps[step].kind == Step::Wait) {
        // The output drained after the last RunScript, so the pause has not started; waking now
        // lets it begin.
        consider(now);
    }
    const double rate = server.options.rate;
    if (directLeft > 0 && rate > 0) {
        // The time of the next event: at 10 per second with 3 sent, 300 ms after the start.
        consider(directStart + static_cast<long>(directSent * 1000.0 / rate));
    }
    return wake;
}

} // namespace sim
