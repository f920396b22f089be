// Cursor movement, tagging, group select, compare, quick search, panels on/off.
#include "panels/navigate.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>

#include "config/path_style.h"
#include "config/settings.h"
#include "core/base/globals.h"
#include "core/base/strings.h"
#include "core/base/text_width.h"
#include "core/base/utf8.h"
#include "panels/directory.h"
#include "panels/draw.h"
#include "platform/drives.h"
#include "platform/fuse_mount.h"
#include "platform/term.h"
#include "terminal/screen.h"
#include "terminal/text.h"
#include "ui/input_line.h"
#include "ui/window.h"

// Kept between calls, so each group select starts from the pattern used last. edit_line edits it
// in place within its 260 bytes.
char groupPattern[260] = "*";

namespace {

bool is_files(const Panel& p) {
    return p.showing && p.window && p.type == TYPE_FILES;
}
bool is_dir(const FileEntry& e) {
    return e.attributes & ATTR_DIRECTORY;
}
bool wide_layout() {
    return panel_wide_layout();
}

// The output area is the window inside its frame, with the bottom frame row and the two rows above
// it left out.
void select_list_area(Panel& p) {
    Window* w = p.window;
    set_output_window(w->left + 1, w->top + 1, w->right - 1, w->bottom - 3);
    set_attribute(settings.colours[COLOUR_PANEL]);
}

// Draws entry k at its place on the page (automatic colour), if visible.
void draw_entry_at(Panel& p, int k) {
    // Entries outside the current page, or past the end of the list, are not drawn.
    if (!is_files(p) || k < p.top || k >= p.top + p.pageSize || k >= p.count) return;
    int off = k - p.top;
    select_list_area(p);
    // In brief style, entries run down columns of listRows rows. With listRows 20 and off 45, the
    // entry sits in the third column, row 6, at x = 2 * brief_pitch() + 1.
    if (p.style == STYLE_BRIEF && listRows > 0)
        move_cursor((off / listRows) * brief_pitch() + 1, off % listRows + 1);
    else
        move_cursor(1, off + 1);
    draw_entry(*p.entries[k], p.style, 0, wide_layout(), columns / 2 - 2);
}

// One row of the list area blank with the style's separators.
void blank_row(Panel& p, int row) {
    int I = columns / 2 - 2;
    std::string s(size_t(I), ' ');
    bool wide = wide_layout();
    static const int briefCols[2][2] = {{13, 26}, {22, 44}};
    static const int fullCols[2][3] = {{14, 23, 32}, {38, 49, 58}};
    if (p.style == STYLE_BRIEF) {
        for (int c : briefCols[wide])
            if (c <= I) s[size_t(c - 1)] = '\xB3';
    } else if (p.style == STYLE_FULL) {
        for (int c : fullCols[wide])
            if (c <= I) s[size_t(c - 1)] = '\xB3';
    } else if (p.style == STYLE_WIDE) {
        if ((wide ? 11 : 9) <= I) s[size_t((wide ? 11 : 9) - 1)] = '\xB3';
    }
    select_list_area(p);
    put_text(1, row, s.c_str());
}

// The drive letter of a key (either case), or 0.
char drive_letter_of(int k) {
    // Subtracting 32 turns an ASCII lowercase letter into its uppercase form.
    if (k >= 'a' && k <= 'z') return char(k - 32);
    if (k >= 'A' && k <= 'Z') return char(k);
    return 0;
}

} // namespace

// After adding delta, the cursor is first clamped to the last entry. It returns at once if the
// cursor still lies on the page and scroll lock is off. Otherwise s is how far top must move. A
// move of one line scrolls the screen and draws only the newly exposed entries; larger moves
// redraw the whole panel.
void move_panel_cursor(Panel& p, int delta) {
    if (!is_files(p) || p.count == 0) return;
    p.cursorRow += delta;
    if (p.top + p.cursorRow > p.count - 1) p.cursorRow = p.count - p.top - 1;
    bool lock = inputState.scrollLock;
    if (p.cursorRow >= 0 && p.cursorRow < p.pageSize && !lock) return;
    // At the start of the list, a cursor above the first row is held at row 0 instead of
    // scrolling.
    if (p.top == 0 && p.cursorRow < 0) {
        p.cursorRow = 0;
        return;
    }
    int s;
    if (!lock) {
        // Without scroll lock, the page moves just enough to bring the cursor back onto its first
        // or last row. For example, pageSize 20 and cursorRow 21 give s = 2.
        s = p.cursorRow < 0 ? p.cursorRow : p.cursorRow - p.pageSize + 1;
    } else {
        // Scroll lock keeps the cursor mid-page, bounded so that the page neither runs past the
        // end nor before the start. With count 100, top 0, pageSize 20 and cursorRow 15, s = 5, so
        // top becomes 5 and cursorRow 10.
        s = p.cursorRow - p.pageSize / 2;
        if (p.top + s + p.pageSize > p.count) s = p.count - p.pageSize - p.top;
        if (p.top + s < 0) s = -p.top;
    }
    int L = listRows;
    if (s == 1) {
        select_list_area(p);
        move_cursor(1, 1);
        scroll_up_lines(1);
        p.top++;
        p.cursorRow--;
        // In brief style the page is three columns, so the entry at the top of each next column
        // must move to the bottom of the one before. The last row is blanked and the bottom entry
        // of each column is redrawn.
        if (p.style == STYLE_BRIEF) {
            blank_row(p, L);
            int last = p.top + p.pageSize - 1;
            for (int k : {last - 2 * L, last - L, last})
                draw_entry_at(p, k);
        } else {
            draw_entry_at(p, p.top + p.pageSize - 1);
        }
    } else if (s == -1) {
        select_list_area(p);
        move_cursor(1, 1);
        insert_line();
        p.top--;
        p.cursorRow++;
        // This mirrors the case above: after inserting a line, the top row of each of the three
        // columns is blanked and redrawn.
        if (p.style == STYLE_BRIEF) {
            blank_row(p, 1);
            for (int k : {p.top, p.top + L, p.top + 2 * L})
                draw_entry_at(p, k);
        } else {
            draw_entry_at(p, p.top);
        }
    } else if (s != 0) {
        p.top += s;
        if (p.top < 0) p.top = 0;
        p.cursorRow -= s;
        if (p.cursorRow < 0) p.cursorRow = 0;
        draw_panel(p);
    }
}

void page_up(Panel& p) {
    if (!is_files(p)) return;
    if (p.top == 0) {
        p.cursorRow = 0;
    } else {
        // Moving top back a page while adding pageSize to cursorRow keeps the same entry; the
        // clamp then puts the cursor on the last row. With top 30, cursorRow 3 and pageSize 20,
        // the cursor lands on entry 29, just above the old page. Near the start, with top 5 and
        // cursorRow 3, it stays on entry 8.
        p.top -= p.pageSize;
        p.cursorRow += p.pageSize;
        if (p.top < 0) {
            p.cursorRow += p.top;
            p.top = 0;
        }
        if (p.cursorRow >= p.pageSize) p.cursorRow = p.pageSize - 1;
        if (inputState.scrollLock) p.cursorRow = p.pageSize / 2;
    }
    draw_panel(p);
}

void page_down(Panel& p) {
    if (!is_files(p) || p.count == 0) return;
    if (p.top + p.pageSize >= p.count) {
        p.cursorRow = p.count - p.top - 1;
    } else {
        // cursorRow goes negative here and is raised to 0 below, so the cursor lands on the first
        // entry of the new page. With top 0, cursorRow 5 and pageSize 20, that is entry 20.
        p.top += p.pageSize;
        p.cursorRow -= p.pageSize;
        // When a full list no longer fits below the new top, top is pinned to the end and the
        // cursor keeps its old entry. With count 50, listRows 20, top 20 and cursorRow 5, top
        // becomes 30 and the cursor goes to entry 30.
        if (p.top + listRows > p.count) {
            int k = p.top + p.cursorRow;
            p.top = p.count - listRows;
            if (p.top < 0) p.top = 0;
            p.cursorRow = k - p.top;
        }
        if (p.cursorRow < 0) p.cursorRow = 0;
        if (inputState.scrollLock) p.cursorRow = p.pageSize / 2;
        if (p.top + p.cursorRow >= p.count) p.cursorRow = p.count - p.top - 1;
    }
    draw_panel(p);
}

void column_left(Panel& p) {
    if (!is_files(p)) return;
    int L = listRows;
    // If the cursor is in the first column and a column exists before the page, the page shifts by
    // a column. The cursor keeps its screen cell and so moves L entries back.
    if (p.top >= L && p.cursorRow < L) {
        p.top -= L;
        draw_panel(p);
    } else {
        move_panel_cursor(p, -L);
    }
}

void column_right(Panel& p) {
    if (!is_files(p)) return;
    int L = listRows;
    // In the third column, with an entry L further on, the page shifts right by one column instead
    // of the cursor moving.
    if (p.top + p.cursorRow + L < p.count && p.cursorRow >= 2 * L) {
        p.top += L;
        draw_panel(p);
    } else {
        move_panel_cursor(p, L);
    }
}

// An unknown name leaves cursorRow as it was, but the page is still adjusted so that the cursor
// lies on it.
void place_cursor_on_name(Panel& p, const char* name) {
    int k = find_entry_by_name(p, name);
    if (k >= 0) p.cursorRow = k - p.top;
    if (p.cursorRow < 0) {
        p.top += p.cursorRow;
        p.cursorRow = 0;
    }
    if (p.pageSize > 0 && p.cursorRow >= p.pageSize) {
        p.top += p.cursorRow - p.pageSize + 1;
        p.cursorRow = p.pageSize - 1;
    }
    if (p.top < 0) p.top = 0;
}

// The count and byte total change only when the state really flips, so tagging an entry twice does
// not count it twice. The ".." entry and tree listings are never tagged.
void set_tag(Panel& p, int index, int how) {
    if (p.type != TYPE_FILES || p.style == STYLE_TREE) return;
    if (index < 0 || index >= p.count) return;
    FileEntry& e = *p.entries[index];
    if (strcmp(e.name, "..") == 0) return;
    bool state = how > 0 ? true : how < 0 ? false : !e.tagged;
    if (state == e.tagged) return;
    e.tagged = state;
    p.taggedCount += state ? 1 : -1;
    if (state)
        p.taggedBytes += e.size;
    else
        p.taggedBytes -= e.size;
    draw_entry_at(p, index);
}

void tag_all(Panel& p, int how) {
    // Directories are included only when settings.tagdirs is set or everything is being untagged.
    // An invert therefore skips directories unless tagdirs is set.
    for (int k = 0; k < p.count; k++)
        if (!is_dir(*p.entries[k]) || settings.tagdirs || how == -1) set_tag(p, k, how);
}

void group_select(Panel& p, int how) {
    int rc;
    {
        // The braces end the Window's lifetime before any entry is redrawn by set_tag.
        Window w(-1, 6, 24, 10, settings.colours[COLOUR_MESSAGES],
                 settings.colours[COLOUR_MESSAGES]);
        put_text(2, 1, how > 0 ? "Select the files" : "Unselect the files");
        rc = edit_line(w, groupPattern, 2, 2, 20, 259, 0);
    }
    // A result of -1 abandons the dialog and leaves every tag unchanged.
    if (rc == -1) return;
    for (int k = 0; k < p.count; k++) {
        FileEntry& e = *p.entries[k];
        if ((!is_dir(e) || settings.tagdirs || how < 0) && wildcard_match(groupPattern, e.name))
            set_tag(p, k, how);
    }
}

// The left side starts all untagged and the right side all tagged, so right entries that are
// missing on the left stay tagged. A left entry is tagged when the right lacks it or holds an
// older copy. A right entry is untagged when the left copy is as new or newer. Equal stamps tag
// neither. Names are matched by find_entry_by_name, which falls back to a match without case.
void compare_directories() {
    Panel& l = panels[0];
    Panel& r = panels[1];
    for (int k = 0; k < l.count; k++)
        l.entries[k]->tagged = false;
    for (int k = 0; k < r.count; k++)
        r.entries[k]->tagged = strcmp(r.entries[k]->name, "..") != 0;
    for (int k = 0; k < l.count; k++) {
        FileEntry& a = *l.entries[k];
        if (strcmp(a.name, "..") == 0) continue;
        int j = find_entry_by_name(r, a.name);
        FileEntry* match = j >= 0 ? r.entries[j] : nullptr;
        if (!match) {
            a.tagged = true;
            continue;
        }
        // Date goes in the high 16 bits and time in the low 16, so a single unsigned comparison
        // orders the stamps by date first, then by time.
        uint32_t sa = uint32_t(a.date) << 16 | a.time,
                 sb = uint32_t(match->date) << 16 | match->time;
        if (sa >= sb) match->tagged = false;
        if (sa > sb) a.tagged = true;
    }
    // Tags were set directly above, so directories are cleared and both counters are rebuilt from
    // scratch before each panel is redrawn.
    for (Panel* p : {&l, &r}) {
        p->taggedCount = 0;
        p->taggedBytes = 0;
        for (int k = 0; k < p->count; k++) {
            FileEntry& e = *p->entries[k];
            if (is_dir(e)) e.tagged = false;
            if (e.tagged) {
                p->taggedCount++;
                p->taggedBytes += e.size;
            }
        }
        draw_panel(*p);
    }
}

namespace {

// Walks from start by step looking for a name with the quick-search prefix.
int search_from(Panel& p, int start, int step, bool wrap) {
    // Walks in the direction of step. Only a forward search wraps, going on from entry 0 up to
    // just before start.
    for (int k = start; k >= 0 && k < p.count; k += step)
        if (starts_with_nocase(p.entries[k]->name, p.quickSearch)) return k;
    if (wrap)
        for (int k = 0; k < start && k < p.count; k++)
            if (starts_with_nocase(p.entries[k]->name, p.quickSearch)) return k;
    return -1;
}

// One search step: c appended (or 0 to search again by step).
void search_step(Panel& p, int c, int step) {
    int cur = p.top + p.cursorRow;
    size_t len = strlen(p.quickSearch);
    if (c != 0) {
        // One byte is always left for the terminator; a character that would not fit is dropped.
        if (len + 1 >= sizeof p.quickSearch) return;
        // Names carry a host backslash as "/": search for it that way.
        p.quickSearch[len] = c == '\\' ? '/' : char(c);
        p.quickSearch[len + 1] = 0;
        // A character typed as several bytes is searched for once it is whole.
        if (utf8_mode() && (uint8_t(c) & 0x80)) {
            if (utf8_incomplete_end(p.quickSearch, len + 1)) return;
            len = utf8_back(p.quickSearch, len + 1); // not found: the whole character goes
        }
    }
    if (step == 0) step = 1;
    // A new character searches from the current entry itself, so that entry stays chosen while it
    // still matches. A repeated search starts one step away and does not wrap.
    int k = c != 0 ? search_from(p, cur, 1, true) : search_from(p, cur + step, step, false);
    if (k >= 0)
        move_panel_cursor(p, k - cur);
    else if (c != 0)
        p.quickSearch[len] = 0;
}

} // namespace

// Returns false at once on an empty panel. Without sticky Alt it takes one search step and returns
// false. With sticky Alt it reads keys itself until one ends the search: the key is put in outKey,
// and the result is true unless that key is Esc.
bool quick_search(int c, Panel& p, KeyCode& outKey, InputEvent& event, int step) {
    if (p.count == 0) return false;
    FileEntry* e = current_entry(p);
    // A prefix the current entry no longer matches is dropped, for example after the cursor was
    // moved some other way.
    if (e && !starts_with_nocase(e->name, p.quickSearch)) p.quickSearch[0] = 0;
    search_step(p, c, step);
    int panelIndex = panel_side(p);
    if (!settings.stickyalt || !p.quickSearch[0] || !p.window || panelIndex < 0) return false;
    for (;;) {
        highlight_cursor(p.pair, panelIndex, true);
        // The text cursor sits after the prefix, 10 columns in, but never past the panel's half of
        // the screen.
        int col = text_columns(p.quickSearch) + 10;
        if (col > columns / 2) col = columns / 2;
        set_output_window(p.window->left, p.window->top, p.window->right, p.window->bottom);
        move_cursor(col, listRows + 3);
        set_cursor_size(10);
        int scan = 0;
        int k = read_input(&scan, &event);
        set_cursor_size(0);
        if (k == SHIFT_CHANGE) continue;
        if (k == 0) {
            // A key read as 0 is an extended key: its scan code is offset by 1000 and then passed
            // through alt_key_to_char.
            k = 1000 + scan;
            k = alt_key_to_char(k, event);
        }
        highlight_cursor(p.pair, panelIndex, false);
        if (k == KEY_ALT_UP || k == KEY_ALT_DOWN) {
            search_step(p, 0, k == KEY_ALT_UP ? -1 : 1);
            continue;
        }
        if (k == 8 || k == KEY_ALT_BACKSPACE) {
            size_t len = strlen(p.quickSearch);
            // Removing the last character uses text_prev, so a multi-byte character is dropped
            // whole. An empty prefix ends the search and hands the key back.
            if (len > 0) p.quickSearch[text_prev(p.quickSearch, len, len)] = 0;
            if (!p.quickSearch[0]) {
                outKey = k;
                return false;
            }
            int cur = p.top + p.cursorRow;
            int found = search_from(p, cur, 1, true);
            if (found >= 0) move_panel_cursor(p, found - cur);
            continue;
        }
        if (k >= 32 && k <= 255) {
            search_step(p, k, 1);
            continue;
        }
        p.quickSearch[0] = 0;
        outKey = k;
        return k != 27;
    }
}

void auto_scroll(Panel& p, int row, int tagValue) {
    int index = panel_side(p);
    if (!is_files(p) || index < 0) return;
    // Row 0 scrolls upwards; any other row scrolls downwards.
    int dir = row == 0 ? -1 : 1;
    // The button that started it: the right one paints tags, the left one does not.
    uint16_t moving = tagValue != 0 ? 0x08 : 0x02;
    for (;;) {
        int before = p.top + p.cursorRow, oldTop = p.top;
        highlight_cursor(p.pair, index, false);
        // Each pass moves one entry and tags it when tagValue is set. An optional delay applies
        // only when the page actually scrolled outside a windowed session.
        move_panel_cursor(p, dir);
        if (tagValue != 0 && p.count > 0) set_tag(p, p.top + p.cursorRow, tagValue);
        highlight_cursor(p.pair, index, true);
        if (settings.scrolldelay && !windowedSession && p.top != oldTop)
            term_wait_input(settings.scrolldelay);
        term_wait_input(0);
        MousePacket m;
        bool stop = false;
        if (term_read_mouse(m)) {
            inputState.previousButtons = m.buttons;
            inputState.mouseRow = m.row;
            inputState.mouseColumn = m.col;
            if (!(m.buttons & moving)) {
                stop = true; // a release, a press, another button
            } else {
                int winRow = m.row + 1 - p.window->top; // 0 is the top frame
                int L = listRows;
                // Scrolling goes on only while the pointer stays on the top frame row when going
                // up, or within the three rows below the list when going down. With the window's
                // top at 1, a mouse row of 0 gives winRow 0.
                stop = dir < 0 ? winRow != 0 : (winRow < L + 1 || winRow > L + 3);
            }
        }
        // It also stops when the cursor did not move, which happens at either end of the list.
        if (stop || p.top + p.cursorRow == before) break;
    }
    highlight_cursor(p.pair, index, false);
}

// When any panel shows, the shown ones close and are marked to reopen, and the hidden ones are
// marked to stay hidden. When none shows, the unmarked ones reopen. If both were marked, both
// open. For example, with only the left panel shown, one call closes it and the next opens the
// left panel alone.
void panels_on_off(Panel* ps) {
    if (ps[0].showing || ps[1].showing) {
        bool was[2] = {ps[0].showing, ps[1].showing};
        for (int i = 0; i < 2; i++) {
            if (was[i]) {
                close_panel(ps[i]);
                ps[i].keepHidden = false;
            } else {
                ps[i].keepHidden = true;
            }
        }
        return;
    }
    if (ps[0].keepHidden && ps[1].keepHidden) ps[0].keepHidden = ps[1].keepHidden = false;
    for (int i = 0; i < 2; i++)
        if (!ps[i].keepHidden) open_panel(ps[i]);
}

void swap_panels() {
    bool clockWasOpen = take_panels_down();
    // Both panels share the same pair array, so side lookups stay right after the swap. The
    // windows are already closed, and put_panels_back reopens each shown panel on its new side.
    std::swap(panels[0], panels[1]);
    // Each side's saved filter goes with its panel.
    std::swap(settings.leftfilter, settings.rightfilter);
    put_panels_back(clockWasOpen);
}

namespace {

// Retry window for a drive that cannot be read; returns the letter to try or 0 to abandon.
char drive_error_prompt(char letter) {
    uint8_t err = settings.colours[COLOUR_ERRORS];
    Window w(-1, -3, 48, 4, err, err);
    put_text(CENTRED, 1, "Error reading drive. Press ENTER to retry,");
    put_text(CENTRED, 2, "ESC to abort or a new drive letter:");
    // Keys other than Esc, Enter or a letter are ignored. A letter is returned in uppercase.
    for (;;) {
        char s[2] = {letter, 0};
        set_attribute(settings.colours[COLOUR_INPUT_FIELDS]);
        put_text(42, 2, s);
        move_cursor(42, 2);
        set_cursor_size(10);
        InputEvent ev;
        int k = read_key(&ev);
        set_cursor_size(0);
        if (k == 27) return 0;
        if (k == 13) return letter;
        if (char d = drive_letter_of(k)) return d;
    }
}

} // namespace

int set_drive(Panel* ps, int side, char letter, int mode) {
    letter = char(toupper(uint8_t(letter)));
    std::string dir;
    // Asks again until the drive's current directory can be read. A 0 from the prompt abandons the
    // change, and the panel is left as it was.
    while (query_current_directory(letter, dir) != 0) {
        letter = drive_error_prompt(letter);
        if (letter == 0) return -1;
    }
    Panel& p = ps[side];
    snprintf(p.path, sizeof p.path, "%s", dir.c_str());
    p.taggedCount = 0;
    p.cursorRow = p.top = 0;
    p.type = TYPE_FILES;
    // A tree panel takes the other panel's style, or full style when that one is a tree too.
    if (p.style == STYLE_TREE)
        p.style = ps[1 - side].style == STYLE_TREE ? STYLE_FULL : ps[1 - side].style;
    change_directory(ps, side, "", false);
    p.depth = -1;
    // Only a change from the dialog (mode 0) opens a panel that was hidden.
    if (mode == 0 && !p.showing) open_panel(p);
    return 0;
}

void choose_drive(int side) {
    uint32_t bits = drive_bits();
    std::string letters;
    // Bit d of the mask stands for drive letter 'A' + d.
    for (int d = 0; d < 26; d++)
        if (bits & (1u << d)) letters += char('A' + d);
    int n = int(letters.size());
    if (n == 0) return;
    int selected = 0;
    for (int k = 0; k < n; k++)
        if (letters[size_t(k)] == toupper(uint8_t(panels[side].path[0]))) selected = k;
    // Each letter takes 3 cells for up to 12 drives, 2 for up to 18, and 1 beyond that.
    int cell = n <= 12 ? 3 : n <= 18 ? 2 : 1;
    int lineLen = n * cell;
    int w = lineLen > 20 ? lineLen : 20;
    // Where a letter leads on the host: a mount of the program's shows what it stands for.
    auto where_of = [](char d) {
        std::string root = std::string(1, d) + ":\\";
        std::string where = path_for_user(root), host;
        if (where == root && drive_host_dir(d, host)) where = made_mount_shown_path(host);
        return where;
    };
    // Room for the longest place a drive leads to, within the screen.
    for (char d : letters)
        w = std::max(w, text_columns(where_of(d)) + 2);
    // The width is capped to the screen, made even, and then given 2 more cells. For example, 33
    // becomes 34 and then 36.
    w = std::min(w, columns - 6);
    w = w + (w % 2) + 2;
    int W = columns / 2;
    // The window is centred over this side's half and clamped so that its w + 2 columns fit on
    // screen. With 80 columns, side 1 and w 34, left is 43.
    int left = std::clamp(side * W + W / 2 - w / 2, 0, std::max(0, columns - w - 2));
    uint8_t msg = settings.colours[COLOUR_MESSAGES];
    char chosen = 0;
    {
        Window win(left, 6, left + w + 1, 12, msg, msg);
        char title[40];
        snprintf(title, sizeof title, "Choose %s drive:", side == 0 ? "left" : "right");
        put_text(CENTRED, 2, title);
        // Centres the row of letters within w. With w 34 and lineLen 24, start is 6.
        int start = w / 2 + 1 - (lineLen + 1) / 2;
        // A cell of 3 holds its letter in the middle, smaller cells at their start.
        auto cell_text = [&](int k) {
            std::string t(size_t(cell), ' ');
            t[cell == 3 ? 1 : 0] = letters[size_t(k)];
            return t;
        };
        for (int k = 0; k < n; k++)
            put_text(start + k * cell, 4, cell_text(k).c_str());
        for (;;) {
            std::string t = cell_text(selected);
            set_attribute(settings.colours[COLOUR_HIGHLIGHT]);
            put_text(start + selected * cell, 4, t.c_str());
            // Where the chosen letter leads on the host.
            set_attribute(msg);
            std::string root = std::string(1, letters[size_t(selected)]) + ":\\";
            std::string where = path_for_user(root, w - 2);
            // When path_for_user leaves the root unchanged, where_of names the host directory the
            // drive leads to instead, cut to the window.
            if (where == root) where = where_of(letters[size_t(selected)]).substr(0, size_t(w - 2));
            std::string line(size_t(w), ' ');
            line.replace(size_t((w - int(where.size())) / 2), where.size(), where);
            put_string(1, 5, line.c_str());
            InputEvent ev;
            int k = read_key(&ev);
            win.select_inset(1, 1, 1, 1);
            set_attribute(msg);
            put_text(start + selected * cell, 4, t.c_str());
            if (k == KEY_MOUSE) {
                // A right-button release chooses the highlighted letter. A negative result from
                // mouse_on_buttons ends the dialog without a choice.
                if (ev.kind == MOUSE_RIGHT_RELEASE) {
                    chosen = letters[size_t(selected)];
                    break;
                }
                int kind = ev.kind;
                int v = win.mouse_on_buttons(ev);
                if (v < 0) break;
                if (ev.row == 4 && (kind == MOUSE_LEFT_PRESS || kind == MOUSE_LEFT_RELEASE ||
                                    kind == MOUSE_DOUBLE_CLICK || kind == MOUSE_RIGHT_PRESS)) {
                    int idx = (ev.column - start) / cell;
                    // The check on start is needed because integer division rounds toward zero.
                    // With cell 3 and start 6, column 4 gives (4 - 6) / 3 = 0, which would
                    // otherwise pick the first letter.
                    if (ev.column >= start && idx >= 0 && idx < n) {
                        selected = idx;
                        if (kind == MOUSE_LEFT_RELEASE) {
                            chosen = letters[size_t(selected)];
                            break;
                        }
                    }
                }
                win.select_inset(1, 1, 1, 1);
                continue;
            }
            // Left and Right wrap around the ends. A typed letter chooses its drive at once, but
            // only if that drive exists.
            if (k == KEY_HOME)
                selected = 0;
            else if (k == KEY_END)
                selected = n - 1;
            else if (k == KEY_LEFT)
                selected = selected > 0 ? selected - 1 : n - 1;
            else if (k == KEY_RIGHT)
                selected = selected < n - 1 ? selected + 1 : 0;
            else if (k == 13) {
                chosen = letters[size_t(selected)];
                break;
            } else if (k == 27)
                break;
            else if (char d = drive_letter_of(k)) {
                size_t pos = letters.find(d);
                if (pos != std::string::npos) {
                    chosen = letters[pos];
                    break;
                }
            }
        }
    }
    // The drive is set only after the dialog window's block has ended.
    if (chosen) set_drive(panels, side, chosen, 0);
}
