// Scrolling a list while the left mouse button is held beside it.
#pragma once
#include <functional>

// Calls step (which moves the list and redraws it; false when it could not
// move) until the left button is let go or the pointer leaves the place
// inZone accepts (an absolute 0-based screen row and column).
void hold_scroll(const std::function<bool()>& step,
                 const std::function<bool(int row, int column)>& inZone);
