// Windows, frames and push buttons.
#include "ui/window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/settings.h"
#include "core/base/strings.h"
#include "core/base/text_fit.h"
#include "terminal/screen.h"
#include "terminal/text.h"

// A negative l centres the window: 80 columns and width 24 give l=29, r=52. A negative t places it
// at (rows-h)/d+1: 25 rows, h 5 and t=-3 give top 7, bottom 11. The covered cells are saved
// row-major before the window is cleared. A negative attr keeps the current attribute, and a
// negative frameAttr draws no frame.
Window::Window(int l, int t, int r, int b, int attr, int frameAttr) {
    if (l < 0) {
        int w = r;
        l = (columns - w) / 2 + 1;
        r = l + w - 1;
        centred = true;
    }
    if (t < 0) {
        int h = b, d = -t;
        t = (rows - h) / d + 1;
        b = t + h - 1;
    }
    left = l;
    top = t;
    right = r;
    bottom = b;
    int w = width(), h = height();
    if (w > 0 && h > 0) {
        savedCells.resize(size_t(w) * size_t(h));
        for (int row = 0; row < h; row++)
            read_cells(top - 1 + row, left - 1, &savedCells[size_t(row) * w], w);
    }
    set_output_window(left, top, right, bottom);
    attribute = attr >= 0 ? uint8_t(attr) : screenState.attribute;
    set_attribute(attribute);
    clear_window();
    if (frameAttr >= 0) draw_frame(frameAttr, attribute);
}

// Restores the cells only when the saved buffer matches the rectangle's size, so a window of zero
// width restores nothing.
Window::~Window() {
    int w = width(), h = height();
    if (savedCells.size() == size_t(w) * size_t(h) && w > 0)
        for (int row = 0; row < h; row++)
            write_cells_at(top - 1 + row, left - 1, &savedCells[size_t(row) * w], w);
}

void Window::select() {
    set_output_window(left, top, right, bottom);
    set_attribute(attribute);
}

void Window::select_inset(int dl, int dt, int dr, int db) {
    set_output_window(left + dl, top + dt, right - dr, bottom - db);
    set_attribute(attribute);
}

// The frame always draws its top line, and draws the bottom line only when the height is over 1.
// Afterwards the attribute becomes the body's and the interior is selected.
void Window::draw_frame(int frameAttr, int bodyAttr) {
    set_output_window(left, top, right, bottom);
    set_attribute(uint8_t(frameAttr));
    int w = width(), h = height();
    std::string line(size_t(w > 2 ? w - 2 : 0), '\xCD');
    std::string topLine = "\xC9" + line + "\xBB";
    std::string bottomLine = "\xC8" + line + "\xBC";
    put_text(1, 1, topLine.c_str());
    for (int r = 2; r < h; r++) {
        put_text(1, r, "\xBA");
        put_text(w, r, "\xBA");
    }
    if (h > 1) put_text(1, h, bottomLine.c_str());
    attribute = uint8_t(bodyAttr);
    select_inset(1, 1, 1, 1);
}

// Converts even when the event is outside the window. The frame column becomes 0 and the first
// interior column 1, which matches the interior coordinates of the buttons.
bool Window::to_local(InputEvent& ev) const {
    int col1 = ev.column + 1, row1 = ev.row + 1;
    bool inside = col1 >= left && col1 <= right && row1 >= top && row1 <= bottom;
    ev.column = ev.column - (left - 1);
    ev.row = ev.row - (top - 1);
    return inside;
}

// Draws in the interior. Buttons past the tenth are ignored, and snprintf cuts "[ label ]" to 14
// characters.
void Window::add_button(int x, int y, const char* label, int value) {
    select_inset(1, 1, 1, 1);
    if (buttonCount >= 10) return;
    Button& b = buttons[buttonCount++];
    b.x = int16_t(x);
    b.y = int16_t(y);
    snprintf(b.text, sizeof b.text, "[ %s ]", label);
    b.value = int16_t(value);
    put_text(x, y, b.text);
}

// Redraws the previous button in the window's attribute and button n in the Input Fields colour.
// An out-of-range n only clears the highlight but is still stored.
void Window::highlight_button(int n) {
    if (currentButton > 0 && currentButton <= buttonCount) {
        const Button& b = buttons[currentButton - 1];
        set_attribute(attribute);
        put_text(b.x, b.y, b.text);
    }
    if (n > 0 && n <= buttonCount) {
        const Button& b = buttons[n - 1];
        set_attribute(settings.colours[COLOUR_INPUT_FIELDS]);
        put_text(b.x, b.y, b.text);
        set_attribute(attribute);
    }
    currentButton = int16_t(n);
}

namespace {
// Press state shared by all windows. pendingPress is the value under the last press (-2 inside the
// window but not on a button, -1 outside), and pressInside records whether that press was inside.
int pendingPress = 0;
bool pressInside = false;
} // namespace

// A press or double click records what it hit, highlights any button hit, and returns 0. A release
// returns a button's value only when it lands on the same button that was pressed. It returns -1
// when the press and the release were both outside the window, and 0 otherwise, including a
// release with no press before it.
int Window::mouse_on_buttons(InputEvent& ev) {
    bool inside = to_local(ev);
    if (ev.kind != MOUSE_LEFT_PRESS && ev.kind != MOUSE_DOUBLE_CLICK &&
        ev.kind != MOUSE_LEFT_RELEASE)
        return 0;
    int found = inside ? -2 : -1;
    int hit = 0;
    for (int i = 0; i < buttonCount; i++) {
        const Button& b = buttons[i];
        if (b.y == ev.row && b.x <= ev.column && ev.column < b.x + int(strlen(b.text))) {
            found = b.value;
            hit = i + 1;
            break;
        }
    }
    if (ev.kind != MOUSE_LEFT_RELEASE) {
        pendingPress = found;
        pressInside = inside;
        if (hit) {
            select_inset(1, 1, 1, 1);
            highlight_button(hit);
        }
        return 0;
    }
    if (pendingPress == 0) return 0;
    int pending = pendingPress;
    bool wasInside = pressInside;
    pendingPress = 0;
    if (!inside && !wasInside) return -1;
    if (found == pending && found > 0) return found;
    return 0;
}

// Row-major like savedCells, with row r starting at r*w.
std::vector<Cell> Window::contents() const {
    int w = width(), h = height();
    std::vector<Cell> cells(size_t(w > 0 ? w : 0) * size_t(h > 0 ? h : 0));
    for (int row = 0; row < h && w > 0; row++)
        read_cells(top - 1 + row, left - 1, &cells[size_t(row) * w], w);
    return cells;
}

// Rereads the terminal size and requeries the video mode when it changed. Content of the wrong
// size is ignored. The window is centred again if it was centred, then clamped onto the screen,
// with 1 winning when the window is too big: a width of 40 at left 50 on 80 columns moves to 41.
// The old cells are put back, the cells at the new place are saved, and content is drawn there.
void Window::follow_screen_size(const std::vector<Cell>& content) {
    int r, c;
    term_size(r, c);
    if (r != rows || c != columns) query_video_mode();
    int w = width(), h = height();
    if (w <= 0 || h <= 0 || content.size() != size_t(w) * size_t(h)) return;
    int newLeft = centred ? (columns - w) / 2 + 1 : left;
    if (newLeft + w - 1 > columns) newLeft = columns - w + 1;
    if (newLeft < 1) newLeft = 1;
    int newTop = top;
    if (newTop + h - 1 > rows) newTop = rows - h + 1;
    if (newTop < 1) newTop = 1;
    if (newLeft == left && newTop == top) return;
    bool saved = savedCells.size() == content.size();
    for (int row = 0; row < h && saved; row++)
        write_cells_at(top - 1 + row, left - 1, &savedCells[size_t(row) * w], w);
    left = newLeft;
    top = newTop;
    right = left + w - 1;
    bottom = top + h - 1;
    if (saved)
        for (int row = 0; row < h; row++)
            read_cells(top - 1 + row, left - 1, &savedCells[size_t(row) * w], w);
    for (int row = 0; row < h; row++)
        write_cells_at(top - 1 + row, left - 1, &content[size_t(row) * w], w);
    select_inset(1, 1, 1, 1);
}

// Returns 0 when there are no buttons, and highlights the first button when none is current. Left
// and Right cycle through the buttons with wrap-around. Enter and a right-button release choose
// the current button, and any other key is returned as it is.
int Window::run_buttons() {
    if (buttonCount == 0) return 0;
    select_inset(1, 1, 1, 1);
    if (currentButton < 1 || currentButton > buttonCount) highlight_button(1);
    for (;;) {
        InputEvent ev;
        // What the window shows, kept before the wait: a shrinking screen cuts it off.
        std::vector<Cell> shown = contents();
        int k = read_key(&ev);
        if (k == SHIFT_CHANGE) {
            follow_screen_size(shown);
            return k;
        }
        if (k == KEY_MOUSE) {
            if (ev.kind == MOUSE_RIGHT_RELEASE) return buttons[currentButton - 1].value;
            int v = mouse_on_buttons(ev);
            // A negative result, from a press and a release both outside the window, counts as
            // Esc.
            if (v < 0) return 27;
            if (v > 0) return v;
            continue;
        }
        select_inset(1, 1, 1, 1);
        if (k == 13) return buttons[currentButton - 1].value;
        if (k == KEY_LEFT) {
            highlight_button(currentButton > 1 ? currentButton - 1 : buttonCount);
            continue;
        }
        if (k == KEY_RIGHT) {
            highlight_button(currentButton < buttonCount ? currentButton + 1 : 1);
            continue;
        }
        return k;
    }
}

int (*message_box_hook)(const char*, const char*, int) = nullptr;

// Repeats through resizes. Enter becomes 'y' and a negative result becomes ' '. Other results keep
// only their low byte, so 27, 's' and 'a' pass through unchanged.
int answer_of_buttons(Window& win) {
    int r;
    do
        r = win.run_buttons();
    while (r == SHIFT_CHANGE);
    if (r == 13) r = 'y';
    if (r < 0) return ' ';
    return r & 0xFF;
}

// The hook answers first when it is set. The fit width is min(76, columns-4-columns%2): 80 and 81
// columns both give 76. The box width is the wider line, raised to the kind's minimum, rounded up
// to even and increased by 2: 33 becomes 36. c is its centre, used to lay out the buttons.
int message_box(const char* line1, const char* line2, int kind) {
    if (!line1) line1 = "";
    if (message_box_hook) return message_box_hook(line1, line2, kind);
    static const int minWidth[4] = {8, 20, 40, 33};
    if (kind < 0 || kind > 3) kind = 0;
    // Texts wider than the screen lose their middle (line 1) or the middle of
    // their path (line 2), so that the box fits and the message's words show.
    int fit = std::min(76, columns - 4 - columns % 2);
    std::string first = shorten_middle(line1, fit);
    line1 = first.c_str();
    char second[300];
    // A line2 longer than the buffer is cut to 299 bytes before shorten_text runs.
    snprintf(second, sizeof second, "%s", line2 ? line2 : "");
    shorten_text(second, fit);
    int w = put_text_columns(line1);
    if (put_text_columns(second) > w) w = put_text_columns(second);
    if (w < minWidth[kind]) w = minWidth[kind];
    w = w + (w % 2) + 2;
    uint8_t colour = settings.colours[COLOUR_ERRORS];
    Window win(-1, 8, w + 2, 12, colour, colour);
    put_text(CENTRED, 1, line1);
    put_text(CENTRED, 2, second);
    int c = w / 2;
    switch (kind) {
    case 0:
        win.add_button(c - 2, 3, "OK", 13);
        break;
    case 1:
        win.add_button(c - 8, 3, "OK", 13);
        win.add_button(c, 3, "Cancel", 27);
        break;
    case 2:
        win.add_button(c - 18, 3, "OK", 13);
        win.add_button(c - 10, 3, "Cancel", 27);
        win.add_button(c + 2, 3, "Skip", 's');
        win.add_button(c + 12, 3, "All", 'a');
        break;
    default:
        win.add_button(c - 15, 3, "Retry", 'r');
        win.add_button(c - 4, 3, "Skip", 's');
        win.add_button(c + 6, 3, "Cancel", 27);
        break;
    }
    return answer_of_buttons(win);
}
