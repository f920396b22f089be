// Stored paths: Ctrl with a keypad digit goes to one, Ctrl+Shift stores one
// (the terminal layer also gives these codes for Ctrl and Ctrl+Shift with a
// main-row digit), Alt-F5 lists all ten for choosing.
#include "tree/stored_paths.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "config/path_style.h"
#include "core/base/strings.h"
#include "panels/directory.h"
#include "terminal/screen.h"
#include "terminal/text.h"
#include "tree/tree.h"
#include "ui/window.h"

namespace {

bool is_tree_panel(const Panel& p) {
    return p.type == TYPE_FILES && p.style == STYLE_TREE;
}

// A null or empty slot counts as empty.
bool filled(const StoredPaths& paths, int d) {
    return paths.slot[d] && paths.slot[d][0];
}

// Slot d is drawn on line d + 1. The path is shortened to leave room for the "d - " prefix, and
// padding to w - 2 columns overwrites the slot's old text and widens the highlight.
void draw_slot(int d, bool current, int w) {
    char text[400];
    if (filled(storedPaths, d)) {
        std::string path = path_for_user(storedPaths.slot[d], w - 6);
        snprintf(text, sizeof text, "%d - %s", d, path.c_str());
    } else {
        snprintf(text, sizeof text, "%d - Empty", d);
    }
    std::string line = text;
    pad_to_columns(line, w - 2);
    set_attribute(settings.colours[current ? COLOUR_MENU_HIGHLIGHT : COLOUR_MENU]);
    put_text(2, d + 1, line.c_str());
}

} // namespace

int stored_path_target(const Panel* ps, int active) {
    return is_tree_panel(ps[active]) ? 1 - active : active;
}

// For a tree panel the entry under the cursor is index top + cursorRow, read with the other panel
// as the tree's holder.
std::string stored_path_source(const Panel* ps, int active) {
    const Panel& a = ps[active];
    if (!is_tree_panel(a)) return a.path;
    return tree_path_of(a, &ps[1 - active], int64_t(a.top) + a.cursorRow);
}

int stored_paths_key(const StoredPaths& paths, int& current, KeyCode key) {
    switch (key) {
    case KEY_UP:
        // Up and Down wrap between slots 0 and 9.
        current = current > 0 ? current - 1 : 9;
        return 0;
    case KEY_DOWN:
        current = current < 9 ? current + 1 : 0;
        return 0;
    case KEY_HOME:
        current = 0;
        return 0;
    case KEY_END:
        current = 9;
        return 0;
    // Enter on an empty slot returns 0, so the window stays open.
    case 13:
        return filled(paths, current) ? 1 : 0;
    case 27:
        return -1;
    default:
        // A digit moves to its slot and chooses it at once when it is filled.
        if (key >= '0' && key <= '9') {
            current = key - '0';
            return filled(paths, current) ? 1 : 0;
        }
        return 0;
    }
}

void go_stored_path(Panel* ps, int active, int d) {
    // An invalid or empty slot, or a path too long for the panel's buffer, does nothing.
    if (d < 0 || d >= STORED_PATH_COUNT || !filled(storedPaths, d)) return;
    if (strlen(storedPaths.slot[d]) >= sizeof ps[0].path) return;
    int t = stored_path_target(ps, active);
    Panel& p = ps[t];
    snprintf(p.path, sizeof p.path, "%s", storedPaths.slot[d]);
    p.cursorRow = p.top = 0;
    p.depth = -1;
    change_directory(ps, t, "", false);
    // Activity goes back to the tree panel that was active when its neighbour was changed.
    if (t != active) activate_panel(ps, active);
}

void store_path(Panel* ps, int active, int d) {
    if (d < 0 || d >= STORED_PATH_COUNT) return;
    std::string path = stored_path_source(ps, active);
    // Nothing is stored when there is no source path.
    if (!path.empty()) set_stored_path(storedPaths, d, path.c_str());
}

bool stored_paths_dialog(Panel* ps, int active) {
    // The width follows the widest filled path, at least 16 and at most 70 columns, then is made
    // even and widened by 6: a widest path of 31 gives 38.
    int w = 16;
    for (int d = 0; d < STORED_PATH_COUNT; d++)
        if (filled(storedPaths, d) && put_text_columns(storedPaths.slot[d]) > w)
            w = put_text_columns(storedPaths.slot[d]);
    if (w > 70) w = 70;
    w = w + w % 2 + 6;
    // Centres the 12-row window: with 25 rows it starts at row 7.
    int top = rows > 12 ? (rows - 12) / 2 + 1 : 1;
    int current = 0, action = 0;
    {
        uint8_t menu = settings.colours[COLOUR_MENU];
        Window window(-1, top, w + 2, top + 11, menu, menu);
        window.select();
        put_text(CENTRED, 1, " Stored Paths ");
        window.select_inset(1, 1, 1, 1);
        for (int d = 0; d < STORED_PATH_COUNT; d++)
            draw_slot(d, d == current, w);
        while (action == 0) {
            InputEvent ev;
            KeyCode key = read_key(&ev);
            int before = current;
            if (key == KEY_MOUSE) {
                // to_local rewrites ev into window coordinates; line subtracts 1 so that window
                // row 1 is slot 0.
                bool inside = window.to_local(ev);
                int line = ev.row - 1;
                bool onLine = inside && line >= 0 && line < STORED_PATH_COUNT && ev.column >= 1 &&
                              ev.column <= w;
                // A right release chooses the current slot as Enter would, and a left release
                // outside the window leaves.
                if (ev.kind == MOUSE_RIGHT_RELEASE) {
                    action = stored_paths_key(storedPaths, current, 13);
                } else if (ev.kind == MOUSE_LEFT_RELEASE && !inside) {
                    action = -1;
                } else if (onLine && (ev.kind == MOUSE_LEFT_PRESS || ev.kind == MOUSE_LEFT_DRAG ||
                                      ev.kind == MOUSE_LEFT_RELEASE)) {
                    current = line;
                    if (ev.kind == MOUSE_LEFT_RELEASE)
                        action = stored_paths_key(storedPaths, current, 13);
                }
            } else {
                action = stored_paths_key(storedPaths, current, key);
            }
            window.select_inset(1, 1, 1, 1);
            // Only the old and the new current slot are redrawn.
            if (current != before) {
                draw_slot(before, false, w);
                draw_slot(current, true, w);
            }
        }
    }
    // The block above ends the window's lifetime before the panel is changed. Unlike
    // go_stored_path, this writes the active panel's path without calling change_directory.
    if (action != 1) return false;
    Panel& p = ps[active];
    if (strlen(storedPaths.slot[current]) >= sizeof p.path) return false;
    snprintf(p.path, sizeof p.path, "%s", storedPaths.slot[current]);
    return true;
}
