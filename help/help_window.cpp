// The help window: one topic, scrolled with keys and the mouse.
#include <string>

#include "config/settings.h"
#include "core/base/globals.h"
#include "help/help.h"
#include "platform/process.h"
#include "platform/term.h"
#include "terminal/input.h"
#include "terminal/screen.h"
#include "ui/window.h"

// Builds the help file name from the executable's directory and the name the program was started
// under, with any directory stripped from that name, or "dk" when argv gives nothing. The result
// of load_help_file is not checked; when nothing gets loaded, show_help reports "Help not loaded".
void load_help() {
    std::string dir = executable_directory();
    std::string name = "dk";
    if (programArgc > 0 && programArgv && programArgv[0]) {
        std::string started = programArgv[0];
        size_t slash = started.rfind('/');
        if (slash != std::string::npos) started = started.substr(slash + 1);
        if (!started.empty()) name = started;
    }
    std::string beside = help_file_name((dir.empty() ? std::string(".") : dir) + "/" + name);
    size_t slash = beside.rfind('/');
    // Only the bare file name, such as "dk.hlp", is passed on to program_data_file.
    load_help_file(program_data_file(beside.substr(slash + 1)));
}

// Shows one topic in a window and loops on keys and mouse reports until Esc, or until a left
// release outside the window. F1 in any topic other than 0 opens topic 0 through a nested call,
// which saves and restores the screen for itself.
void show_help(int topic) {
    HelpTopic t;
    if (!find_help_topic(topic, t)) {
        message_box("Help not loaded", "", 0);
        return;
    }
    ScreenState saved;
    save_screen_state(saved);
    set_cursor_size(0);
    {
        // text is the number of text rows: with 25 rows it is 18.
        const int H = rows, text = H - 7;
        uint8_t col = settings.colours[COLOUR_MESSAGES];
        Window w(-1, 3, 74, H - 3, col, col);
        w.select_inset(1, 0, 1, 0);
        put_text(4, 1, " Help ");
        put_text(59, 1, " Esc to Exit ");
        const std::vector<std::string>& lines = t.lines;
        int count = int(lines.size());
        int first = 0;
        bool redraw = true;
        int zone = 0;        // the scroll key repeated while a mouse button is held in a zone
        MousePacket waiting; // a mouse report that ended the zone, read in the next pass
        bool haveWaiting = false;
        auto area = [&]() { w.select_inset(1, 1, 1, 1); };
        // Row r shows line first + r - 1. Rows past the last line are left cleared, and each line
        // is cut to 72 columns, the same limit parse_help_source enforces.
        auto write_row = [&](int row) {
            area();
            int k = first + row - 1;
            move_cursor(1, row);
            clear_to_line_end();
            if (k >= 0 && k < count) put_text(1, row, lines[size_t(k)].substr(0, 72).c_str());
        };
        for (;;) {
            // Column 74 marks whether lines are hidden above the top row and whether lines remain
            // below the bottom row.
            w.select_inset(0, 1, 0, 1);
            put_text(74, 1, first > 0 ? "\x1E" : "\xBA");
            put_text(74, text, count > first + text ? "\x1F" : "\xBA");
            if (redraw) {
                for (int r = 1; r <= text; r++)
                    write_row(r);
                redraw = false;
            }
            int k = 0;
            InputEvent ev;
            // While a zone is held, a mouse report that is already waiting ends the repeat and is
            // handled in the next pass. Otherwise the zone's key repeats after the scroll delay,
            // which is skipped when it is zero or in a windowed session.
            if (zone) {
                term_wait_input(0);
                if (term_read_mouse(waiting)) {
                    haveWaiting = true;
                    zone = 0;
                    continue;
                }
                if (settings.scrolldelay && !windowedSession) term_wait_input(settings.scrolldelay);
                k = zone;
            } else if (haveWaiting) {
                haveWaiting = false;
                inputState.mouseRow = waiting.row;
                inputState.mouseColumn = waiting.col;
                bool saverNow = false;
                if (!map_mouse_report(waiting.buttons, waiting.timeMs, waiting.row, waiting.col, ev,
                                      saverNow))
                    continue;
                k = KEY_MOUSE;
            } else {
                k = read_key(&ev);
            }
            if (k == KEY_MOUSE) {
                bool inside = w.to_local(ev);
                if (ev.kind == MOUSE_LEFT_RELEASE && !inside) break;
                // Kinds up to MOUSE_DOUBLE_CLICK inside the text pick a zone. Rows in the lower
                // third repeat Down, or PgDn with the right button, and rows in the upper third
                // repeat Up or PgUp. With 18 text rows, rows 13 and up scroll down and rows 1 to 5
                // scroll up.
                if (inside && ev.kind <= MOUSE_DOUBLE_CLICK) {
                    int r = ev.row; // the interior's first row is the first text row
                    bool right = ev.kind == MOUSE_RIGHT_PRESS || ev.kind == MOUSE_RIGHT_DRAG;
                    if (r > 2 * (text / 3))
                        zone = right ? KEY_PGDN : KEY_DOWN;
                    else if (r < text / 3)
                        zone = right ? KEY_PGUP : KEY_UP;
                }
                continue;
            }
            if (k == 27) break;
            switch (k) {
            case KEY_F1:
                if (topic != 0) show_help(0);
                break;
            // Scrolls by one line: inserting a line at the top shifts the shown rows down, so only
            // row 1 has to be written.
            case KEY_UP:
                if (first > 0) {
                    first--;
                    area();
                    move_cursor(1, 1);
                    insert_line();
                    write_row(1);
                }
                break;
            case KEY_DOWN:
                // Only moves while lines remain below the window. The rows shift up and only the
                // last text row is written.
                if (count > first + text) {
                    first++;
                    area();
                    move_cursor(1, 1);
                    scroll_up_lines(1);
                    write_row(text);
                }
                break;
            case KEY_PGUP:
                first = first - text < 0 ? 0 : first - text;
                redraw = true;
                break;
            case KEY_PGDN:
                // A full page is added while any line remains below, so the last page can be
                // short. With 40 lines and 18 rows, first goes 0, 18, 36, and the last page shows
                // 4 lines.
                if (count > first + text) first += text;
                redraw = true;
                break;
            case KEY_HOME:
                first = 0;
                redraw = true;
                break;
            case KEY_END:
                // Shows the last full page: 40 lines and 18 rows give first = 22.
                first = count - text < 0 ? 0 : count - text;
                redraw = true;
                break;
            default:
                break;
            }
        }
    }
    restore_screen_state(saved);
}
