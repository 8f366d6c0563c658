// Drives modal dialogs the way a user meets them: an action runs on the dialog of the
// wanted type as soon as it is the active modal window (from inside its own event loop).
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace dbguitest {

// Calls action(dialog) once a modal dialog of type Dialog is open; gives up after
// timeoutMs (the test then fails on the missing effect of the action).
template <typename Dialog>
void WhenModal(std::function<void(Dialog*)> action, int timeoutMs = 5000) {
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [action, clock, poll, timeoutMs] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            const auto run = action;
            *poll = nullptr; // ends the cycle; no capture is used after this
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
    QTimer::singleShot(0, [poll] {
        if (*poll) {
            (*poll)();
        }
    });
}

} // namespace dbguitest
