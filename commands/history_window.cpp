// The " History " window of Alt-F8: run a remembered command again or copy
// it to the command line.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "commands/history.h"
#include "commands/run.h"
#include "config/settings.h"
#include "help/help.h"
#include "panels/panel.h"
#include "terminal/input.h"
#include "terminal/screen.h"
#include "ui/window.h"

namespace {

// The entry on row k is first + k; the highlighted entry is first + row.
struct HistoryList {
    int width = 0;  // characters of a row
    int height = 0; // rows shown
    int first = 0;  // entry on the first row
    int row = 0;    // current row, 0-based
};

void draw_row(const HistoryList& list, int k, uint8_t colour) {
    const char* text = history_entry(list.first + k);
    std::string shown = text ? text : "";
    int n = list.width - 2 > 0 ? list.width - 2 : 0;
    shown.resize(size_t(n), ' ');
    set_attribute(colour);
    put_text(2, k + 1, shown.c_str());
}

void draw_rows(const HistoryList& list) {
    for (int k = 0; k < list.height && list.first + k < history_count(); k++)
        draw_row(list, k, settings.colours[COLOUR_MENU]);
}

} // namespace

int history_window(Panel* ps, char* line, int& cursor, int& active) {
    int count = history_count();
    if (count == 0) return 0;
    HistoryList list;
    // The width is at least 8, or else the longest entry, made even and given 2 more, then held to
    // the screen: a longest entry of 13 gives 16.
    int w = 8;
    for (int i = 0; i < count; i++)
        w = std::max(w, int(strlen(history_entry(i))));
    w = w + w % 2 + 2;
    if (w > columns - 4) w = columns - 4;
    // The list has at most rows - 6 rows and at least 1; it opens at its end, with the newest
    // entry highlighted.
    int h = count < rows - 6 ? count : rows - 6;
    if (h < 1) h = 1;
    list.width = w;
    list.height = h;
    list.first = count - h;
    list.row = h - 1;
    uint8_t menu = settings.colours[COLOUR_MENU];
    int chosen = 0; // 13 run, KEY_ALT_ENTER run in a session
    {
        Window win(-1, rows / 2 - h / 2, w + 2, rows / 2 + (h + 1) / 2 + 1, menu, menu);
        win.select();
        put_text(CENTRED, 1, " History ");
        // A full repaint happens only after a jump; a one-row scroll moves the screen lines, and
        // the highlight then paints the one new row.
        bool redraw = true;
        for (;;) {
            win.select_inset(1, 1, 1, 1);
            if (redraw) draw_rows(list);
            redraw = false;
            draw_row(list, list.row, settings.colours[COLOUR_MENU_HIGHLIGHT]);
            InputEvent ev;
            KeyCode k;
            // Only 13, 27, 10, mouse events and codes from 1000 up end the wait; other keys are
            // ignored.
            do
                k = read_key(&ev);
            while (k != 13 && k != 27 && k != 10 && k != KEY_MOUSE && k < 1000);
            win.select_inset(1, 1, 1, 1);
            draw_row(list, list.row, menu);
            if (k == KEY_MOUSE) {
                int kind = ev.kind;
                int v = win.mouse_on_buttons(ev);
                // A -1 from mouse_on_buttons closes the window as Esc does; a right release runs
                // the highlighted entry.
                if (v == -1)
                    k = 27;
                else if (kind == MOUSE_RIGHT_RELEASE)
                    k = 13;
                else if ((kind == MOUSE_LEFT_PRESS || kind == MOUSE_LEFT_DRAG ||
                          kind == MOUSE_RIGHT_PRESS || kind == MOUSE_RIGHT_DRAG ||
                          kind == MOUSE_DOUBLE_CLICK) &&
                         ev.column >= 1 && ev.column <= w && ev.row >= 1 && ev.row <= h &&
                         list.first + ev.row - 1 < count) {
                    // Presses and drags move the highlight only onto a row that holds an entry; a
                    // double click also runs it.
                    list.row = ev.row - 1;
                    if (kind == MOUSE_DOUBLE_CLICK) k = 13;
                }
            }
            switch (k) {
            case KEY_UP:
                if (list.row > 0)
                    list.row--;
                else if (list.first > 0) {
                    // At the top row the list scrolls by one: a blank line opens at the top, and
                    // the highlight draw fills it with the new first entry.
                    list.first--;
                    move_cursor(1, 1);
                    insert_line();
                }
                break;
            case KEY_DOWN:
                if (list.first + list.row + 1 >= count) break;
                if (list.row < h - 1)
                    list.row++;
                else {
                    list.first++;
                    move_cursor(1, 1);
                    scroll_up_lines(1);
                }
                break;
            case KEY_PGUP:
                if (list.first > 0) {
                    list.first = std::max(0, list.first - h);
                    redraw = true;
                } else {
                    // On the first page, PgUp only moves the highlight to the top row.
                    list.row = 0;
                }
                break;
            case KEY_PGDN:
                if (list.first + h >= count)
                    list.row = h - 1;
                else {
                    // Clamped so the last page stays full: with 30 entries and 10 rows, first goes
                    // from 15 to 20, not to 25.
                    list.first = std::min(list.first + h, count - h);
                    redraw = true;
                }
                break;
            case KEY_HOME:
                list.first = list.row = 0;
                redraw = true;
                break;
            case KEY_END:
                list.first = count - h;
                list.row = h - 1;
                redraw = true;
                break;
            case KEY_F1:
                show_help(5);
                break;
            case 10: {
                // Key 10 copies the entry to the command line, cut to COMMAND_LINE_MAX, and
                // nothing runs; it returns 1 where a run returns 2.
                const char* text = history_entry(list.first + list.row);
                size_t n = std::min(strlen(text), size_t(COMMAND_LINE_MAX));
                memcpy(line, text, n);
                line[n] = 0;
                cursor = int(n);
                return 1;
            }
            case 27:
                return 0;
            case 13:
            case KEY_ALT_ENTER:
                // KEY_ALT_ENTER later tells enter_command to start a new session, which puts the
                // background setting before the command.
                chosen = k;
                break;
            default:
                break;
            }
            // Leaving the block ends the Window before the command runs.
            if (chosen) break;
        }
    }
    // A copy: running it adds to the history, which may drop the entry.
    const char* text = history_entry(list.first + list.row);
    std::vector<char> command(text, text + strlen(text) + 1);
    // enter_command picks the panel the command runs for; 2 is returned whatever it did.
    enter_command(ps, active, command.data(), chosen == KEY_ALT_ENTER);
    return 2;
}
