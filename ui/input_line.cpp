// One-line editor with horizontal scrolling and button focus.
#include "ui/input_line.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "core/base/line_edit.h"
#include "core/base/text_width.h"
#include "core/base/utf8.h"
#include "terminal/screen.h"
#include "terminal/text.h"

namespace {

// Draws from byte off to the end of the text, with put_field cutting it to width. The caller's
// attribute is restored afterwards.
void draw_field(const char* text, int len, int off, int x, int y, int width, uint8_t attr) {
    std::string shown;
    if (off < len) shown.assign(text + off, size_t(len - off));
    uint8_t saved = screenState.attribute;
    set_attribute(attr);
    put_field(x, y, shown.c_str(), width, TEXT_CUT_PLAIN);
    set_attribute(saved);
}

// Byte position of the character under a column of the field (or the end).
int position_at_column(const char* text, int len, int off, int column) {
    // Adds up display columns from off and stops at the first character that would pass column.
    // With widths 1 and 2, column 2 gives the second character's start, because 1+2 > 2.
    int pos = off, cols = 0;
    while (pos < len) {
        TextChar t = text_char(text + pos, size_t(len - pos));
        if (cols + t.cols > column) break;
        cols += t.cols;
        pos += int(t.bytes);
    }
    return pos;
}

} // namespace

int edit_line(Window& window, char* text, int x, int y, int width, int maxLength, int attribute) {
    // A negative maxLength selects the navigation form. Its absolute value, capped at
    // EDIT_LINE_LIMIT, is the byte limit, and width is clamped to 1..99.
    bool navigation = maxLength < 0;
    int limit = std::abs(maxLength);
    if (limit > EDIT_LINE_LIMIT) limit = EDIT_LINE_LIMIT;
    if (width > 99) width = 99;
    if (width < 1) width = 1;
    uint8_t attr = attribute ? uint8_t(attribute) : settings.colours[COLOUR_INPUT_FIELDS];
    // The text as passed in, before any cut; Esc copies it back.
    std::string kept(text);
    int cut = int(strlen(text));
    // An over-long text is cut at limit. In UTF-8 mode the cut steps back over continuation bytes
    // (10xxxxxx), so no character is split.
    if (cut > limit) {
        cut = limit;
        while (utf8_mode() && cut > 0 && (uint8_t(text[cut]) & 0xC0) == 0x80)
            cut--;
        text[cut] = 0;
    }
    LineEdit e = line_edit_of(text, 0, limit);
    int& pos = e.cursor;
    int& len = e.length;
    int off = 0;
    // The first printable key replaces the whole text instead of inserting into it.
    bool firstKey = true;
    // F10 leaves the field only when the window's third button carries the value 1068.
    bool f10Tree = window.buttonCount >= 3 && window.buttons[2].value == 1068;
    // The interior as the caller selected it, so drawing stays relative to it.
    ScreenState area;
    save_screen_state(area);
    set_cursor_size(10);
    int k = 0;
    std::string typed; // bytes of a character still arriving
    do {
        // Reselects the field's area on every pass, because drawing the buttons changes the output
        // window.
        set_output_window(area.windowLeft + 1, area.windowTop + 1, area.windowRight + 1,
                          area.windowBottom + 1);
        // Scrolls so the cursor stays visible: off moves left to the cursor, or moves right
        // through text_tail until the text from off to the cursor fits width.
        if (pos < off)
            off = pos;
        else if (text_columns(text + off, size_t(pos - off)) > width)
            off = int(text_tail(text, size_t(pos), width));
        draw_field(text, len, off, x, y, width, attr);
        move_cursor(x + text_columns(text + off, size_t(pos - off)), y);
        InputEvent ev;
        int scan = 0;
        // What the window shows, kept before the wait: a shrinking screen cuts it off.
        std::vector<Cell> shown = window.contents();
        int oldLeft = window.left, oldTop = window.top;
        k = read_input(&scan, &ev);
        if (k == SHIFT_CHANGE) {
            // After a resize the window moves into the screen and the field with it.
            window.follow_screen_size(shown);
            // The saved area moves by the same offset as the window, so the field stays in place
            // inside the window.
            int dx = window.left - oldLeft, dy = window.top - oldTop;
            area.windowLeft += dx;
            area.windowRight += dx;
            area.windowTop += dy;
            area.windowBottom += dy;
            continue;
        }
        bool printable = k >= 32 && k <= 255 && k != 127; // 127 is Ctrl-Backspace
        if (firstKey && printable) {
            len = 0;
            pos = 0;
            text[0] = 0;
        }
        // firstKey ends with the first key that gets this far.
        firstKey = firstKey && (k == SHIFT_CHANGE);
        if (printable) {
            // A character typed as several bytes goes in whole, once complete.
            typed += char(k);
            if (utf8_mode() && utf8_incomplete_end(typed.data(), typed.size())) continue;
            line_insert(e, typed.data(), int(typed.size()));
            typed.clear();
            continue;
        }
        // Any key that is not printable drops the bytes of a character that was still incomplete.
        typed.clear();
        if (k == 8) {
            line_delete_before(e);
            continue;
        }
        // Tab leaves the field for the next field in the navigation form. Otherwise it hands focus
        // to the buttons, and the value chosen there is handled below: 13 from OK accepts and 27
        // cancels.
        if (k == 9) {
            if (navigation) return 1080;
            set_cursor_size(0);
            k = window.run_buttons();
            set_cursor_size(10);
            window.highlight_button(0); // nothing when the window has no buttons (0)
        } else if (k == 0) {
            // An extended key arrives as 0 with a scan code and becomes 1000 + scan, the same
            // range as the 1059/1068/1072/1080 results.
            k = 1000 + scan;
        }
        // In a form, Left before the text and Right after it leave the field.
        if (navigation && ((k == KEY_LEFT && pos == 0) || (k == KEY_RIGHT && pos == len))) return k;
        switch (k) {
        case KEY_LEFT:
            line_left(e);
            break;
        case KEY_RIGHT:
            line_right(e);
            break;
        case KEY_HOME:
            line_home(e);
            break;
        case KEY_END:
            line_end(e);
            break;
        case KEY_DEL:
            line_delete_at(e);
            break;
        default:
            break;
        }
        if (navigation) {
            if (k == KEY_UP || k == KEY_SHIFT_TAB) return 1072;
            if (k == KEY_DOWN) return 1080;
            if (k == KEY_F1) return 1059;
        }
        if (k == KEY_MOUSE) {
            // A right-button release acts as Enter.
            if (ev.kind == MOUSE_RIGHT_RELEASE) {
                k = 13;
            } else {
                int v = window.mouse_on_buttons(ev);
                if (v > 0) {
                    // In the navigation form, button values of 1000 and above are returned
                    // negated.
                    if (navigation && v >= 1000) {
                        set_cursor_size(0);
                        return -v;
                    }
                    k = v;
                } else if (v < 0) {
                    // A press and a release both outside the window cancel the edit like Esc.
                    k = 27;
                } else if (ev.kind == MOUSE_LEFT_RELEASE) {
                    // The event is now relative to the window's interior.
                    int fieldRow = y + area.windowTop - window.top;
                    int fieldCol = x + area.windowLeft - window.left;
                    if (ev.row == fieldRow && ev.column - fieldCol >= 0 &&
                        ev.column - fieldCol <= width) {
                        // A click within the field's columns moves the cursor to the character
                        // under it. A click elsewhere in the window returns -2 in the navigation
                        // form.
                        pos = position_at_column(text, len, off, ev.column - fieldCol);
                    } else if (navigation) {
                        set_cursor_size(0);
                        return -2;
                    }
                }
            }
        }
        if (f10Tree && k == 1068) {
            set_cursor_size(0);
            return 1068;
        }
    } while (k != 13 && k != 27);
    set_cursor_size(0);
    if (k == 27) {
        strcpy(text, kept.c_str());
        return -1;
    }
    return 0;
}
