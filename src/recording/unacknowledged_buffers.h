// CUnacknowledgedBuffers: per server, the buffered events that are held (stored, or in the
// event journal) but whose buffer the server has not yet had acknowledged. A server keeps
// a buffer until its 770 and sends it again at the next fetch; when a program was killed,
// stopped or lost the connection between storing the events and that 770, the buffer
// sent again begins with exactly the events noted here. Those are acknowledged without
// being stored a second time; what follows them is stored as usual. A buffer that begins
// otherwise (the server deleted its buffer, or holds other events) is stored whole.
//
// The notes live in a file beside the journal, one line per held event, written (one
// write, no flush: a killed program keeps it; a power loss can only double, never drop)
// right after the event is held (before any dialog the hold shows), and a line that forgets
// a server's notes once the server has answered the 770. The one window left: a kill
// between an event's hold and the write of its note doubles that event.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "event/tag_event.h"

namespace recording {

class CUnacknowledgedBuffers {
public:
    // Holds one event (stores it or puts it into the journal); 1 = held, 0 = lost. A hold
    // that shows a dialog after the event is held calls noteNow first, so that the note
    // does not wait for the dialog.
    using Hold = std::function<int(const TagEvent& event, const std::function<void()>& noteNow)>;

    CUnacknowledgedBuffers() = default;
    ~CUnacknowledgedBuffers();
    CUnacknowledgedBuffers(const CUnacknowledgedBuffers&) = delete;
    CUnacknowledgedBuffers& operator=(const CUnacknowledgedBuffers&) = delete;

    // Opens (or creates) the notes at path and reads what they hold; a torn last line is
    // cut off, a file that is no such notes is set aside. False when it cannot be used:
    // then nothing is noted and every event is stored.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return fd >= 0; }

    // A buffered event of server host:port arriving in fetch number fetch of its
    // connection: held by hold unless it is the next one of the server's notes. Events
    // held back while they matched are held first when the buffer turns out to differ.
    int Deliver(const std::string& host, int port, unsigned fetch, const TagEvent& event,
                const Hold& hold);
    // The fetch ended (769 without event): a buffer shorter than the notes differs, and
    // the events held back are held now, before the 770.
    void EndOfFetch(const std::string& host, int port, unsigned fetch, const Hold& hold);
    // The server answered the 770: its buffer is gone, and so are its notes.
    void Acknowledged(const std::string& host, int port);

    // Events noted for host:port.
    std::size_t Noted(const std::string& host, int port) const;

private:
    struct Server {
        std::vector<TagEvent> noted;
        std::vector<TagEvent> heldBack; // matched in this fetch, not stored again
        unsigned fetch = 0;
        bool started = false;  // a fetch of this run has been seen
        bool matching = false; // this fetch still follows the notes
    };

    static std::string Key(const std::string& host, int port);
    Server& Begin(const std::string& key, unsigned fetch);
    // The fetch differs from the notes: they are forgotten and the held back events held.
    int Diverge(const std::string& key, Server& server, const Hold& hold);
    int HoldAndNote(const std::string& key, Server& server, const TagEvent& event,
                    const Hold& hold);
    void Note(const std::string& key, Server& server, const TagEvent& event);
    void Forget(const std::string& key, Server& server);
    bool ReadAll(std::uint64_t size);
    void ApplyLine(const std::string& line);
    void WriteLine(const std::string& line);
    void CompactIfLarge();
    bool WriteFresh();

    int fd = -1;
    std::string path;
    std::uint64_t fileSize = 0;
    std::size_t notedTotal = 0;
    std::unordered_map<std::string, Server> servers;
};

} // namespace recording
