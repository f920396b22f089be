// The file viewer: the whole screen shows one file as text or as a hex dump,
// with a status line above and the key bar below.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "config/path_style.h"
#include "config/settings.h"
#include "core/base/globals.h"
#include "help/help.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/term.h"
#include "terminal/end_program.h"
#include "terminal/input.h"
#include "terminal/screen.h"
#include "terminal/text.h"
#include "ui/clock.h"
#include "ui/input_line.h"
#include "ui/search_text.h"
#include "ui/window.h"
#include "viewer/view_goto.h"
#include "viewer/view_lines.h"
#include "viewer/view_mouse.h"
#include "viewer/view_search.h"
#include "viewer/viewer.h"

namespace {

constexpr int AUTO_SCROLL_FRAME_MS = 16;

ViewFile viewFile; // its cache is emptied whenever the viewer leaves

// One run of the viewer.
struct Viewer {
    Window* window = nullptr;
    const char* name = "";
    ViewMode mode;
    int W = 80, H = 25;
    int textRows = 23;
    int64_t top = 0;
    int64_t bottom = 0;
    int64_t hOffset = 0;
    int64_t searchFrom = 0;
    int64_t lineHint = 0;
    const char* labels[10] = {"1Help", "2Unwrap", "3",     "4Hex", "5Goto",
                              "6",     "7Search", "8Home", "9End", "10Quit"};
    ViewMouse mouse;
    int zonePasses = 0;        // auto-scroll steps since the zone was set
    bool pendingEvent = false; // a mouse event taken while auto-scrolling, handled next
    InputEvent pending;
};

uint8_t colour(int slot) {
    return settings.colours[slot];
}

void select_text_area(Viewer& v) {
    v.window->select_inset(0, 1, 0, 1);
}

// Writes a built row in text-area row r (1-based) with its marks.
void put_row(Viewer& v, int r, const ViewRow& row) {
    select_text_area(v);
    set_attribute(colour(COLOUR_FILE_VIEWER));
    move_cursor(1, r);
    // Text rows are the file's characters; hex rows are our own (with │).
    if (!row.text.empty()) {
        if (v.mode.hex)
            write_text(row.text.c_str());
        else
            write_string(row.text.c_str());
    }
    clear_to_line_end();
    if (row.more) {
        set_attribute(colour(COLOUR_TAGGED));
        put_text(v.W, r, "\xAF");
    }
    for (int i = 0; i < row.markCount; i++)
        fill_attribute(r, row.markFrom[i], colour(COLOUR_MENU_BAR),
                       row.markTo[i] - row.markFrom[i]);
}

// draw_view_line: one display line at pos in row r; the next start or -1.
int64_t draw_view_line(Viewer& v, int64_t pos, int r) {
    ViewRow row;
    int64_t next = view_row(viewFile, v.mode, pos, v.hOffset, row);
    put_row(v, r, row);
    return row_result(viewFile, next);
}

// draw_view_page: the whole text area from pos; the new bottom.
int64_t draw_view_page(Viewer& v, int64_t pos, const ViewMark& mark = ViewMark{}) {
    std::vector<ViewRow> rowsBuilt(size_t(v.textRows));
    int64_t bottom =
        view_page(viewFile, v.mode, pos, v.textRows, v.hOffset, rowsBuilt.data(), mark);
    for (int r = 0; r < v.textRows; r++)
        put_row(v, r + 1, rowsBuilt[size_t(r)]);
    return bottom;
}

void redraw(Viewer& v, const ViewMark& mark = ViewMark{}) {
    v.bottom = draw_view_page(v, v.top, mark);
}

void draw_view_status(Viewer& v) {
    v.window->select();
    set_attribute(colour(COLOUR_MENU));
    // A full program path is shown as the user reads paths; other names as passed.
    bool full = v.name[0] && v.name[1] == ':' && v.name[2] == '\\';
    put_string(1, 1, view_status_name(full ? path_for_user(v.name).c_str() : v.name).c_str());
    clear_to_line_end();
    put_text(v.W - 5, 1, view_status_percent(v.bottom, viewFile.size).c_str());
}

void draw_labels(Viewer& v) {
    v.window->select();
    draw_key_bar(1, v.H, v.labels);
}

// Steps back n display lines from pos (stopping at 0).
int64_t step_back(Viewer& v, int64_t pos, int n) {
    return step_back_lines(viewFile, v.mode, pos, n, v.lineHint);
}

// Makes top a start of a line in the mode now in force (F2, F4).
void realign_top(Viewer& v) {
    if (v.top == 0 || v.mode.hex) return; // every offset starts a hex row
    int64_t start = previous_line_start(viewFile, v.mode, v.top, v.lineHint);
    int64_t next = next_line_start(viewFile, v.mode, start);
    v.top = next < viewFile.size ? next : line_start_at(viewFile, v.mode, v.top, v.lineHint);
}

void set_wrap(Viewer& v, bool on) {
    v.mode.wrap = on;
    v.hOffset = 0;
    v.labels[1] = on ? "2Unwrap" : "2Wrap";
    draw_labels(v);
    realign_top(v);
    redraw(v);
}

void toggle_hex(Viewer& v) {
    v.lineHint = VIEW_NO_HINT;
    v.mode.hex = !v.mode.hex;
    if (!v.mode.hex) v.top = line_start_at(viewFile, v.mode, v.top, v.lineHint);
    v.labels[3] = v.mode.hex ? "4ASCII" : "4Hex";
    draw_labels(v);
    if (v.mode.wrap)
        redraw(v);
    else
        set_wrap(v, true);
}

void key_up(Viewer& v) {
    if (v.top == 0) return;
    select_text_area(v);
    move_cursor(1, 1);
    insert_line();
    v.top = previous_line_start(viewFile, v.mode, v.top, v.lineHint);
    draw_view_line(v, v.top, 1);
    if (v.bottom > 0) {
        v.bottom = previous_line_start(viewFile, v.mode, v.bottom, v.lineHint);
    } else if (++v.bottom == 0) {
        v.bottom = viewFile.size;
    }
}

void key_down(Viewer& v) {
    if (v.bottom < 0 || v.bottom >= viewFile.size) return;
    if (is_line_end_byte(viewer_byte_at(viewFile, v.top - 1))) v.lineHint = v.top;
    select_text_area(v);
    move_cursor(1, 1);
    scroll_up_lines(1);
    v.top = next_line_start(viewFile, v.mode, v.top);
    int64_t r = draw_view_line(v, v.bottom, v.textRows);
    v.bottom = r < 0 ? viewFile.size : r;
}

void key_page_down(Viewer& v) {
    if (v.bottom < 0 || v.bottom == viewFile.size) return;
    if (is_line_end_byte(viewer_byte_at(viewFile, v.top - 1))) v.lineHint = v.top;
    v.top = previous_line_start(viewFile, v.mode, v.bottom, v.lineHint);
    redraw(v);
}

void key_end(Viewer& v) {
    v.lineHint = VIEW_NO_HINT;
    v.top = step_back(v, viewFile.size, v.textRows - 1);
    redraw(v);
}

// Shows the match at m: its line in the fifth row when it can, highlighted.
void show_match(Viewer& v, int64_t m, int64_t length) {
    int64_t hint = VIEW_NO_HINT;
    int64_t start = v.mode.hex ? m : line_start_at(viewFile, v.mode, m, hint);
    v.lineHint = hint;
    v.top = step_back(v, start, 4);
    if (!v.mode.hex && !v.mode.wrap) {
        int64_t col = column_of(viewFile, start, m);
        while (v.hOffset + 80 < col + length)
            v.hOffset += 4;
        while (v.hOffset > col)
            v.hOffset -= 4;
    }
    redraw(v, ViewMark{m, m + length});
    v.searchFrom = m + length;
}

// viewer_search: asks for the text when ask, then searches from searchFrom.
void viewer_search(Viewer& v, bool ask) {
    if (ask) {
        uint8_t c = colour(COLOUR_MESSAGES);
        Window prompt(-1, 5, 76, 8, c, c);
        put_text(2, 1, "Search for:");
        if (edit_line(prompt, searchText, 2, 2, 73, 80, 0) == -1) return;
    }
    int64_t found;
    {
        uint8_t c = colour(COLOUR_MESSAGES);
        Window busy(-1, 6, 16, 8, c, c);
        put_text(2, 1, "Searching...");
        found = viewer_find(viewFile, v.searchFrom, searchText, escape_pressed);
    }
    if (found == VIEW_SEARCH_STOPPED) return;
    if (found == VIEW_SEARCH_NOT_FOUND) {
        message_box("String not found", "", 0);
        return;
    }
    show_match(v, found, int64_t(std::strlen(searchText)));
}

// F5: asks for a line number or an offset and shows it at the top.
void go_to(Viewer& v) {
    static char text[24] = "";
    GotoTarget target;
    {
        uint8_t c = colour(COLOUR_MESSAGES);
        Window prompt(-1, 5, 44, 8, c, c);
        put_text(2, 1, v.mode.hex ? "Go to offset:" : "Go to line (or offset as 0x...):");
        if (edit_line(prompt, text, 2, 2, 40, 20, 0) == -1) return;
    }
    if (!parse_goto(text, v.mode.hex, target)) {
        message_box("Not a line number or an offset", text, 0);
        return;
    }
    int64_t pos = target.value;
    if (!target.offset) {
        uint8_t c = colour(COLOUR_MESSAGES);
        Window busy(-1, 6, 16, 8, c, c);
        put_text(2, 1, "Searching...");
        pos = text_line_offset(viewFile, target.value, escape_pressed);
        if (pos == -2) return;
    }
    if (pos < 0 || pos >= viewFile.size) {
        key_end(v);
    } else {
        v.lineHint = VIEW_NO_HINT;
        v.top =
            v.mode.hex || !target.offset ? pos : line_start_at(viewFile, v.mode, pos, v.lineHint);
        redraw(v);
    }
    v.searchFrom = v.top;
}

// Lays the viewer out again when the terminal changed its size: the whole
// new screen is used, the key bar on its last row.
void follow_resize(Viewer& v) {
    int r, c;
    term_size(r, c);
    if (r == v.H && c == v.W) return;
    query_video_mode();
    v.W = columns;
    v.H = rows;
    v.textRows = v.H - 2 > 1 ? v.H - 2 : 1;
    v.mode.width = v.W;
    // The cells saved under the window are of the old size: the caller lays
    // its own screen out again after a resize.
    v.window->savedCells.clear();
    v.window->right = v.W;
    v.window->bottom = v.H;
    v.window->select();
    clear_window();
    draw_labels(v);
    if (!v.mode.hex && v.top > 0) {
        v.lineHint = VIEW_NO_HINT;
        v.top = line_start_at(viewFile, v.mode, v.top, v.lineHint);
    }
    redraw(v);
}

// After a command: a failed allocation ends the program; a read error is
// reported; a file that came up shorter than it was is shown as it is now.
void check_file(Viewer& v) {
    if (viewFile.noMemory) {
        message_box("Memory allocation error", "", 0);
        end_program(4);
    }
    bool changed = viewFile.shrunk || viewFile.readError;
    if (viewFile.readError) {
        std::string text = std::string("Error: ") + std::strerror(viewFile.readError);
        viewFile.readError = 0;
        message_box(text.c_str(), v.name, 0);
    } else if (viewFile.shrunk) {
        view_reload(viewFile); // the cached blocks may be stale too
    }
    if (!changed) return;
    viewFile.shrunk = false;
    v.lineHint = 0;
    if (v.searchFrom > viewFile.size) v.searchFrom = viewFile.size;
    if (v.top >= viewFile.size && v.top > 0) {
        key_end(v);
    } else {
        if (!v.mode.hex) v.top = line_start_at(viewFile, v.mode, v.top, v.lineHint);
        redraw(v);
    }
    if (viewFile.shrunk) check_file(v); // it shrank again while redrawn
}

// Ctrl-L: the file is read again from the disk (it may have changed) and redrawn.
void reload(Viewer& v) {
    view_reload(viewFile);
    v.lineHint = 0;
    if (v.searchFrom > viewFile.size) v.searchFrom = viewFile.size;
    if (v.top >= viewFile.size && v.top > 0) {
        key_end(v);
        return;
    }
    if (!v.mode.hex) v.top = line_start_at(viewFile, v.mode, v.top, v.lineHint);
    redraw(v);
}

void do_key(Viewer& v, KeyCode key) {
    switch (key) {
    case 12:
        reload(v);
        break;
    case KEY_F1:
        show_help(2);
        break;
    case KEY_F2:
        if (!v.mode.hex) set_wrap(v, !v.mode.wrap);
        break;
    case KEY_F4:
        toggle_hex(v);
        break;
    case KEY_F5:
        go_to(v);
        return;
    case KEY_F7:
        viewer_search(v, true);
        break;
    case KEY_SHIFT_F7:
    case KEY_ALT_F7:
        viewer_search(v, false);
        break;
    case KEY_HOME:
    case KEY_F8:
        v.top = 0;
        v.lineHint = 0;
        redraw(v);
        break;
    case KEY_END:
    case KEY_F9:
        key_end(v);
        break;
    case KEY_PGUP:
        v.lineHint = VIEW_NO_HINT;
        v.top = step_back(v, v.top, v.textRows - 1);
        redraw(v);
        break;
    case KEY_PGDN:
    case ' ':
        key_page_down(v);
        break;
    case KEY_UP:
        key_up(v);
        break;
    case KEY_DOWN:
        key_down(v);
        break;
    case KEY_LEFT:
    case KEY_CTRL_LEFT:
        if (v.mode.hex || v.mode.wrap || v.hOffset == 0) return;
        v.hOffset -= key < 1100 ? 4 : 40;
        if (v.hOffset < 0) v.hOffset = 0;
        redraw(v);
        return;
    case KEY_RIGHT:
    case KEY_CTRL_RIGHT:
        if (v.mode.hex || v.mode.wrap) return;
        v.hOffset += key < 1100 ? 4 : 40;
        redraw(v);
        return;
    default:
        return;
    }
    switch (key) {
    case KEY_HOME:
    case KEY_F8:
    case KEY_END:
    case KEY_F9:
    case KEY_PGUP:
    case KEY_PGDN:
    case ' ':
    case KEY_UP:
    case KEY_DOWN:
        v.searchFrom = v.top;
        break;
    default:
        break;
    }
}

// One pass of the mouse auto-scroll: the zone's key, unless a mouse event
// is waiting (it ends the scroll and is handled next).
KeyCode auto_scroll_key(Viewer& v) {
    term_wait_input(0);
    MousePacket m;
    if (term_read_mouse(m)) {
        bool saverNow = false;
        v.pendingEvent = map_mouse_report(m.buttons, m.timeMs, m.row, m.col, v.pending, saverNow);
        v.mouse.zone = 0;
        return 0;
    }
    // A terminal window shows a step at once: there a step waits one frame.
    int delay =
        settings.scrolldelay != 0 && !windowedSession ? settings.scrolldelay : AUTO_SCROLL_FRAME_MS;
    if (v.zonePasses++ == 1 && v.mouse.rightPress) delay += 100;
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    return v.mouse.zone;
}

KeyCode next_key(Viewer& v) {
    InputEvent event;
    KeyCode key;
    if (v.pendingEvent) {
        v.pendingEvent = false;
        event = v.pending;
        key = KEY_MOUSE;
    } else if (v.mouse.zone) {
        return auto_scroll_key(v);
    } else {
        key = read_key(&event);
    }
    if (key != KEY_MOUSE) return key;
    KeyCode before = v.mouse.zone;
    key = view_mouse_event(v.mouse, event, v.W, v.H);
    if (v.mouse.zone != before) v.zonePasses = 0;
    return key;
}

// Why a name cannot be viewed; empty when it can be opened.
std::string open_problem(const char* name, std::string& host) {
    if (to_host_path(name, host) != 0) return "Invalid drive";
    FileInfo info;
    if (query_path_info(name, info) == 0) {
        if (info.kind == FileKind::Directory) return "Is a directory";
        if (info.kind != FileKind::Regular && info.kind != FileKind::Missing)
            return "Not a regular file";
    }
    return "";
}

} // namespace

int view_file(const char* name) {
    Viewer v;
    v.name = name;
    v.W = columns;
    v.H = rows;
    v.textRows = v.H - 2 > 1 ? v.H - 2 : 1;
    v.mode.width = v.W;
    ScreenState saved;
    save_screen_state(saved);
    Window window(1, 1, v.W, v.H, colour(COLOUR_FILE_VIEWER), -1);
    v.window = &window;
    set_cursor_size(0);

    std::string host;
    std::string problem = open_problem(name, host);
    if (problem.empty()) {
        int err = view_open(viewFile, host.c_str());
        if (err) problem = std::strerror(err);
    }
    if (!problem.empty()) {
        message_box(("Error: " + problem).c_str(), name, 0);
        restore_screen_state(saved);
        return 1;
    }

    hold_clock(true);
    window.select();
    clear_window();
    draw_labels(v);
    redraw(v);
    draw_view_status(v);
    check_file(v);
    for (;;) {
        KeyCode key = next_key(v);
        if (key == 27 || key == KEY_F10) break;
        follow_resize(v);
        do_key(v, key);
        follow_resize(v); // a dialog of the command may have seen the resize
        check_file(v);
        draw_view_status(v);
    }
    view_close(viewFile);
    hold_clock(false);
    restore_screen_state(saved);
    return 0;
}
