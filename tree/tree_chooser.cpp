// The directory tree chooser: a window over the right of the screen in which
// a directory is picked with the cursor keys, the mouse or a name search.
#include <cstdio>
#include <cstring>
#include <string>

#include "config/path_style.h"
#include "config/settings.h"
#include "core/base/strings.h"
#include "core/base/text_width.h"
#include "panels/draw.h"
#include "terminal/screen.h"
#include "terminal/text.h"
#include "tree/hold_scroll.h"
#include "tree/tree.h"
#include "tree/tree_list.h"
#include "ui/window.h"

namespace {

constexpr int FULL_WIDTH = 70;       // the Directory Tree command's width
constexpr int STYLE_TREE_WINDOW = 4; // the 70-column tree form of the entry drawing

// L is the number of list rows. The rule, path line and search line lie on inset rows L+1 to L+3.
// window points to the Window inside tree_chooser and is valid only while that Window exists.
struct Chooser {
    TreeList list;
    int width = FULL_WIDTH;
    int L = 1;
    Window* window = nullptr;
};

uint8_t colour(int slot) {
    return settings.colours[slot];
}

// The entry borrows the node's name pointer, and its size field holds the branch-line bits rather
// than a byte count, so it must not outlive the node.
FileEntry entry_of(const TreeNode* node) {
    FileEntry e;
    e.sortClass = 0;
    e.name = const_cast<char*>(node->name);
    e.attributes = ATTR_DIRECTORY;
    e.depth = tree_entry_depth(node);
    e.size = tree_branch_bits(node);
    return e;
}

void draw_list(Chooser& c) {
    c.window->select_inset(1, 1, 1, 1);
    const ListView& v = c.list.view;
    // Only the full 70-column window uses the wide tree drawing; narrower choosers use the panel's
    // tree style.
    int style = c.width == FULL_WIDTH ? STYLE_TREE_WINDOW : STYLE_TREE;
    std::string blank(size_t(c.width), ' ');
    for (int r = 0; r < c.L; r++) {
        int64_t i = v.top + r;
        // Rows past the last node are blanked so that a shorter list after a rescan leaves no old
        // lines.
        if (i < v.count) {
            FileEntry e = entry_of(c.list.nodes[size_t(i)]);
            move_cursor(1, r + 1);
            uint8_t col = i == v.cursor ? colour(COLOUR_COMMAND_LINE) : colour(COLOUR_MENU);
            draw_entry(e, style, col, false, c.width);
        } else {
            set_attribute(colour(COLOUR_MENU));
            put_text(1, r + 1, blank.c_str());
        }
    }
    set_attribute(colour(COLOUR_MENU));
    std::string path;
    if (v.cursor < v.count) path = tree_node_path(c.list.nodes[size_t(v.cursor)]);
    bool help = c.width == FULL_WIDTH;
    // The cursor's path is shortened to fit the inset width less two columns; an empty list shows
    // an empty path line.
    path = path.empty() ? path : path_for_user(path, c.width - 2);
    move_cursor(1, c.L + 2);
    clear_to_line_end();
    put_text(2, c.L + 2, path.c_str());
    if (help) put_text(40, c.L + 2, "Ctrl-R: Rescan tree");
    set_attribute(colour(COLOUR_COMMAND_LINE));
    std::string field = c.list.search;
    pad_to_columns(field, TREE_SEARCH_MAX);
    put_text(10, c.L + 3, field.c_str());
    set_attribute(colour(COLOUR_MENU));
    // The screen cursor is left after the typed search text, measured in display columns, so the
    // user sees where typing goes.
    move_cursor(10 + text_columns(c.list.search), c.L + 3);
}

void draw_frame_parts(Chooser& c) {
    c.window->select();
    put_text(CENTRED, 1, " Directory Tree ");
    c.window->select_inset(1, 1, 1, 1);
    // The rule is drawn on the row just below the list.
    put_text(1, c.L + 1, std::string(size_t(c.width), '\xC4').c_str());
    put_text(2, c.L + 3, "Search:");
    if (c.width == FULL_WIDTH) put_text(40, c.L + 3, "Ctrl-Enter for next match");
}

// Scrolls while the left button is held on the line above or below the list.
void scroll_held(Chooser& c, bool up) {
    Window& w = *c.window;
    // The first callback moves one row, redraws and reports whether the cursor moved. The second
    // converts the pointer position to window coordinates and says whether it is still on the top
    // frame row (scrolling up) or on the rows below the list (scrolling down).
    hold_scroll(
        [&] {
            int64_t before = c.list.view.cursor;
            if (up)
                list_up(c.list.view);
            else
                list_down(c.list.view);
            draw_list(c);
            return c.list.view.cursor != before;
        },
        [&](int row, int column) {
            int r = row + 1 - w.top, x = column + 1 - w.left;
            if (x < 0 || x >= w.width()) return false;
            return up ? r == 0 : r >= c.L + 1 && r <= c.L + 4;
        });
}

// What the chooser does with one mouse event: 1 choose, -1 leave, 0 go on.
int on_mouse(Chooser& c, InputEvent ev) {
    Window& w = *c.window;
    bool inside = w.to_local(ev);
    // A right-button release chooses the entry under the cursor, wherever the pointer is.
    if (ev.kind == MOUSE_RIGHT_RELEASE) return 1;
    if (ev.kind == MOUSE_LEFT_RELEASE) return inside ? 0 : -1;
    bool leftDown =
        ev.kind == MOUSE_LEFT_PRESS || ev.kind == MOUSE_LEFT_DRAG || ev.kind == MOUSE_DOUBLE_CLICK;
    if (!inside || !leftDown) return 0;
    // A press or drag on a list row moves the cursor there and drops the search text. A double
    // click there chooses the entry. Rows below the last entry are ignored.
    if (ev.row >= 1 && ev.row <= c.L && ev.column >= 1 && ev.column <= c.width) {
        int64_t i = c.list.view.top + ev.row - 1;
        if (i >= c.list.view.count) return 0;
        c.list.view.cursor = i;
        c.list.search[0] = 0;
        draw_list(c);
        return ev.kind == MOUSE_DOUBLE_CLICK ? 1 : 0;
    }
    // A double click outside the list rows does nothing, so it cannot start a held scroll.
    if (ev.kind == MOUSE_DOUBLE_CLICK) return 0;
    // A press on the top frame row scrolls up, and a press on the rows below the list scrolls
    // down, for as long as the button is held.
    if (ev.row == 0)
        scroll_held(c, true);
    else if (ev.row >= c.L + 1 && ev.row <= c.L + 4)
        scroll_held(c, false);
    return 0;
}

// After a rescan, a tree-style panel showing this tree is filled again.
void refill_tree_view_of(Panel& holder) {
    Panel* view = other_panel(holder);
    // Only the other panel of the pair, and only when it is a file panel in tree style, is
    // refilled; side 1 - panel_side(holder) names it.
    if (!view || view->type != TYPE_FILES || view->style != STYLE_TREE) return;
    fill_tree_panel(holder.pair, 1 - panel_side(holder));
    draw_panel(*view);
}

} // namespace

// Returns 0 with the chosen directory in path, or -1 when no tree could be scanned, the user
// cancelled, or a rescan left no tree.
int tree_chooser(Panel& panel, int width, char* path) {
    if (!panel.tree) scan_tree(panel);
    if (!panel.tree) return -1;
    Chooser c;
    c.width = width;
    // The list gets the screen height less ten rows, at least one: 25 rows give 15 list rows.
    c.L = rows - 10 > 1 ? rows - 10 : 1;
    c.list.view.height = c.L;
    tree_list_fill(c.list, panel.tree);
    int64_t here = tree_list_find(c.list, find_tree_node(panel.tree, panel.path));
    // The cursor starts centred on the panel's current directory when the tree holds it.
    if (here >= 0) list_centre_on(c.list.view, here);
    bool rescanned = false;
    int result = -1;
    std::string chosen;
    {
        uint8_t menu = colour(COLOUR_MENU);
        // On a screen narrower than the window it starts at the left edge.
        int left = columns - 5 - width > 1 ? columns - 5 - width : 1;
        // The window spans width+2 columns from left; its bottom is at rows-3 but never above row
        // 6. The Window's lifetime ends with this block, so c.window is not used after it.
        Window window(left, 3, left + width + 1, rows - 3 > 6 ? rows - 3 : 6, menu, menu);
        c.window = &window;
        draw_frame_parts(c);
        draw_list(c);
        set_cursor_size(10);
        for (;;) {
            InputEvent ev;
            KeyCode key = read_key(&ev);
            int action = 0;
            ListView& v = c.list.view;
            // Keys that do not take part in the search drop the search text after they are
            // handled.
            bool clearSearch = true;
            switch (key) {
            case KEY_MOUSE:
                action = on_mouse(c, ev);
                clearSearch = false;
                break;
            case 13:
                action = 1;
                break;
            case 27:
                action = -1;
                break;
            case 10: // Ctrl-Enter
                tree_list_next_match(c.list);
                clearSearch = false;
                break;
            case 8:
                tree_list_backspace(c.list);
                clearSearch = false;
                break;
            case 18: // Ctrl-R
                // Ctrl-R rescans the panel's tree; when the rescan yields no tree the chooser is
                // left. Otherwise the list is refilled, and the cursor is kept unless it now lies
                // past the end.
                scan_tree(panel);
                rescanned = true;
                if (!panel.tree) {
                    action = -1;
                    break;
                }
                tree_list_fill(c.list, panel.tree);
                clearSearch = false;
                break;
            default:
                // Cursor movement keys clear the search. Any other key from 32 to 255 is taken as
                // a search character.
                if (list_move_key(v, key)) break;
                clearSearch = false;
                if (key >= 32 && key <= 255) tree_list_type(c.list, char(key));
                break;
            }
            if (clearSearch) c.list.search[0] = 0;
            // Choosing is ignored when the list is empty.
            if (action == 1 && v.cursor < v.count) {
                chosen = tree_node_path(c.list.nodes[size_t(v.cursor)]);
                result = 0;
                break;
            }
            if (action == -1) break;
            draw_list(c);
        }
        set_cursor_size(0);
    }
    if (rescanned) refill_tree_view_of(panel);
    // The result is cut to the size of Panel::path, so path must hold at least that many bytes.
    if (result == 0) snprintf(path, sizeof(Panel::path), "%s", chosen.c_str());
    return result;
}
