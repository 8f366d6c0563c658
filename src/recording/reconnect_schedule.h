// CReconnectSchedule: the growing pause between attempts to reach the database again,
// 1, 2, 5 and then every 10 seconds, counted in ticks of the 100 ms recording timer. The
// pause stops growing at 10 s: a database that is back is found again within that.
#pragma once

namespace recording {

class CReconnectSchedule {
public:
    static constexpr int kTicksPerSecond = 10;

    // The first attempt follows after the shortest pause.
    void Reset();
    // One tick; true when an attempt is due now (the next pause then begins).
    bool Tick();
    // Ticks left until the next attempt.
    int TicksLeft() const { return ticksLeft; }
    // Pause (in ticks) that the attempt due next has waited for.
    int CurrentPause() const;

private:
    int step = 0;
    int ticksLeft = 0;
};

} // namespace recording
