// Waiting in tests and benchmarks: turns the event loop (posted messages, timers, sockets)
// until a condition holds, with a time limit, or for a while. Header only, so that
// benchmarks can use it too.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <functional>

namespace eventloop {

// Processes events until done() holds (true) or timeoutMs has passed (false).
inline bool SpinUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Processes events for about ms milliseconds.
inline void SpinFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

} // namespace eventloop
