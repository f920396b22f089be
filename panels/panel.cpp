// The panel array, panel initialisation, windows and sort mode changes.
#include "panels/panel.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <strings.h>

#include "config/settings.h"
#include "core/base/pool.h"
#include "panels/directory.h"
#include "panels/draw.h"
#include "panels/navigate.h"
#include "panels/sort.h"
#include "terminal/screen.h"
#include "ui/clock.h"
#include "ui/window.h"

// Null until allocate_panels runs. Most functions here index it without checking.
Panel* panels = nullptr;

// A second call does nothing. The two panels are paired, and each is given INITIAL_ENTRY_SLOTS
// slots in advance.
void allocate_panels() {
    if (panels) return;
    panels = new Panel[2];
    pair_panels(panels);
    for (int i = 0; i < 2; i++)
        reserve_entries(panels[i], INITIAL_ENTRY_SLOTS);
}

void pair_panels(Panel* two) {
    two[0].pair = two[1].pair = two;
}

// The side is found by comparing addresses with the pair array, so a Panel outside its pair gives
// -1.
int panel_side(const Panel& p) {
    if (!p.pair) return -1;
    if (&p == &p.pair[0]) return 0;
    return &p == &p.pair[1] ? 1 : -1;
}

Panel* other_panel(const Panel& p) {
    int side = panel_side(p);
    return side < 0 ? nullptr : &p.pair[1 - side];
}

bool reserve_entries(Panel& p, int64_t n) {
    if (n <= p.capacity) return true;
    if (n > INT32_MAX) return false;
    // The capacity at least doubles, capped at INT32_MAX, and is never below n. Capacity 100 asked
    // for 101 grows to 200; capacity 0 grows to exactly n.
    int64_t grown = std::max<int64_t>(n, std::min<int64_t>(int64_t(p.capacity) * 2, INT32_MAX));
    // On failure the old array and count stay untouched. The new slots past count start as null.
    auto* bigger = new (std::nothrow) FileEntry*[size_t(grown)]();
    if (!bigger) return false;
    if (p.entries) std::copy(p.entries, p.entries + p.count, bigger);
    delete[] p.entries;
    p.entries = bigger;
    p.capacity = int32_t(grown);
    return true;
}

// The entry and its name share one pool block, with the name placed right after the struct, so
// free_entry releases both at once. Only len bytes are copied, and a terminator is added.
FileEntry* new_entry(const char* name, size_t len) {
    void* mem = pool_alloc(sizeof(FileEntry) + len + 1);
    if (!mem) return nullptr;
    auto* e = new (mem) FileEntry();
    e->name = reinterpret_cast<char*>(e + 1);
    std::memcpy(e->name, name, len);
    e->name[len] = 0;
    return e;
}

FileEntry* new_entry(const char* name) {
    return new_entry(name, std::strlen(name));
}

void free_entry(FileEntry* e) {
    if (e) pool_free(e);
}

// Capacity is kept; only the entries are released and their slots nulled.
void free_entries(Panel& p) {
    for (int k = 0; k < p.count; k++) {
        free_entry(p.entries[k]);
        p.entries[k] = nullptr;
    }
    p.count = 0;
}

FileEntry* current_entry(Panel& p) {
    int k = p.top + p.cursorRow;
    return p.count > 0 && k >= 0 && k < p.count ? p.entries[k] : nullptr;
}

// An exact match wins wherever it lies. Failing that, the first match without case is returned,
// else -1.
int find_entry_by_name(const Panel& p, const char* name) {
    int nocase = -1;
    for (int k = 0; k < p.count; k++) {
        const char* n = p.entries[k]->name;
        if (strcmp(n, name) == 0) return k;
        if (nocase < 0 && strcasecmp(n, name) == 0) nocase = k;
    }
    return nocase;
}

void initialise_panel(int i) {
    Panel& p = panels[i];
    strcpy(p.lastPath, p.path);
    p.previousPath[0] = 0;
    p.cursorRow = p.top = 0;
    p.count = 0;
    p.quickSearch[0] = 0;
    p.depth = -1;
    p.sort = i == 0 ? settings.leftsort : settings.rightsort;
    p.style = i == 0 ? settings.leftstyle : settings.rightstyle;
    p.type = i == 0 ? settings.lefttype : settings.righttype;
    p.showing = i == 0 ? settings.leftshowing : settings.rightshowing;
    p.tree = nullptr;
    p.treeSerial = 0;
    p.treeReload = false;
    p.rereadPending = false;
    // Brief style shows three columns per page, so its page holds three times listRows entries.
    p.pageSize = listRows * (p.style == STYLE_BRIEF ? 3 : 1);
    int type = p.type, style = p.style;
    // read_directory runs as for a plain listing in full style, whatever type and style the
    // settings give. Both are restored right after.
    p.type = TYPE_FILES;
    p.style = STYLE_FULL;
    read_directory(p);
    p.type = type;
    p.style = style;
    if (p.showing && !(p.type == TYPE_FILES && p.style == STYLE_TREE)) open_panel(i);
}

void open_panel(int i) {
    open_panel(panels[i]);
}

namespace {

// The clock is opened after the panels and lies above them: it comes off
// the screen before a panel window does and goes back on top afterwards.
bool take_clock_down() {
    bool clockWasOpen = clock_is_open();
    close_clock();
    return clockWasOpen;
}

// With putBackCells false the saved cells are cleared first, so the deleted window has none to put
// back.
void close_window_of(Panel& p, bool putBackCells) {
    if (!p.window) return;
    if (!putBackCells) p.window->savedCells.clear();
    delete p.window;
    p.window = nullptr;
}

} // namespace

// The clock comes down first and goes back on top afterwards. Side i gets its half of the screen:
// with 80 columns, side 1 spans columns 41 to 80 and rows 1 to listRows + 4. A failed allocation
// still leaves the panel marked as showing.
void open_panel(Panel& p) {
    int i = panel_side(p);
    if (i < 0) return;
    int W = columns / 2;
    uint8_t col = settings.colours[COLOUR_PANEL];
    bool clockWasOpen = take_clock_down();
    close_window_of(p, true);
    p.window = new (std::nothrow) Window(i * W + 1, 1, i * W + W, listRows + 4, col, col);
    p.showing = true;
    p.keepHidden = false;
    if (p.window) {
        draw_frame_title(p, col, i == 1);
        if (p.type == TYPE_FILES && p.rereadPending) read_directory(p);
        draw_panel(p);
    }
    if (clockWasOpen) open_clock();
}

void close_panel(int i) {
    close_panel(panels[i]);
}

void close_panel(Panel& p) {
    bool clockWasOpen = take_clock_down();
    close_window_of(p, true);
    p.showing = false;
    if (clockWasOpen) open_clock();
}

bool take_panels_down(bool putBackCells) {
    bool clockWasOpen = take_clock_down();
    // Windows close right before left, the reverse of the order put_panels_back opens them.
    for (int i = 1; panels && i >= 0; i--)
        close_window_of(panels[i], putBackCells);
    return clockWasOpen;
}

void put_panels_back(bool reopenClock) {
    for (int i = 0; panels && i < 2; i++)
        if (panels[i].showing) open_panel(i);
    if (reopenClock) open_clock();
}

// The mode is stored in the settings even for a tree panel, which then returns without a redraw.
// Unsorted mode rereads the directory. Other modes sort in place and put the cursor back on the
// entry it was on.
void change_sort_mode(Panel* ps, int i, int mode) {
    Panel& p = ps[i];
    p.sort = mode;
    (i == 0 ? settings.leftsort : settings.rightsort) = mode;
    char name[260] = "";
    if (FileEntry* e = current_entry(p)) strcpy(name, e->name);
    if (p.style == STYLE_TREE) return;
    if (mode == SORT_UNSORTED) {
        read_directory(p);
    } else {
        sort_panel(p);
        place_cursor_on_name(p, name);
    }
    draw_panel(p);
}
