// Laying the screen out again after a change of video mode.
#include "panels/relayout.h"

#include "panels/panel.h"
#include "terminal/screen.h"
#include "ui/clock.h"
#include "ui/window.h"

void relayout_screen(bool afterResize) {
    // After a resize the screen beneath the panels is already gone, so the panels are told to put
    // back no cells.
    take_panels_down(!afterResize);
    if (!afterResize) set_video_mode(rows);
    int r, c;
    term_size(r, c);
    term_fill(0, 0, make_cell(' ', 0x07), 0);
    for (int row = 0; row < r; row++)
        term_fill(row, 0, make_cell(' ', 0x07), c);
    query_video_mode();
    put_panels_back(true);
}

namespace {
int rememberedRows = 0;
} // namespace

// The first call stores the current line count and switches between 50 and 25 lines; the next call
// restores it. For example, 25 lines becomes 50 (25 stored), and the next call gives 25 again
// (store cleared).
void toggle_ega_lines() {
    if (rememberedRows != 0) {
        rows = int16_t(rememberedRows);
        rememberedRows = 0;
    } else {
        rememberedRows = rows;
        rows = rows == 50 ? 25 : 50;
    }
    relayout_screen();
}
