/*
 * A SIGHUP travels as a byte through a socket pair from the handler to a socket notifier, which
 * runs the reload callback in the event loop, where ordinary code may run.
 */
#include "recorder/reload_signal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace recorder {

namespace {

int reloadPipe[2] = {-1, -1};

// Only async-signal-safe work here.
void OnHangup(int) {
    const char byte = 1;
    // The pair is non-blocking, so when it is full this byte is dropped; the bytes already waiting
    // still wake the loop.
    [[maybe_unused]] const ssize_t written = ::write(reloadPipe[1], &byte, 1);
}

} // namespace

void InstallReloadSignal(std::function<void()> reload) {
    if (reloadPipe[0] >= 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, reloadPipe)) {
        return;
    }
    auto* notifier =
        new QSocketNotifier(reloadPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [reload = std::move(reload)] {
        // Signals that came together make one reload.
        char bytes[64];
        while (::recv(reloadPipe[0], bytes, sizeof bytes, MSG_DONTWAIT) > 0) {
        }
        reload();
    });
    struct sigaction action {};
    action.sa_handler = OnHangup;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &action, nullptr);
}

} // namespace recorder
