// The clock in the top right corner and the screen saver.
#pragma once
#include <ctime>

// The clock text for a time: "%2d%c%02d" (24) or "%2d%c%02d%c" (12).
void format_clock(const struct tm& t, int timemode, char out[16]);
// True while the clock window is open.
bool clock_is_open();
