// The hourglass over a long operation, and the cursor before it put back afterwards.
#pragma once

#include "windows.h"

class WaitCursor {
public:
    WaitCursor() : previous_(SetCursor(LoadCursor(HINSTANCE(), IDC_WAIT))) {}
    ~WaitCursor() { Restore(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    // Puts the previous cursor back now rather than at the end of the scope.
    void Restore() {
        if (up_) SetCursor(previous_);
        up_ = false;
    }
    // Leaves the hourglass up: the program is closing and nothing follows.
    void Keep() { up_ = false; }

private:
    HCURSOR previous_;
    bool up_ = true;
};
