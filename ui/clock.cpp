// Clock window and screen saver, both driven from the input reader's poll loop.
#include "ui/clock.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "config/settings.h"
#include "platform/term.h"
#include "terminal/input.h"
#include "terminal/screen.h"
#include "ui/window.h"

namespace {
// Owned here: allocated by open_clock, deleted by close_clock, and null while the clock is closed.
Window* clockWindow = nullptr;
} // namespace

// The separator blinks, ':' on even seconds and a space on odd ones. In 12-hour mode hour 0 shows
// as 12 with 'a' and 13 as 1 with 'p', so 13:05:07 gives " 1 05p".
void format_clock(const struct tm& t, int timemode, char out[16]) {
    char sep = t.tm_sec % 2 == 0 ? ':' : ' ';
    if (timemode == 24) {
        snprintf(out, 16, "%2d%c%02d", t.tm_hour % 100, sep, t.tm_min % 100);
        return;
    }
    int h = t.tm_hour % 12;
    if (h == 0) h = 12;
    snprintf(out, 16, "%2d%c%02d%c", h, sep, t.tm_min % 100, t.tm_hour < 12 ? 'a' : 'p');
}

namespace {
// A counter, so nested holds need the same number of releases before the clock can show again.
int clockHeld = 0; // tools holding the clock off the screen
} // namespace

void hold_clock(bool held) {
    clockHeld += held ? 1 : -1;
}

bool clock_is_open() {
    return clockWindow != nullptr;
}

// The 24-hour text takes 5 cells (columns-4 to columns) and the 12-hour text 6 cells. The screen
// state is saved around the constructor because it selects its own rectangle and attribute. If
// allocation fails, clockWindow stays null and draw_clock does nothing.
void open_clock() {
    if (!settings.clock || clockHeld > 0) return;
    if (clockWindow) return;
    ScreenState saved;
    save_screen_state(saved);
    int left = settings.timemode == 24 ? columns - 4 : columns - 5;
    clockWindow = new (std::nothrow) Window(left, 1, columns, 1, -1, -1);
    restore_screen_state(saved);
    draw_clock();
}

void close_clock() {
    if (!clockWindow) return;
    ScreenState saved;
    save_screen_state(saved);
    delete clockWindow;
    clockWindow = nullptr;
    restore_screen_state(saved);
}

// Saves and restores the screen state around its output, so the caller's output window and
// attribute are left unchanged.
void draw_clock() {
    if (!settings.clock || clockHeld > 0 || !clockWindow) return;
    time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    char text[16];
    format_clock(t, settings.timemode, text);
    ScreenState saved;
    save_screen_state(saved);
    clockWindow->select();
    set_attribute(settings.colours[COLOUR_CLOCK]);
    put_text(1, 1, text);
    restore_screen_state(saved);
}

// Shows up to 50 dots. After that, each step erases the oldest dot and puts it somewhere new,
// cycling oldest from 0 to 49. Any key or mouse event ends it, as does a terminate request, which
// first calls terminate_hook.
void run_saver() {
    ScreenState saved;
    save_screen_state(saved);
    srand(unsigned(time(nullptr)));
    set_cursor_size(0);
    {
        uint8_t col = settings.colours[COLOUR_SCREEN_SAVER];
        // This full-screen window puts back the cells it covered when it leaves this block.
        Window w(1, 1, columns, rows, col, -1);
        int dotCol[50], dotRow[50];
        int shown = 0, oldest = 0;
        for (;;) {
            if (shown < 50) {
                dotCol[shown] = rand() % columns;
                dotRow[shown] = rand() % rows;
                put_text(dotCol[shown] + 1, dotRow[shown] + 1, ".");
                shown++;
            } else {
                put_text(dotCol[oldest] + 1, dotRow[oldest] + 1, " ");
                dotCol[oldest] = rand() % columns;
                dotRow[oldest] = rand() % rows;
                put_text(dotCol[oldest] + 1, dotRow[oldest] + 1, ".");
                oldest = (oldest + 1) % 50;
            }
            term_wait_input(200);
            KeyPacket k;
            MousePacket m;
            bool key = term_read_key(k);
            bool mouse = term_read_mouse(m);
            if (key || mouse) break;
            if (term_take_terminate()) {
                if (terminate_hook) terminate_hook();
                break;
            }
        }
        restore_screen_state(saved);
    }
    restore_screen_state(saved);
}
