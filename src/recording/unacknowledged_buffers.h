// CUnacknowledgedBuffers: per server, the buffered events that are held (in the event
// journal, or stored) but whose buffer the server has not yet had acknowledged. A server
// keeps a buffer until its 770 and sends it again at the next fetch; when a program was
// killed, stopped or lost the connection between holding the events and that 770, the
// buffer sent again begins with exactly the events noted here. Those are acknowledged
// without being held a second time; what follows them is held as usual. A buffer that
// begins otherwise (the server deleted its buffer, or holds other events) is held whole.
//
// The notes are the journal's own lines: the hold of a buffered event writes it as a "B"
// line, which is its event and its note in one write, so no kill can leave one without
// the other. The journal hands its note lines back at the start (CJournalNotes) and asks
// for the open notes when it begins a new segment. A hold that fails notes nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/event_row.h"
#include "event/tag_event.h"
#include "recording/event_journal.h"

namespace recording {

class CUnacknowledgedBuffers : public CJournalNotes {
public:
    // Holds one buffered event (into the journal as its server's buffered event, which
    // notes it); 1 = held, 0 = not held (then it is not noted either).
    using Hold = std::function<int(const TagEvent& event)>;
    // Records that the notes of host:port are void (the journal's "A" line).
    using ForgetWriter = std::function<void(const std::string& host, int port)>;

    CUnacknowledgedBuffers() = default;
    CUnacknowledgedBuffers(const CUnacknowledgedBuffers&) = delete;
    CUnacknowledgedBuffers& operator=(const CUnacknowledgedBuffers&) = delete;

    void SetForget(ForgetWriter forget) { forgetWriter = std::move(forget); }
    // Forgets every note (before the journal is read again).
    void Clear();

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

    // CJournalNotes: the journal's lines at the start, the open notes for a new segment.
    void BeginSegment(bool complete) override;
    void Replay(const JournalEntry& entry) override;
    void AppendOpenNotes(std::string& lines) const override;

private:
    struct Server {
        std::string host;
        int port = 0;
        std::vector<EventRow> noted;
        std::vector<TagEvent> heldBack; // matched in this fetch, not held again
        unsigned fetch = 0;
        bool started = false;  // a fetch of this run has been seen
        bool matching = false; // this fetch still follows the notes
    };

    static std::string Key(const std::string& host, int port);
    Server& ServerOf(const std::string& host, int port);
    Server& Begin(const std::string& host, int port, unsigned fetch);
    // The fetch differs from the notes: they are forgotten and the held back events held.
    int Diverge(Server& server, const Hold& hold);
    int HoldAndNote(Server& server, const TagEvent& event, const Hold& hold);
    void Forget(Server& server);

    std::unordered_map<std::string, Server> servers;
    ForgetWriter forgetWriter;
};

} // namespace recording
