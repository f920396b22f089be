// The " User  Menu " window of F2 and Shift-F2.
#include <cctype>
#include <string>
#include <vector>

#include "commands/user_menu.h"
#include "commands/user_menu_window.h"
#include "config/settings.h"
#include "panels/directory.h"
#include "platform/drives.h"
#include "terminal/input.h"
#include "terminal/screen.h"
#include "ui/window.h"

namespace {

void draw_item(const UserMenuItem& item, int row, int width, uint8_t colour) {
    // The key takes columns 1 to 4 of a five-blank prefix, so "F10" with title "Edit" gives " F10
    // Edit", padded with blanks to the width.
    std::string text = "     ";
    text.replace(1, std::min(item.keyText.size(), size_t(4)), item.keyText.substr(0, 4));
    text += item.title;
    text.resize(size_t(width), ' ');
    set_attribute(colour);
    put_text(1, row, text.c_str());
}

// Lets the user choose an item; its index, or -1 for Esc.
int choose_item(const std::vector<UserMenuItem>& items) {
    int count = int(items.size());
    int w = 5;
    for (const UserMenuItem& item : items)
        w = std::max(w, int(item.title.size()));
    // The widest title (at least 5) plus 6, plus 1 when that width is odd. A width of 7 gives 14.
    // This is clipped to the screen.
    int interior = w + 6 + (w % 2);
    if (interior > columns - 2) interior = columns - 2;
    uint8_t menu = settings.colours[COLOUR_MENU];
    // The window is the items plus two border rows. With 25 rows and 3 items it spans rows 11 to
    // 15.
    Window win(-1, rows / 2 - count / 2, interior + 2, rows / 2 + (count + 1) / 2 + 1, menu, menu);
    for (int i = 0; i < count; i++)
        draw_item(items[size_t(i)], i + 1, interior, menu);
    win.select();
    put_text(CENTRED, 1, " User  Menu ");
    int c = 0;
    for (;;) {
        win.select_inset(1, 1, 1, 1);
        // The current row is highlighted only while waiting for a key. It is drawn plain again
        // before the key is handled.
        draw_item(items[size_t(c)], c + 1, interior, settings.colours[COLOUR_MENU_HIGHLIGHT]);
        InputEvent ev;
        KeyCode k = read_key(&ev);
        win.select_inset(1, 1, 1, 1);
        draw_item(items[size_t(c)], c + 1, interior, menu);
        // A right press chooses the current item. A left press or drag inside moves to a row, a
        // left release inside chooses that row, and a left release outside acts as Esc.
        if (k == KEY_MOUSE) {
            int kind = ev.kind;
            win.to_local(ev);
            bool inside = ev.column >= 1 && ev.column <= interior && ev.row >= 1 && ev.row <= count;
            k = 0;
            if (kind == MOUSE_RIGHT_PRESS)
                k = 13;
            else if (inside && (kind == MOUSE_LEFT_PRESS || kind == MOUSE_LEFT_DRAG))
                c = ev.row - 1;
            else if (inside && kind == MOUSE_LEFT_RELEASE) {
                c = ev.row - 1;
                k = 13;
            } else if (!inside && kind == MOUSE_LEFT_RELEASE)
                k = 27;
        }
        // Up and Down wrap around the ends of the list.
        if (k == KEY_HOME)
            c = 0;
        else if (k == KEY_END)
            c = count - 1;
        else if (k == KEY_UP)
            c = c > 0 ? c - 1 : count - 1;
        else if (k == KEY_DOWN)
            c = c < count - 1 ? c + 1 : 0;
        // Letters are upper-cased so they match the upper-case item keys. A matching key chooses
        // its item at once.
        if (k > 0 && k < 128) k = toupper(k);
        for (int i = 0; i < count; i++)
            if (k != 0 && items[size_t(i)].keyCode == k) {
                c = i;
                k = 13;
                break;
            }
        if (k == 13) return c;
        if (k == 27) return -1;
    }
}

} // namespace

void user_menu(Panel* ps, int& active, bool globalOnly) {
    std::string directory, text;
    // The menu file is looked for in the process's current directory, or in the active panel's
    // path when that cannot be read.
    if (query_current_directory(0, directory) != 0) directory = ps[active].path;
    if (!read_user_menu(directory, global_menu_path(), globalOnly, text)) return;
    // At most rows - 4 items, so the window (items plus borders) fits the screen. An empty menu
    // shows no window, which keeps choose_item's first item index valid.
    std::vector<UserMenuItem> items = parse_user_menu(text, rows - 4);
    if (items.empty()) return;
    int chosen = choose_item(items);
    if (chosen >= 0) run_menu_item(items[size_t(chosen)], ps, active);
}
