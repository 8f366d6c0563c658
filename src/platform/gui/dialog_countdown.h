// The countdown of a dialog that closes itself when nobody answers: a one-second timer
// of the dialog, a label that shows "(10)" at the first tick down to "(0)" at the
// eleventh, which posts the closing command (IDOK or IDCANCEL) to the dialog.
#pragma once

#include <cstdint>

#include "platform/messages.h"

class QLabel;

class CDialogCountdown {
public:
    static constexpr std::uintptr_t kTimerId = 5555;
    static constexpr unsigned kTimerPeriodMs = 1000;
    static constexpr int kSeconds = 10;

    // dialog owns the timer and gets closeCommand.
    CDialogCountdown(platform::CMsgTarget& dialog, unsigned closeCommand);

    // Starts the timer with label emptied and the count at kSeconds; label shows the count.
    void Start(QLabel* label);
    // Counts the dialog's timer tick of id; true when it was the countdown's.
    bool OnTimer(std::uintptr_t id);
    // Stops the countdown for good (the label keeps what it shows).
    void Stop();

    // The number the next tick shows.
    int Remaining() const { return remaining; }
    // kTimerId while the countdown runs, else 0.
    std::uintptr_t TimerId() const { return timerId; }

private:
    platform::CMsgTarget& dialog;
    QLabel* label = nullptr;
    unsigned closeCommand;
    int remaining = kSeconds;
    std::uintptr_t timerId = 0;
};
