// Drives modal dialogs the way a user meets them: an action runs on the dialog of the
// wanted type as soon as it is the active modal window (from inside its own event loop).
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace dbguitest {

using Poll = std::function<void()>;

inline std::vector<std::weak_ptr<Poll>>& Watches() {
    static std::vector<std::weak_ptr<Poll>> watches;
    return watches;
}

// Ends every watch that has not fired; each test calls it at its end, so that no watch
// acts on a later test's dialog.
inline void StopAllWatches() {
    for (const auto& watch : Watches()) {
        if (auto poll = watch.lock()) {
            *poll = nullptr;
        }
    }
    Watches().clear();
}

// Calls action(dialog) once a modal dialog of type Dialog is open; gives up after
// timeoutMs (the test then fails on the missing effect of the action).
template <typename Dialog>
void WhenModal(std::function<void(Dialog*)> action, int timeoutMs = 5000) {
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto poll = std::make_shared<Poll>();
    // The poll holds itself until it fires, times out or is stopped.
    *poll = [action, clock, poll, timeoutMs] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            const auto run = action;
            *poll = nullptr; // destroys this closure; no capture is used after this
            run(dialog);
            return;
        }
        if (clock->elapsed() >= timeoutMs) {
            *poll = nullptr;
            return;
        }
        QTimer::singleShot(1, [weak = std::weak_ptr(poll)] {
            if (auto next = weak.lock(); next && *next) {
                (*next)();
            }
        });
    };
    Watches().push_back(poll);
    QTimer::singleShot(0, [weak = std::weak_ptr(poll)] {
        if (auto next = weak.lock(); next && *next) {
            (*next)();
        }
    });
}

} // namespace dbguitest
