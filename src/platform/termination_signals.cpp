#include "platform/termination_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

int signalPipe[2] = {-1, -1};
bool terminationRequested = false;

void HandleSignalByte() {
    char byte = 0;
    // Without waiting: a notifier whose readiness was seen before PollTerminationSignal
    // took the byte finds none left.
    if (::recv(signalPipe[0], &byte, 1, MSG_DONTWAIT) == 1 || terminationRequested) {
        terminationRequested = true;
        RefuseFurtherModalLoops();
    }
}

// Only async-signal-safe work here: one byte into the pipe.
void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

void InstallTerminationSignals() {
    if (signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe)) {
        return;
    }
    auto* notifier =
        new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] { HandleSignalByte(); });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: a second signal of the kind finds the default action and ends the
    // program even when its shutdown hangs.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(sig, &action, nullptr);
    }
}

bool TerminationRequested() {
    return terminationRequested;
}

bool PollTerminationSignal() {
    if (!terminationRequested && signalPipe[0] >= 0) {
        pollfd pending{signalPipe[0], POLLIN, 0};
        if (::poll(&pending, 1, 0) == 1 && (pending.revents & POLLIN)) {
            HandleSignalByte();
        }
    }
    return terminationRequested;
}

void RefuseFurtherModalLoops() {
    // Ends every running event loop; until the next QCoreApplication::exec(), every
    // event loop that starts returns at once.
    QCoreApplication::exit(0);
}

} // namespace platform
