// The state of the caps, num and scroll lock keys, for the indicators of the status bar.
#pragma once

struct LockKeyState {
    bool capsLock = false;
    bool numLock = false;
    bool scrollLock = false;
};

// Asks the X server (XKB indicators) when the program runs on X11; elsewhere every lock
// reads as off. libX11 is loaded at run time, so nothing is linked for it.
LockKeyState QueryLockKeys();
