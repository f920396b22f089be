// Esc polling for long loops that call it very often: the keyboard is looked
// at once every 20 ms at most.
#pragma once
#include <chrono>

#include "terminal/input.h"

struct EscapePoll {
    std::chrono::steady_clock::time_point last;

    // True when Esc was pressed since the keyboard was last looked at.
    bool pressed() {
        auto now = std::chrono::steady_clock::now();
        if (now - last < std::chrono::milliseconds(20)) return false;
        last = now;
        return escape_pressed();
    }
};
