// The clock in the top right corner and the screen saver.
#pragma once
#include <ctime>

// The clock text for a time: "%2d%c%02d" (24) or "%2d%c%02d%c" (12).
void format_clock(const struct tm& t, int timemode, char out[16]);
// True while the clock window is open.
bool clock_is_open();

void open_clock();
void close_clock();
void draw_clock();
// A full-screen tool (viewer, editor) keeps the clock off the screen while it
// runs, without touching the "clock" setting a Save Setup would store.
void hold_clock(bool held);
// Screen saver until input arrives.
void run_saver();
