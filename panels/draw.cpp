// Panel drawing in the full, brief, wide and tree styles.
#include "panels/draw.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/path_style.h"
#include "config/settings.h"
#include "core/base/globals.h"
#include "core/base/strings.h"
#include "core/base/text_width.h"
#include "panels/directory.h"
#include "panels/info.h"
#include "panels/sort.h"
#include "platform/files.h"
#include "terminal/screen.h"
#include "terminal/text.h"
#include "ui/window.h"

// Optional callback that writes the full path of the tree entry at a given index into a buffer of
// the given size. While it stays null, the tree style's status line shows the path of an empty
// buffer.
void (*tree_entry_path_hook)(Panel&, int, char*, int) = nullptr;

namespace {

constexpr char BOX_V = '\xB3', BOX_H = '\xC4', DBL_H = '\xCD';
constexpr char TEE_DOWN = '\xD1', TEE_UP = '\xCF', SEP_LEFT = '\xC7', SEP_RIGHT = '\xB6';
constexpr char SEP_UP = '\xC1', SEP_DOWN = '\xC2';

// Each panel owns half the screen's columns; inner_width below drops the two frame columns from
// that half.
int half_width() {
    return columns / 2;
}
int inner_width() {
    return half_width() - 2;
}
bool wide_layout() {
    return panel_wide_layout();
}
uint8_t colour(int slot) {
    return settings.colours[slot];
}
int pitch() {
    return brief_pitch();
}

// Inner columns of the vertical separators of a style's list rows.
std::vector<int> list_separators(int style, bool wide) {
    int x = layout_extra(inner_width());
    int b = brief_pitch();
    switch (style) {
    case STYLE_FULL:
        return wide ? std::vector<int>{38 + x, 49 + x, 58 + x}
                    : std::vector<int>{14 + x, 23 + x, 32 + x};
    case STYLE_BRIEF:
        return {b, 2 * b};
    case STYLE_WIDE:
        return wide ? std::vector<int>{11} : std::vector<int>{9};
    default:
        return {};
    }
}

// Inner columns where the status line's full-format columns begin.
std::vector<int> full_columns(bool wide) {
    int x = layout_extra(inner_width());
    return wide ? std::vector<int>{38 + x, 49 + x, 58 + x}
                : std::vector<int>{14 + x, 23 + x, 32 + x};
}

// The list area leaves out the frame and the three bottom rows: separator, status line and bottom
// frame.
void select_list_area(Panel& p) {
    Window* w = p.window;
    set_output_window(w->left + 1, w->top + 1, w->right - 1, w->bottom - 3);
}

void select_whole(Panel& p) {
    Window* w = p.window;
    set_output_window(w->left, w->top, w->right, w->bottom);
}

bool is_directory(const FileEntry& e) {
    return e.attributes & ATTR_DIRECTORY;
}

// The TypeColour of an entry, or -1 for a plain file or directory.
int type_colour(const FileEntry& e) {
    switch (e.type) {
    case ENTRY_LINK:
        return TYPE_COLOUR_LINK;
    case ENTRY_DANGLING:
        return TYPE_COLOUR_DANGLING;
    case ENTRY_FIFO:
        return TYPE_COLOUR_FIFO;
    case ENTRY_SOCKET:
        return TYPE_COLOUR_SOCKET;
    case ENTRY_DEVICE:
        return TYPE_COLOUR_DEVICE;
    default:
        return !is_directory(e) && e.executable ? TYPE_COLOUR_EXECUTABLE : -1;
    }
}

} // namespace

// 132 screen columns give a half of 66 and an inner width of 64, which is the smallest wide panel.
bool panel_wide_layout() {
    return inner_width() >= 64;
}

// Inner 64 gives 0 and inner 70 gives 6 in the wide layout. Inner 50 gives 12 and inner 30 gives 0
// in the narrow layout.
int layout_extra(int innerWidth) {
    int base = innerWidth >= 64 ? 64 : 38;
    return innerWidth > base ? innerWidth - base : 0;
}

// Each brief column takes a third of the extra width, so narrow inner width 50 gives 13 + 12/3 =
// 17.
int brief_pitch() {
    return (panel_wide_layout() ? 22 : 13) + layout_extra(inner_width()) / 3;
}

// Hours sit in the top 5 bits and minutes in the next 6, and the low 5 bits are ignored. 14:05
// gives " 14:05" in 24-hour mode, otherwise " 2:05p". Hour 0 shows as 12a, and hour 12 keeps 12
// with 'p'.
void format_entry_time(uint16_t time, int timemode, char out[8]) {
    int hours = time >> 11, minutes = (time >> 5) & 63;
    if (timemode == 24) {
        snprintf(out, 8, "%3d:%02d", hours % 100, minutes % 100);
        return;
    }
    char suffix = hours >= 12 ? 'p' : 'a';
    if (hours > 12) hours -= 12;
    if (hours == 0) hours = 12;
    snprintf(out, 8, "%2d:%02d%c", hours % 100, minutes % 100, suffix);
}

// Day is in the low 5 bits, month in the next 4, and the top 7 hold years counted from 80. A field
// of 44 gives 124, which reduces to 24. dateOrder 0 puts month first, 2 puts year first, and any
// other value puts day first.
void format_entry_date(uint16_t date, char out[16]) {
    int day = date & 31, month = (date >> 5) & 15, year = (date >> 9) + 80;
    while (year >= 100)
        year -= 100;
    int a, b, c;
    if (dateOrder == 0)
        a = month, b = day, c = year;
    else if (dateOrder == 2)
        a = year, b = month, c = day;
    else
        a = day, b = month, c = year;
    char text[40];
    snprintf(text, sizeof text, dateFormat[0] ? dateFormat : "%02d-%02d-%02d", a, b, c);
    // A custom dateFormat can produce longer text; cutting at 8 characters keeps the 9 copied
    // bytes, terminator included, within out.
    text[8] = 0;
    memcpy(out, text, 9);
}

// A directory with no known or zero size shows a marker instead of a number. Narrow example:
// 150,000,000 bytes exceeds 8 digits, so it becomes 146484 K, right-aligned in 7 columns plus the
// K.
void format_entry_size(const FileEntry& e, bool wide, char out[24]) {
    if (is_directory(e) && (!e.sizeKnown || e.size == 0)) {
        snprintf(out, 24, "\x10%s\x11", strcmp(e.name, "..") == 0 ? "UP-DIR" : "SUBDIR");
        return;
    }
    const uint64_t s = e.size, k = s / 1024, m = s / 1048576, g = s / 1073741824;
    if (wide) {
        if (s <= 9999999999ULL)
            snprintf(out, 24, "%10" PRIu64, s);
        else if (k <= 999999999)
            snprintf(out, 24, "%9" PRIu64 "K", k);
        else
            snprintf(out, 24, "%9" PRIu64 "M", m);
        return;
    }
    if (s < 100000000ULL)
        snprintf(out, 24, "%8" PRIu64, s);
    else if (k <= 9999999)
        snprintf(out, 24, "%7" PRIu64 "K", k);
    else if (m <= 9999999)
        snprintf(out, 24, "%7" PRIu64 "M", m);
    else
        snprintf(out, 24, "%7" PRIu64 "G", g);
}

// Does nothing for a hidden or windowless panel. Info and tree panels get a fixed centred label.
// List panels get the path, with tee marks over the list separators.
void draw_frame_title(Panel& p, uint8_t titleColour, bool roomForClock) {
    if (!p.showing || !p.window) return;
    int W = half_width();
    bool wide = wide_layout();
    select_whole(p);
    set_attribute(colour(COLOUR_PANEL));
    std::string line(size_t(W), DBL_H);
    line[0] = '\xC9';
    line[size_t(W - 1)] = '\xBB';
    const char* label = nullptr;
    if (p.type == TYPE_INFO)
        label = " INFO ";
    else if (p.style == STYLE_TREE)
        label = " TREE ";
    else {
        // The frame marks stand above the list's separators.
        std::vector<int> marks = list_separators(p.style, wide);
        // Marks are converted from inner columns to whole-window columns by adding one for the
        // left frame. The bounds check below keeps both corners intact.
        for (int& m : marks)
            m++;
        for (int m : marks)
            if (m > 1 && m < W) line[size_t(m - 1)] = TEE_DOWN;
    }
    put_text(1, 1, line.c_str());
    set_attribute(titleColour);
    if (label) {
        put_text(CENTRED, 1, label);
        return;
    }
    int R = 0;
    // R reserves columns at the right end for the clock, which needs 4 or 5 depending on the time
    // mode.
    if (roomForClock && settings.clock) R = settings.timemode == 24 ? 4 : 5;
    std::string shown = path_for_user(p.path);
    int len = text_columns(shown.c_str(), shown.size());
    // The path is centred and shifted left if it would reach past W-2-R. With W=40, a 10-column
    // path and R=0, x=15 and the text starts at column 16. If centring pushes x to 1 or below, a
    // shortened path starts at column 3.
    int x = W / 2 - (len + 1) / 2;
    if (x + len > W - 2 - R) x -= x + len - (W - 2 - R);
    if (x > 1)
        put_string(x + 1, 1, shown.c_str());
    else
        put_string(3, 1, path_for_user(p.path, W - 4 - R).c_str());
}

void draw_entry(const FileEntry& e, int style, uint8_t col, bool wide, int innerWidth) {
    int N;
    // Beyond 80 and 132 columns the name takes the extra width.
    int x = layout_extra(innerWidth);
    switch (style) {
    case STYLE_FULL:
        // Name widths end just before the first separator, for example 13 columns before separator
        // 14 in the narrow full style. Tree names lose 2 columns per depth level for the branch
        // prefix.
        N = (wide ? 37 : 13) + x;
        break;
    case STYLE_BRIEF:
        N = (wide ? 20 : 12) + x / 3;
        break;
    case STYLE_WIDE:
        N = (wide ? 53 : 29) + x;
        break;
    case STYLE_TREE:
        N = innerWidth - 2 * e.depth;
        break;
    default:
        N = 70 - 2 * e.depth;
        break; // the tree window
    }
    if (N < 1) N = 1;
    // Colour precedence: tagged, then type colour, then directory, then plain panel colour.
    // highlight_cursor passes an explicit colour to skip this choice.
    if (col == 0) {
        col = e.tagged              ? colour(COLOUR_TAGGED)
              : type_colour(e) >= 0 ? settings.typecolours[type_colour(e)]
              : is_directory(e)     ? colour(COLOUR_DIRECTORIES)
                                    : colour(COLOUR_PANEL);
    }
    std::vector<Cell> name;
    field_cells(e.name, strlen(e.name), N, col, TEXT_NAME, name);
    // A hidden entry is marked by overwriting the last cell of its name field.
    if (e.attributes & ATTR_HIDDEN) set_last_cell(name, make_cell(0xB0, col));
    set_attribute(col);
    std::vector<Cell> line;
    if (style == STYLE_BRIEF) {
        write_cells_clipped(name);
        return;
    }
    // In tree styles the size field is read as a bit set. Bit 31-k set means level k still has
    // siblings below, so its vertical line continues. The entry's own level picks between the two
    // branch forms.
    if (style != STYLE_FULL && style != STYLE_WIDE) {
        std::string prefix;
        uint64_t bits = e.size;
        for (int k = 1; k < e.depth; k++)
            prefix += (bits >> (31 - k)) & 1 ? std::string("\xB3 ") : std::string("  ");
        if (e.depth > 0) prefix += (bits >> (31 - e.depth)) & 1 ? "\xC3\xC4" : "\xC0\xC4";
        program_cells(prefix.c_str(), col, line);
        line.insert(line.end(), name.begin(), name.end());
        write_cells_clipped(line);
        return;
    }
    char size[24], date[16], time[8];
    format_entry_size(e, wide, size);
    char text[100];
    // Wide style shows size, separator, then name. Full style shows the name first, then size,
    // date and time, each after a separator.
    if (style == STYLE_WIDE) {
        snprintf(text, sizeof text, wide ? "%10s\xB3" : "%8s\xB3", size);
        program_cells(text, col, line);
        line.insert(line.end(), name.begin(), name.end());
    } else {
        format_entry_date(e.date, date);
        format_entry_time(e.time, settings.timemode, time);
        snprintf(text, sizeof text, wide ? "\xB3%10s\xB3%s\xB3%s" : "\xB3%s\xB3%s\xB3%s", size,
                 date, time);
        line = name;
        program_cells(text, col, line);
    }
    write_cells_clipped(line);
}

void position_at_cursor(Panel& p) {
    select_list_area(p);
    // In brief style cursorRow counts down the columns. With 20 rows, cursorRow 27 lands in column
    // 1, row 8, at x = pitch + 1.
    if (p.style == STYLE_BRIEF && listRows > 0) {
        int column = p.cursorRow / listRows, row = p.cursorRow % listRows;
        move_cursor(column * pitch() + 1, row + 1);
    } else {
        move_cursor(1, p.cursorRow + 1);
    }
}

void draw_panel(Panel& p) {
    int L = listRows;
    // pageSize is set even for hidden panels, so cursor movement works before the panel is shown.
    // Brief pages hold three columns of rows.
    p.pageSize = p.style == STYLE_BRIEF ? L * 3 : L;
    if (!p.showing || !p.window) return;
    if (p.type == TYPE_INFO) {
        draw_info_view(p);
        return;
    }
    // If the page shrank under the cursor, top advances so the cursor stays on the page's last
    // row.
    if (p.pageSize > 0 && p.cursorRow >= p.pageSize) {
        p.top += p.cursorRow - p.pageSize + 1;
        p.cursorRow = p.pageSize - 1;
    }
    bool wide = wide_layout();
    int I = inner_width(), W = half_width();
    select_list_area(p);
    // Blank rows keep the vertical separators so the columns continue below the last entry.
    std::string blank(size_t(I), ' ');
    for (int c : list_separators(p.style, wide))
        if (c >= 1 && c <= I) blank[size_t(c - 1)] = BOX_V;
    set_attribute(colour(COLOUR_PANEL));
    if (p.style != STYLE_BRIEF) {
        int r = 0;
        for (; r < L && p.top + r < p.count; r++) {
            move_cursor(1, r + 1);
            draw_entry(*p.entries[p.top + r], p.style, 0, wide, I);
        }
        set_attribute(colour(COLOUR_PANEL));
        for (; r < L; r++)
            put_text(1, r + 1, blank.c_str());
    } else {
        // All rows are cleared first because brief entries are placed column by column and need
        // not fill the page.
        for (int r = 0; r < L; r++)
            put_text(1, r + 1, blank.c_str());
        for (int k = 0; k < p.pageSize && p.top + k < p.count; k++) {
            move_cursor((k / L) * pitch() + 1, k % L + 1);
            draw_entry(*p.entries[p.top + k], p.style, 0, wide, I);
        }
    }
    // Separator line.
    select_whole(p);
    set_attribute(colour(COLOUR_PANEL));
    std::string sep(size_t(W), BOX_H);
    sep[0] = SEP_LEFT;
    sep[size_t(W - 1)] = SEP_RIGHT;
    // A string index equals an inner column number because index 0 is the frame. SEP_UP is written
    // after SEP_DOWN, so it wins where both fall on the same column.
    if (p.style != STYLE_TREE) {
        if (p.style != STYLE_FULL)
            for (int c : full_columns(wide))
                if (c < W - 1) sep[size_t(c)] = SEP_DOWN;
        for (int c : list_separators(p.style, wide))
            if (c < W - 1) sep[size_t(c)] = SEP_UP;
    }
    put_text(1, L + 2, sep.c_str());
    std::string bottom(size_t(W), DBL_H);
    bottom[0] = '\xC8';
    bottom[size_t(W - 1)] = '\xBC';
    if (p.style == STYLE_BRIEF || p.style == STYLE_WIDE)
        for (int c : full_columns(wide))
            if (c < W - 1) bottom[size_t(c)] = TEE_UP;
    put_text(1, L + 4, bottom.c_str());
    // A panel that shows only part of its directory says so.
    std::string filter = p.style == STYLE_TREE ? "*" : filter_text(p);
    if (filter != "*" && W > 8) {
        std::string mark = " " + filter + " ";
        if (int(mark.size()) > W - 4) mark = mark.substr(0, size_t(W - 5)) + "\x10 ";
        put_text(W / 2 - int(mark.size()) / 2 + 1, L + 4, mark.c_str());
    }
    // This catches a cursor left past the end of a shrunken listing. The cursor is put on the last
    // entry and the panel redrawn. On the second pass top+cursorRow is below count, so the
    // recursion stops.
    if (p.count > 0 && p.top + p.cursorRow >= p.count) {
        int last = p.count - 1;
        if (last < p.pageSize) {
            p.top = 0;
            p.cursorRow = last;
        } else {
            p.top = last - p.pageSize + 1;
            p.cursorRow = p.pageSize - 1;
        }
        draw_panel(p);
        return;
    }
    draw_status_line(p);
}

// An explicit colour is computed here because a non-zero colour bypasses draw_entry's own choice.
// An empty panel only redraws its status line.
void highlight_cursor(Panel* ps, int i, bool on) {
    Panel& p = ps[i];
    if (!p.showing || !p.window || p.type != TYPE_FILES) return;
    FileEntry* e = current_entry(p);
    uint8_t col;
    if (!e)
        col = on ? colour(COLOUR_HIGHLIGHT) : colour(COLOUR_PANEL);
    else if (e->tagged)
        col = on ? colour(COLOUR_HIGHLIGHT_TAGGED) : colour(COLOUR_TAGGED);
    else if (is_directory(*e))
        col = on ? colour(COLOUR_DIRECTORY_HIGH) : colour(COLOUR_DIRECTORIES);
    else
        col = on ? colour(COLOUR_HIGHLIGHT) : colour(COLOUR_PANEL);
    position_at_cursor(p);
    if (e) draw_entry(*e, p.style, col, wide_layout(), inner_width());
    draw_status_line(p);
}

void draw_status_line(Panel& p) {
    if (!p.showing || !p.window || p.type != TYPE_FILES) return;
    // An info panel on the other side describes this panel's current entry, so it is refreshed
    // first.
    Panel* other = other_panel(p);
    if (other && other->type == TYPE_INFO) {
        draw_info_entry(*other);
        select_whole(p);
    }
    int I = inner_width(), L = listRows;
    bool wide = wide_layout();
    select_whole(p);
    auto pad = [](std::string s, int n) {
        if (n < 0) n = 0;
        s.resize(size_t(n), ' ');
        return s;
    };
    // Only one message shows, in this order: drive not ready, quick search, tagged summary, then
    // the current entry.
    if (p.notReady) {
        set_attribute(colour(COLOUR_PANEL));
        put_text(2, L + 3, pad(" No disk in drive", I).c_str());
        return;
    }
    if (p.quickSearch[0]) {
        std::string q = p.quickSearch;
        // "Search: " takes 8 columns, so only the tail of the search text that fits in I-8 columns
        // is kept.
        if (8 + text_columns(q) > I)
            q = q.substr(text_tail(q.data(), q.size(), I - 8 > 0 ? I - 8 : 0));
        set_attribute(colour(COLOUR_TAGGED));
        put_field(2, L + 3, ("Search: " + q).c_str(), I, TEXT_CUT_PLAIN);
        return;
    }
    if (p.taggedCount > 0) {
        char count[16];
        snprintf(count, sizeof count, "%d", p.taggedCount);
        char bytes[32];
        // The byte count's width shrinks by the digits of the file count to keep the summary's
        // length steady. A single file gets a space in place of the plural 's'.
        format_number(p.taggedBytes, bytes, 11 - int(strlen(count)));
        char text[120];
        snprintf(text, sizeof text, "%s bytes in %s selected file%c", bytes, count,
                 p.taggedCount > 1 ? 's' : ' ');
        int len = int(strlen(text));
        std::string s(size_t(I > len ? (I - len) / 2 : 0), ' ');
        s += text;
        set_attribute(colour(COLOUR_TAGGED));
        put_text(2, L + 3, pad(s, I).c_str());
        return;
    }
    set_attribute(colour(COLOUR_PANEL));
    FileEntry* e = current_entry(p);
    // Brief and wide panels lack size, date and time columns, so the status line draws the entry
    // in full style.
    if (e && (p.style == STYLE_BRIEF || p.style == STYLE_WIDE)) {
        move_cursor(2, L + 3);
        draw_entry(*e, STYLE_FULL, colour(COLOUR_PANEL), wide, I);
        return;
    }
    std::string text;
    unsigned flags = TEXT_CUT_PLAIN;
    if (!e)
        text = "Directory is empty";
    else if (p.style == STYLE_TREE) {
        char path[600] = "";
        if (tree_entry_path_hook) tree_entry_path_hook(p, p.top + p.cursorRow, path, sizeof path);
        text = path_for_user(path, I - 2);
    } else {
        text = e->name;
        flags |= TEXT_NAME;
        // A link says where it leads.
        std::string target;
        // A link whose target can be read shows "name -> target". TEXT_NAME is cleared because the
        // combined text is no longer just a name.
        if ((e->type == ENTRY_LINK || e->type == ENTRY_DANGLING) &&
            read_link(entry_program_path(p, e->name), target) == 0) {
            text = name_for_user(e->name) + " -> " + target;
            flags &= ~unsigned(TEXT_NAME);
        }
    }
    // The field takes I-2 columns between one leading and one trailing space.
    put_text(2, L + 3, " ");
    write_field(text.c_str(), I - 2, flags);
    write_text(" ");
}
