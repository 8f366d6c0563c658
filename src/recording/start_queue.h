// CStartQueue: starts the recorders of a run a slice at a time, so that the start of many
// thousand servers (a socket, its options and a connect each) never holds the event loop
// for long: the first slice at once, one more per tick. A recorder waiting for its slice
// shows "Verbindungsaufbau...".
#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

#include "platform/messages.h"

class CDeviceRecorder;

namespace recording {

class CStartQueue {
public:
    // How long one slice may start recorders.
    static constexpr auto kSlice = std::chrono::milliseconds(40);

    // Queues every recorder of list (newest first, the order of recorderList) that is not
    // held back, to be started with window.
    void Begin(CDeviceRecorder* list, platform::CMsgTarget* window);
    // Starts queued recorders until slice has passed; true while some still wait.
    bool RunSlice(std::chrono::steady_clock::duration slice = kSlice);
    // Forgets the queue (the recorders are about to be destroyed).
    void Clear();
    bool Pending() const { return next < queued.size(); }
    std::size_t Waiting() const { return queued.size() - next; }

private:
    std::vector<CDeviceRecorder*> queued;
    std::size_t next = 0;
    platform::CMsgTarget* window = nullptr;
};

} // namespace recording
