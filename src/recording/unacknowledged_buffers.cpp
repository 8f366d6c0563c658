#include "recording/unacknowledged_buffers.h"

#include <QString>

#include <cstring>

namespace recording {

namespace {

bool SameEvent(const EventRow& noted, const EventRow& event) {
    return std::strcmp(noted.tagId, event.tagId) == 0 &&
           std::strcmp(noted.recorded, event.recorded) == 0 && noted.direction == event.direction &&
           noted.filterSet == event.filterSet;
}

} // namespace

std::string CUnacknowledgedBuffers::Key(const std::string& host, int port) {
    return QString::fromStdString(host).toLower().toStdString() + '\n' + std::to_string(port);
}

void CUnacknowledgedBuffers::Clear() {
    servers.clear();
}

CUnacknowledgedBuffers::Server& CUnacknowledgedBuffers::ServerOf(const std::string& host,
                                                                 int port) {
    Server& server = servers[Key(host, port)];
    if (server.host.empty()) {
        server.host = host;
        server.port = port;
    }
    return server;
}

CUnacknowledgedBuffers::Server& CUnacknowledgedBuffers::Begin(const std::string& host, int port,
                                                              unsigned fetch) {
    Server& server = ServerOf(host, port);
    if (!server.started || server.fetch != fetch) {
        server.started = true;
        server.fetch = fetch;
        server.heldBack.clear();
        server.matching = !server.noted.empty();
    }
    return server;
}

int CUnacknowledgedBuffers::Deliver(const std::string& host, int port, unsigned fetch,
                                    const TagEvent& event, const Hold& hold) {
    Server& server = Begin(host, port, fetch);
    if (server.matching) {
        const std::size_t next = server.heldBack.size();
        if (next < server.noted.size() && SameEvent(server.noted[next], MakeEventRow(-1, event))) {
            server.heldBack.push_back(event);
            if (server.heldBack.size() == server.noted.size()) {
                // The whole buffer of before: from here on the events are new.
                server.matching = false;
                server.heldBack.clear();
            }
            return 1;
        }
        const int before = Diverge(server, hold);
        return HoldAndNote(server, event, hold) & before;
    }
    return HoldAndNote(server, event, hold);
}

void CUnacknowledgedBuffers::EndOfFetch(const std::string& host, int port, unsigned fetch,
                                        const Hold& hold) {
    Server& server = Begin(host, port, fetch);
    if (server.matching) {
        Diverge(server, hold);
    }
}

int CUnacknowledgedBuffers::Diverge(Server& server, const Hold& hold) {
    std::vector<TagEvent> heldBack;
    heldBack.swap(server.heldBack);
    server.matching = false;
    Forget(server);
    int held = 1;
    for (const TagEvent& event : heldBack) {
        held &= HoldAndNote(server, event, hold);
    }
    return held;
}

int CUnacknowledgedBuffers::HoldAndNote(Server& server, const TagEvent& event, const Hold& hold) {
    // The hold writes the note with the event; only a held event is noted here.
    const int held = hold(event);
    if (held) {
        server.noted.push_back(MakeEventRow(-1, event));
    }
    return held;
}

void CUnacknowledgedBuffers::Acknowledged(const std::string& host, int port) {
    const auto it = servers.find(Key(host, port));
    if (it == servers.end()) {
        return;
    }
    Forget(it->second);
    it->second.heldBack.clear();
    it->second.matching = false;
}

void CUnacknowledgedBuffers::Forget(Server& server) {
    if (server.noted.empty()) {
        return;
    }
    server.noted.clear();
    if (forgetWriter) {
        forgetWriter(server.host, server.port);
    }
}

std::size_t CUnacknowledgedBuffers::Noted(const std::string& host, int port) const {
    const auto it = servers.find(Key(host, port));
    return it == servers.end() ? 0 : it->second.noted.size();
}

void CUnacknowledgedBuffers::BeginSegment(bool complete) {
    // A complete segment begins with every note still open.
    if (complete) {
        servers.clear();
    }
}

void CUnacknowledgedBuffers::Replay(const JournalEntry& entry) {
    Server& server = ServerOf(entry.host, entry.port);
    if (entry.kind == JournalLineKind::Acknowledged) {
        server.noted.clear();
    } else if (entry.kind == JournalLineKind::Buffered || entry.kind == JournalLineKind::Note) {
        server.noted.push_back(entry.row);
    }
}

void CUnacknowledgedBuffers::AppendOpenNotes(std::string& lines) const {
    for (const auto& [key, server] : servers) {
        for (const EventRow& row : server.noted) {
            AppendJournalLine(JournalLineKind::Note, server.host, server.port, 1, {}, row, lines);
        }
    }
}

} // namespace recording
