// One-line editor with horizontal scrolling and button focus.
#include "ui/input_line.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "config/settings.h"
#include "terminal/screen.h"

namespace {

void draw_field(const char* text, int len, int off, int x, int y, int width, uint8_t attr) {
    std::string shown;
    if (off < len) shown.assign(text + off, size_t(len - off));
    shown.resize(size_t(width), ' ');
    uint8_t saved = screenState.attribute;
    set_attribute(attr);
    put_text(x, y, shown.c_str());
    set_attribute(saved);
}

} // namespace

int edit_line(Window& window, char* text, int x, int y, int width, int maxLength, int attribute) {
    bool navigation = maxLength < 0;
    int limit = std::abs(maxLength);
    if (limit > EDIT_LINE_LIMIT) limit = EDIT_LINE_LIMIT;
    if (width > 99) width = 99;
    if (width < 1) width = 1;
    uint8_t attr = attribute ? uint8_t(attribute) : settings.colours[COLOUR_INPUT_FIELDS];
    std::string kept(text);
    int len = int(strlen(text));
    if (len > limit) {
        len = limit;
        text[len] = 0;
    }
    int pos = 0, off = 0;
    bool firstKey = true;
    bool f10Tree = window.buttonCount >= 3 && window.buttons[2].value == 1068;
    // The interior as the caller selected it, so drawing stays relative to it.
    ScreenState area;
    save_screen_state(area);
    set_cursor_size(10);
    int k = 0;
    do {
        set_output_window(area.windowLeft + 1, area.windowTop + 1, area.windowRight + 1,
                          area.windowBottom + 1);
        if (pos - off > width) off = pos - width;
        if (pos < off) off = pos;
        draw_field(text, len, off, x, y, width, attr);
        move_cursor(x + pos - off, y);
        InputEvent ev;
        int scan = 0;
        k = read_input(&scan, &ev);
        bool printable = k >= 32 && k <= 255 && k != 127; // 127 is Ctrl-Backspace
        if (firstKey && printable) {
            len = 0;
            pos = 0;
            text[0] = 0;
        }
        firstKey = firstKey && (k == SHIFT_CHANGE);
        if (printable) {
            if (len < limit) {
                memmove(text + pos + 1, text + pos, size_t(len - pos + 1));
                text[pos] = char(k);
                pos++;
                len++;
            }
            continue;
        }
        if (k == 8) {
            if (pos > 0) {
                memmove(text + pos - 1, text + pos, size_t(len - pos + 1));
                pos--;
                len--;
            }
            continue;
        }
        if (k == 9) {
            if (navigation) return 1080;
            set_cursor_size(0);
            k = window.run_buttons();
            set_cursor_size(10);
            window.highlight_button(0); // nothing when the window has no buttons (0)
        } else if (k == 0) {
            k = 1000 + scan;
        }
        // In a form, Left before the text and Right after it leave the field.
        if (navigation && ((k == KEY_LEFT && pos == 0) || (k == KEY_RIGHT && pos == len))) return k;
        switch (k) {
        case KEY_LEFT:
            if (pos > 0) pos--;
            break;
        case KEY_RIGHT:
            if (pos < len) pos++;
            break;
        case KEY_HOME:
            pos = 0;
            break;
        case KEY_END:
            pos = len;
            break;
        case KEY_DEL:
            if (pos < len) {
                memmove(text + pos, text + pos + 1, size_t(len - pos));
                len--;
            }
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
            if (ev.kind == MOUSE_RIGHT_RELEASE) {
                k = 13;
            } else {
                int v = window.mouse_on_buttons(ev);
                if (v > 0) {
                    if (navigation && v >= 1000) {
                        set_cursor_size(0);
                        return -v;
                    }
                    k = v;
                } else if (v < 0) {
                    k = 27;
                } else if (ev.kind == MOUSE_LEFT_RELEASE) {
                    // The event is now relative to the window's interior.
                    int fieldRow = y + area.windowTop - window.top;
                    int fieldCol = x + area.windowLeft - window.left;
                    if (ev.row == fieldRow && ev.column - fieldCol >= 0 &&
                        ev.column - fieldCol <= width) {
                        int p = off + ev.column - fieldCol;
                        pos = p < len ? p : len;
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
