// Cursor and scrolling rules shared by the tree chooser and the find results.
#include "tree/list_view.h"

#include <algorithm>

#include "terminal/input.h"

void list_up(ListView& v) {
    // Already on the first entry: nothing moves.
    if (v.cursor <= 0) return;
    v.cursor--;
    if (v.cursor < v.top) v.top = v.cursor;
}

void list_down(ListView& v) {
    if (v.cursor >= v.count - 1) return;
    v.cursor++;
    if (v.cursor >= v.top + v.height) v.top = v.cursor - v.height + 1;
}

// The cursor keeps its line: with top 20, height 15 and cursor 25, top becomes 5 and cursor 10. At
// top 0 the cursor goes to entry 0.
void list_page_up(ListView& v) {
    if (v.top > 0) {
        int64_t row = v.cursor - v.top;
        v.top = std::max<int64_t>(0, v.top - v.height);
        v.cursor = v.top + row;
    } else {
        v.cursor = 0;
    }
}

// With count 40, height 15, top 15 and cursor 20, top becomes 30 and cursor 35; on the last page
// the cursor goes to its last shown entry.
void list_page_down(ListView& v) {
    if (v.count <= 0) return;
    int64_t row = v.cursor - v.top;
    if (v.top + v.height < v.count) {
        v.top += v.height;
        v.cursor = std::min(v.top + row, v.count - 1);
    } else {
        v.cursor = std::min(v.top + v.height - 1, v.count - 1);
    }
}

void list_home(ListView& v) {
    v.top = 0;
    v.cursor = 0;
}

void list_end(ListView& v) {
    if (v.count <= 0) return list_home(v);
    v.cursor = v.count - 1;
    v.top = std::max<int64_t>(0, v.count - v.height);
}

void list_go_to(ListView& v, int64_t i) {
    if (i < 0 || i >= v.count) return;
    v.cursor = i;
    if (i < v.top)
        v.top = i;
    else if (i >= v.top + v.height)
        v.top = i - v.height + 1;
}

void list_centre_on(ListView& v, int64_t i) {
    if (i < 0 || i >= v.count) return;
    v.top = 0;
    v.cursor = i;
    if (i >= v.height / 2 && v.count > v.height) v.top = i - std::max(v.height / 2 - 1, 0);
    if (v.count > v.height && v.top > v.count - v.height) v.top = v.count - v.height;
}

void list_show_last_page(ListView& v) {
    v.top = std::max<int64_t>(0, v.count - v.height);
    v.cursor = v.top;
}

void list_clamp(ListView& v) {
    if (v.count <= 0) {
        v.top = v.cursor = 0;
        return;
    }
    // A cursor past the end goes back to the first entry, not the last.
    if (v.cursor >= v.count) v.cursor = 0, v.top = 0;
    if (v.top > v.cursor) v.top = v.cursor;
    if (v.cursor >= v.top + v.height) v.top = v.cursor - v.height + 1;
}

bool list_move_key(ListView& v, int key) {
    switch (key) {
    case KEY_UP:
        list_up(v);
        return true;
    case KEY_DOWN:
        list_down(v);
        return true;
    case KEY_PGUP:
        list_page_up(v);
        return true;
    case KEY_PGDN:
        list_page_down(v);
        return true;
    case KEY_HOME:
        list_home(v);
        return true;
    case KEY_END:
        list_end(v);
        return true;
    default:
        return false;
    }
}
