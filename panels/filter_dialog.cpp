// The filter dialog of a side.
#include <cstring>

#include "config/settings.h"
#include "panels/filter_dialog.h"
#include "panels/sort.h"
#include "terminal/screen.h"
#include "ui/input_line.h"
#include "ui/window.h"

void filter_dialog(int side) {
    char text[256];
    // The filter of the panel on that side now (panels swap with Ctrl-U).
    snprintf(text, sizeof text, "%s", filter_text(panels[side]).c_str());
    {
        uint8_t col = settings.colours[COLOUR_MESSAGES];
        Window w(-1, 5, 80, 8, col, col);
        char title[40];
        snprintf(title, sizeof title, "Filter for %s panel", side == 0 ? "left" : "right");
        put_text(2, 1, title);
        edit_line(w, text, 2, 2, 76, 199, 0);
    }
    set_filter(panels[side], text);
    set_setting_string(side == 0 ? settings.leftfilter : settings.rightfilter, text);
}
