// The Find File command: asks for a pattern, lists the matches as they are
// found, and sends the panel to the chosen file.
#include <cstring>
#include <string>
#include <vector>

#include "config/path_style.h"
#include "config/settings.h"
#include "core/base/strings.h"
#include "panels/directory.h"
#include "panels/draw.h"
#include "panels/navigate.h"
#include "terminal/screen.h"
#include "terminal/text.h"
#include "tree/escape_poll.h"
#include "tree/file_find.h"
#include "tree/file_find_dialog.h"
#include "tree/hold_scroll.h"
#include "tree/list_view.h"
#include "ui/input_line.h"
#include "ui/window.h"

namespace {

// Width in columns of the pattern field and of every path shown, both while searching and in the
// result list.
constexpr int TEXT_WIDTH = 72;

// Kept from one use of the command to the next.
char pattern[FIND_PATTERN_MAX + 1] = "";

// State the search hooks share through their context pointer: shown counts the result lines filled
// so far, and once it equals lines each new match scrolls the list instead of taking a new line.
struct Finder {
    Window* window = nullptr;
    int R = 25;    // screen rows
    int lines = 1; // result lines
    int shown = 0; // result lines written while searching
    EscapePoll escape;
};

// Looks up the configured colour attribute of a slot such as COLOUR_MENU.
uint8_t colour(int slot) {
    return settings.colours[slot];
}

// Padding to the full width makes the cursor's highlight span the whole line, not just the path.
std::string fitted(std::string text) {
    shorten_text(text, TEXT_WIDTH);
    pad_to_columns(text, TEXT_WIDTH);
    return text;
}

// Limits output to the result lines just inside the frame, so line numbers 1 to lines and the
// scroll in search_found touch nothing else, including the status row below.
void select_list(Finder& f) {
    Window& w = *f.window;
    set_output_window(w.left + 1, w.top + 1, w.right - 1, w.top + f.lines);
}

// Called after every batch of entries; EscapePoll lets it look at the keyboard at most once per 20
// ms.
bool search_cancelled(void* context) {
    return static_cast<Finder*>(context)->escape.pressed();
}

// Shows the directory being listed on the row where the pattern was typed, clearing it first so a
// shorter path leaves no tail.
void search_directory(void* context, const std::string& dir) {
    auto* f = static_cast<Finder*>(context);
    f->window->select_inset(1, 1, 1, 1);
    std::string text = path_for_user(dir, TEXT_WIDTH);
    move_cursor(1, f->R - 7);
    clear_to_line_end();
    put_text(2, f->R - 7, text.c_str());
}

void search_found(void* context, const std::string& path) {
    auto* f = static_cast<Finder*>(context);
    select_list(*f);
    set_attribute(colour(COLOUR_MENU));
    int line = f->shown + 1;
    if (f->shown >= f->lines) {
        move_cursor(1, 1);
        scroll_up_lines(1);
        line = f->lines;
    } else {
        f->shown++;
    }
    std::string text = path_for_user(path, TEXT_WIDTH);
    set_attribute(colour(COLOUR_INPUT_FIELDS));
    put_text(2, line, text.c_str());
}

// Each row is cleared in the menu colour; rows past the last result stay blank, and the cursor's
// entry gets the highlight colour.
void draw_results(Finder& f, const std::vector<std::string>& results, const ListView& v) {
    select_list(f);
    for (int r = 0; r < f.lines; r++) {
        int64_t i = v.top + r;
        set_attribute(colour(COLOUR_MENU));
        move_cursor(1, r + 1);
        clear_to_line_end();
        if (i >= v.count) continue;
        set_attribute(colour(i == v.cursor ? COLOUR_MENU_HIGHLIGHT : COLOUR_INPUT_FIELDS));
        put_text(2, r + 1, fitted(path_for_user(results[size_t(i)], TEXT_WIDTH)).c_str());
    }
}

// Chooses from the results: 1 chosen (v.cursor), 'n' new search, 0 left.
int choose_result(Finder& f, const std::vector<std::string>& results, ListView& v) {
    Window& w = *f.window;
    w.select_inset(1, 1, 1, 1);
    w.highlight_button(1);
    draw_results(f, results, v);
    for (;;) {
        InputEvent ev;
        KeyCode key = read_key(&ev);
        // to_local rewrites a copy into window coordinates, because mouse_on_buttons below still
        // needs the original event.
        if (key == KEY_MOUSE) {
            InputEvent local = ev;
            bool inside = w.to_local(local);
            int line = local.row;
            bool onList = inside && line >= 1 && line <= f.lines && local.column >= 1 &&
                          local.column < w.width() - 1;
            // A right press anywhere leaves without a choice.
            if (ev.kind == MOUSE_RIGHT_PRESS) return 0;
            // A click selects a result and a double-click also chooses it; clicks below the last
            // result do nothing.
            if (onList && (ev.kind == MOUSE_LEFT_PRESS || ev.kind == MOUSE_DOUBLE_CLICK)) {
                int64_t i = v.top + line - 1;
                if (i < v.count) {
                    v.cursor = i;
                    draw_results(f, results, v);
                    if (ev.kind == MOUSE_DOUBLE_CLICK) return 1;
                }
                continue;
            }
            // The frame row above the list (0) and the row below it (lines + 1) scroll while the
            // left button is held; step returns false at the list's end, which ends hold_scroll.
            bool above = inside && line == 0, below = inside && line == f.lines + 1;
            if ((above || below) && (ev.kind == MOUSE_LEFT_PRESS || ev.kind == MOUSE_LEFT_DRAG)) {
                hold_scroll(
                    [&] {
                        int64_t before = v.cursor;
                        if (above)
                            list_up(v);
                        else
                            list_down(v);
                        draw_results(f, results, v);
                        return v.cursor != before;
                    },
                    [&](int row, int) {
                        // inZone gets an absolute 0-based row: with w.top 3, row 2 gives r = 0,
                        // the frame row above the list.
                        int r = row + 1 - w.top;
                        return above ? r == 0 : r == f.lines + 1;
                    });
                continue;
            }
            // The button values are those given to add_button in file_find; a negative value
            // leaves.
            int value = w.mouse_on_buttons(ev);
            if (value < 0) return 0;
            if (value == 13) return 1;
            if (value == 27) return 0;
            if (value == 'n') return 'n';
            continue;
        }
        // Cursor keys move through the list; only Enter, Esc and n or N end the dialog.
        if (list_move_key(v, key)) {
            draw_results(f, results, v);
            continue;
        }
        if (key == 13) return 1;
        if (key == 27) return 0;
        if (key == 'n' || key == 'N') return 'n';
    }
}

// Sends the panel to the file's directory with the cursor on the file.
void jump_to(Panel* ps, int side, const std::string& file) {
    Panel& p = ps[side];
    // Found paths always hold a backslash after the drive. "C:\a.txt" splits into "C:" and
    // "a.txt", and the bare drive becomes "C:\" so the panel goes to the root.
    size_t cut = file.rfind('\\');
    std::string dir = file.substr(0, cut), name = file.substr(cut + 1);
    if (dir.size() == 2) dir += '\\';
    // A directory too long for the panel's path buffer leaves the panel unchanged.
    if (dir.size() >= sizeof p.path) return;
    snprintf(p.path, sizeof p.path, "%s", dir.c_str());
    p.cursorRow = p.top = 0;
    p.depth = -1;
    change_directory(ps, side, "", false);
    // The cursor is placed only after change_directory, so the file's name is looked up in the new
    // listing.
    place_cursor_on_name(p, name.c_str());
    if (p.showing) draw_panel(p);
}

} // namespace

// When the other panel is searched instead, the panel that was active is made active again at the
// end.
void file_find(Panel* ps, int& active) {
    // A panel showing a tree or information stands for the other panel's directory.
    int side = active;
    if (ps[side].type == TYPE_INFO || ps[side].style == STYLE_TREE) side = 1 - side;
    Panel& p = ps[side];
    Finder f;
    f.R = rows;
    // With 25 rows there are 15 result lines; with 11 rows or fewer there is 1.
    f.lines = rows - 10 > 1 ? rows - 10 : 1;
    std::vector<std::string> results;
    std::string chosen;
    // Each round builds a new window; a New answer comes back here, and the pattern field starts
    // with the last pattern.
    for (;;) {
        uint8_t menu = colour(COLOUR_MENU);
        Window window(-1, 3, 76, f.R - 3, menu, menu);
        f.window = &window;
        f.shown = 0;
        put_text(2, f.R - 8, "File(s) to find:");
        set_cursor_size(10);
        int rc = edit_line(window, pattern, 2, f.R - 7, TEXT_WIDTH, FIND_PATTERN_MAX,
                           colour(COLOUR_COMMAND_LINE));
        set_cursor_size(0);
        // -1 from the input line leaves before any search.
        if (rc == -1) return;
        window.select_inset(1, 1, 1, 1);
        move_cursor(1, f.R - 8);
        clear_to_line_end();
        FindHooks hooks;
        hooks.cancelled = search_cancelled;
        hooks.directory = search_directory;
        hooks.found = search_found;
        hooks.context = &f;
        // find_files uses only the drive letter of the panel's path, so the whole drive is
        // searched. Its result is ignored, so a search stopped by Esc still offers what it found,
        // at most FIND_RESULTS_MAX matches.
        find_files(p.path, pattern, settings.hidden, hooks, results);
        window.select_inset(1, 1, 1, 1);
        move_cursor(1, f.R - 7);
        clear_to_line_end();
        // The buttons take the row that showed the directories during the search.
        window.add_button(25, f.R - 7, "OK", 13);
        window.add_button(33, f.R - 7, "Cancel", 27);
        window.add_button(45, f.R - 7, "New", 'n');
        if (results.empty()) {
            message_box("No match found", "", 0);
            return;
        }
        ListView v;
        v.count = int64_t(results.size());
        v.height = f.lines;
        // Starts the view where the search display ended: with 40 results and 15 lines, top and
        // cursor are 25.
        list_show_last_page(v);
        int answer = choose_result(f, results, v);
        if (answer == 'n') {
            results.clear();
            continue;
        }
        // Only OK sets chosen; any other answer leaves it empty, and nothing is jumped to.
        if (answer == 1) chosen = results[size_t(v.cursor)];
        break;
    }
    if (chosen.empty()) return;
    jump_to(ps, side, chosen);
    if (side != active) activate_panel(ps, active);
}
