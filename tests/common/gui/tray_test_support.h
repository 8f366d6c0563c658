// Helpers of the tray tests: an owner window that records its messages, and a watcher
// that answers the tray menu once it has popped up.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <string>
#include <utility>
#include <vector>

#include "platform/messages.h"

struct ReceivedMessage {
    unsigned message;
    platform::WPARAM wParam;
    platform::LPARAM lParam;
    bool operator==(const ReceivedMessage&) const = default;
};

class RecordingOwner : public platform::CMsgTarget {
public:
    platform::LRESULT WindowProc(unsigned message, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override {
        received.push_back({message, wParam, lParam});
        return 0;
    }
    std::vector<ReceivedMessage> received;
};

// What the popup looked like while it was open.
struct SeenMenu {
    int popups = 0;
    std::vector<std::string> items; // "-" for a separator
    std::vector<std::string> checked;
    std::vector<std::string> disabled;
    bool firstBold = false;
    bool firstIsDefault = false;
    QPoint pos;
};

// Polls for the active popup while an event loop runs; on the first one it records the
// menu and picks the item with the text `choose` (Return), or closes it (Escape) when
// `choose` is empty or not there. Lives as long as the test, so it never outlasts it.
class MenuWatcher {
public:
    explicit MenuWatcher(std::string choose) : choose_(std::move(choose)) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }
    const SeenMenu& Seen() const { return seen_; }

private:
    void Poll() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) {
            answered_ = nullptr;
            return;
        }
        if (menu == answered_) {
            menu->close(); // the key did not close it: do not hang the test
            return;
        }
        answered_ = menu;
        ++seen_.popups;
        QAction* target = nullptr;
        for (QAction* action : menu->actions()) {
            seen_.items.push_back(action->isSeparator() ? "-" : action->text().toStdString());
            if (action->isChecked()) {
                seen_.checked.push_back(action->text().toStdString());
            }
            if (!action->isSeparator() && !action->isEnabled()) {
                seen_.disabled.push_back(action->text().toStdString());
            }
            if (!action->isSeparator() && action->text().toStdString() == choose_) {
                target = action;
            }
        }
        if (!menu->actions().isEmpty()) {
            seen_.firstBold = menu->actions().front()->font().bold();
            seen_.firstIsDefault = menu->defaultAction() == menu->actions().front();
        }
        seen_.pos = menu->pos();
        if (target) {
            menu->setActiveAction(target);
        }
        QKeyEvent key(QEvent::KeyPress, target ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &key);
    }

    std::string choose_;
    SeenMenu seen_;
    QMenu* answered_ = nullptr;
    QTimer timer_;
};
