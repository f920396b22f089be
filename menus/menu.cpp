// Menu bar and pull-down menus.
#include "menus/menu.h"

#include <cstring>
#include <memory>
#include <string>

#include "config/settings.h"
#include "help/help.h"
#include "menus/menu_codes.h"
#include "panels/panel.h"
#include "panels/remote_drives.h"
#include "terminal/input.h"
#include "terminal/screen.h"
#include "ui/window.h"

namespace {

// Each title in titles starts at its titleStart column of this text (0-based), so it is drawn over
// its own name.
const char* const barText = "    Left    Files    Commands    Options    Right  ";
const char* const titles[5] = {"  Left  ", "  Files  ", "  Commands  ", "  Options  ", "  Right  "};
const int titleStart[5] = {2, 10, 19, 31, 42};
// The letter that opens each menu from the closed bar; a pressed key is lowered before it is
// compared.
const char barKeys[5] = {'l', 'f', 'c', 'o', 'r'};

// Both panel menus share one layout and differ only in their values. update_menu_marks reaches
// items by index (0 to 4 views, 6 to 11 sorting, 14 connect), so the order must stay. The second
// field is the index of the quick key letter within the text.
Menu make_side(bool right) {
    Menu m{16, 21, {}};
    MenuItem items[16] = {
        {"Brief", 0, ' ', right ? CMD_RIGHT_BRIEF : CMD_LEFT_BRIEF},
        {"Full", 0, ' ', right ? CMD_RIGHT_FULL : CMD_LEFT_FULL},
        {"Wide", 0, ' ', right ? CMD_RIGHT_WIDE : CMD_LEFT_WIDE},
        {"Info        Ctrl-L", 0, ' ', right ? CMD_RIGHT_INFO : CMD_LEFT_INFO},
        {"Tree", 0, ' ', right ? CMD_RIGHT_TREE : CMD_LEFT_TREE},
        {right ? "On/Off      Ctrl-F2" : "On/Off      Ctrl-F1", 0, ' ',
         right ? KEY_CTRL_F2 : KEY_CTRL_F1},
        {"Name        Ctrl-F3", 0, ' ', right ? CMD_RIGHT_SORT_NAME : CMD_LEFT_SORT_NAME},
        {"Extension   Ctrl-F4", 1, ' ', right ? CMD_RIGHT_SORT_EXTENSION : CMD_LEFT_SORT_EXTENSION},
        {"Time        Ctrl-F5", 2, ' ', right ? CMD_RIGHT_SORT_TIME : CMD_LEFT_SORT_TIME},
        {"Size        Ctrl-F6", 0, ' ', right ? CMD_RIGHT_SORT_SIZE : CMD_LEFT_SORT_SIZE},
        {"Unsorted    Ctrl-F7", 0, ' ', right ? CMD_RIGHT_UNSORTED : CMD_LEFT_UNSORTED},
        {"Reverse     Ctrl-F8", 2, ' ', right ? CMD_RIGHT_REVERSE : CMD_LEFT_REVERSE},
        {"Re-Read     Ctrl-R", 0, ' ', right ? CMD_RIGHT_REREAD : CMD_LEFT_REREAD},
        {"Filter", 2, ' ', right ? CMD_RIGHT_FILTER : CMD_LEFT_FILTER},
        // Becomes "Disconnect" while the panel is on a remote drive (update_menu_marks).
        {"Connect...", 0, ' ', right ? CMD_RIGHT_CONNECT : CMD_LEFT_CONNECT},
        {right ? "Drive       Alt-F2 " : "Drive       Alt-F1 ", 0, ' ',
         right ? KEY_ALT_F2 : KEY_ALT_F1},
    };
    // Copies the item array into the Menu's storage.
    for (int i = 0; i < 16; i++)
        m.items[i] = items[i];
    return m;
}

Menu make_files() {
    return Menu{13,
                25,
                {
                    {"Manual     Shift-F1", 0, ' ', CMD_MANUAL},
                    {"User Menu        F2", 0, ' ', KEY_F2},
                    {"View             F3", 0, ' ', KEY_F3},
                    {"Edit             F4", 0, ' ', KEY_F4},
                    {"Copy             F5", 0, ' ', KEY_F5},
                    {"Rename or Move   F6", 0, ' ', KEY_F6},
                    {"Make Directory   F7", 0, ' ', KEY_F7},
                    {"Delete           F8", 0, ' ', KEY_F8},
                    {"File Attributes", 5, ' ', CMD_FILE_ATTRIBUTES},
                    {"Select Group     Grey +", 7, ' ', CMD_SELECT_GROUP},
                    {"Unselect Group   Grey -", 1, ' ', CMD_UNSELECT_GROUP},
                    {"Invert Sel'n     Grey *", 0, ' ', CMD_INVERT_SELECTION},
                    {"Quit             F10", 0, ' ', KEY_F10},
                }};
}

// 21, 15 and 17 are the ASCII control codes of Ctrl-U, Ctrl-O and Ctrl-Q. run_menu returns an
// item's value unchanged, so an item can carry a key code as well as a command.
Menu make_commands() {
    return Menu{9,
                30,
                {
                    {"Tree                 Alt-F10", 0, ' ', KEY_ALT_F10},
                    {"File Find            Alt-F7", 0, ' ', KEY_ALT_F7},
                    {"History              Alt-F8", 0, ' ', KEY_ALT_F8},
                    {"EGA Lines            Alt-F9", 0, ' ', KEY_ALT_F9},
                    {"Swap Panels          Ctrl-U", 0, ' ', 21},
                    {"Panels On/Off        Ctrl-O", 0, ' ', 15},
                    {"Compare Directories", 0, ' ', CMD_COMPARE_DIRECTORIES},
                    {"Calculate Dir Size   Ctrl-Q", 1, ' ', 17},
                    {"Edit Associations", 5, ' ', CMD_EDIT_ASSOCIATIONS},
                }};
}

// Key Bar has value 0, so it is drawn disabled and Enter on it does nothing.
Menu make_options() {
    return Menu{10,
                25,
                {
                    {"Configuration", 0, ' ', CMD_CONFIGURATION},
                    {"Colours", 1, ' ', CMD_COLOURS},
                    {"Confirmations", 2, ' ', CMD_CONFIRMATIONS},
                    {"Hidden Files", 0, ' ', CMD_HIDDEN_FILES},
                    {"Path Prompt", 0, ' ', CMD_PATH_PROMPT},
                    {"Key Bar", 0, ' ', 0},
                    {"Full Screen", 0, ' ', CMD_FULL_SCREEN},
                    {"Clock", 1, ' ', CMD_CLOCK},
                    {"Tag Directories", 0, ' ', CMD_TAG_DIRECTORIES},
                    {"Save Setup      Shft-F9", 0, ' ', CMD_SAVE_SETUP},
                }};
}

// Foreground from one attribute and background from another: mix(0x1E, 0x70) gives 0x7E.
uint8_t mix(uint8_t fgFrom, uint8_t bgFrom) {
    return uint8_t((fgFrom & 0x0F) | (bgFrom & 0xF0));
}

// Fills m.width columns: the mark in column 1, then the text from column 2, cut to fit. An enabled
// item then has its quick key letter redrawn at quickIndex + 2, in the quick key colour over the
// row's background.
void draw_item(const Menu& m, int i, bool current) {
    const MenuItem& it = m.items[i];
    uint8_t menu = settings.colours[COLOUR_MENU];
    uint8_t high = settings.colours[COLOUR_MENU_HIGHLIGHT];
    uint8_t bg = current ? high : menu;
    uint8_t text = it.value == 0 ? settings.colours[COLOUR_DISABLED_MENU] : mix(menu, bg);
    std::string row(size_t(m.width), ' ');
    row[0] = char(it.mark);
    for (size_t k = 0; it.text[k] && k + 1 < row.size(); k++)
        row[k + 1] = it.text[k];
    set_attribute(text);
    put_text(1, i + 1, row.c_str());
    if (it.value != 0) {
        char q[2] = {it.text[it.quickIndex], 0};
        set_attribute(mix(settings.colours[COLOUR_MENU_QUICK_KEY], bg));
        put_text(it.quickIndex + 2, i + 1, q);
    }
}

// Setting bit 0x20 lowers ASCII letters; both sides of every key compare go through this.
int lower(int c) {
    return c | 0x20;
}

} // namespace

// Indices follow titles: 0 left, 1 Files, 2 Commands, 3 Options, 4 right.
Menu menus[5] = {make_side(false), make_files(), make_commands(), make_options(), make_side(true)};
MenuState menuState;

// Returns the menu whose title span holds the column. Column 25 gives 2 (19 <= 25 < 31); columns
// 42 and up give 4.
int menu_at_column(int column) {
    for (int i = 0; i < 4; i++)
        if (titleStart[i + 1] > column) return i;
    return 4;
}

// Clears every mark first, so only the current view, sort and settings stay marked.
void update_menu_marks() {
    for (int side = 0; side < 2; side++) {
        Menu& m = menus[side == 0 ? 0 : 4];
        const Panel& p = panels[side];
        for (int i = 0; i < m.count; i++)
            m.items[i].mark = ' ';
        bool files = p.type == TYPE_FILES;
        if (files && p.style == STYLE_BRIEF) m.items[0].mark = 0xFB;
        if (files && p.style == STYLE_FULL) m.items[1].mark = 0xFB;
        if (files && p.style == STYLE_WIDE) m.items[2].mark = 0xFB;
        if (p.type == TYPE_INFO) m.items[3].mark = 0xFB;
        if (files && p.style == STYLE_TREE) m.items[4].mark = 0xFB;
        // Sort modes 0 to 4 mark items 6 to 10. A mode of 5 or more also marks Reverse (11), with
        // mode - 5 picking the sort item; mode 7 marks Time and Reverse. A negative mode marks
        // nothing.
        int mode = p.sort;
        if (mode >= 5) {
            if (mode - 5 <= 4) m.items[6 + mode - 5].mark = 0xFB;
            m.items[11].mark = 0xFB;
        } else if (mode >= 0) {
            m.items[6 + mode].mark = 0xFB;
        }
        MenuItem& remote = m.items[14];
        bool on = panel_on_remote(p);
        remote.text = on ? "Disconnect" : "Connect...";
        // Index 3 of "Disconnect" is its 'c', so the quick key stays 'c' either way.
        remote.quickIndex = on ? 3 : 0;
        remote.value = on ? (side ? CMD_RIGHT_DISCONNECT : CMD_LEFT_DISCONNECT)
                          : (side ? CMD_RIGHT_CONNECT : CMD_LEFT_CONNECT);
    }
    Menu& o = menus[3];
    for (int i = 0; i < o.count; i++)
        o.items[i].mark = ' ';
    if (settings.hidden) o.items[3].mark = 0xFB;
    if (settings.pathprompt) o.items[4].mark = 0xFB;
    if (settings.fullscreen) o.items[6].mark = 0xFB;
    if (settings.clock) o.items[7].mark = 0xFB;
    if (settings.tagdirs) o.items[8].mark = 0xFB;
}

// Keeps menu, item and dropped in menuState across calls; resume continues from them. Returns the
// chosen item's value, or 0 when cancelled. With the mouse on row 0, the title under it is
// selected first.
int run_menu(int side, bool resume) {
    MenuState& s = menuState;
    if (!resume) {
        s.item = 0;
        s.dropped = false;
        s.menu = side == 0 ? 0 : 4;
    }
    if (inputState.mouseOpen && inputState.mouseRow == 0 && inputState.mouseColumn >= 0)
        s.menu = menu_at_column(inputState.mouseColumn);
    update_menu_marks();
    set_cursor_size(0);
    Window bar(1, 1, columns, 1, settings.colours[COLOUR_MENU_BAR], -1);
    // The pull-down window exists only while dropped. It is created on a bar redraw and destroyed
    // on a menu change or Esc.
    std::unique_ptr<Window> pull;
    bool redrawBar = true, drawItems = true;
    int result = 0;
    for (;;) {
        Menu& m = menus[s.menu];
        int start = titleStart[s.menu];
        bar.select();
        if (redrawBar) {
            put_text(1, 1, barText);
            set_attribute(settings.colours[COLOUR_MENU_HIGHLIGHT]);
            put_text(start + 1, 1, titles[s.menu]);
            if (s.dropped && !pull) {
                uint8_t body = settings.colours[COLOUR_MENU];
                pull = std::make_unique<Window>(start + 1, 2, start + m.width + 2, m.count + 3,
                                                body, settings.colours[COLOUR_MENU_BAR]);
                drawItems = true;
            }
            redrawBar = false;
        }
        if (s.item >= m.count) s.item = m.count - 1;
        if (s.dropped && pull) {
            pull->select_inset(1, 1, 1, 1);
            if (drawItems)
                for (int i = 0; i < m.count; i++)
                    draw_item(m, i, false);
            drawItems = false;
            draw_item(m, s.item, true);
        }
        InputEvent ev;
        int k = read_key(&ev);
        // The highlight is drawn only while waiting for a key and removed afterwards, so each pass
        // leaves at most one highlighted item.
        if (s.dropped && pull) {
            pull->select_inset(1, 1, 1, 1);
            draw_item(m, s.item, false);
        }
        auto close_pull = [&]() {
            pull.reset();
            drawItems = true;
        };
        auto set_menu = [&](int newMenu) {
            if (newMenu == s.menu) return;
            close_pull();
            s.menu = newMenu;
            s.item = 0;
            redrawBar = true;
        };
        // Item i sits on row i + 2, in the title's columns across the menu's width.
        auto on_item = [&](const InputEvent& e) {
            return s.dropped && e.row >= 2 && e.row <= m.count + 1 && e.column >= start &&
                   e.column <= start + m.width - 1;
        };
        if (k == KEY_MOUSE) {
            bool release = ev.kind == MOUSE_LEFT_RELEASE || ev.kind == MOUSE_RIGHT_RELEASE;
            // A release off the bar chooses the item under it, as Enter would, and anywhere else
            // it closes the menu with 0.
            if (release && ev.row != 0) {
                if (on_item(ev))
                    k = 13;
                else {
                    result = 0;
                    break;
                }
            } else {
                if (ev.row == 0) {
                    // Another title: an open pull-down follows with the item kept;
                    // a closed bar starts again at item 0.
                    int mm = menu_at_column(ev.column);
                    if (mm != s.menu) {
                        int item = s.item;
                        set_menu(mm);
                        if (s.dropped) s.item = item;
                    }
                    // The release of a click on a title drops its menu.
                    if (release && !s.dropped) {
                        s.dropped = true;
                        s.item = 0;
                        redrawBar = true;
                    }
                } else if (on_item(ev)) {
                    s.item = ev.row - 2;
                } else if (!s.dropped &&
                           (ev.kind == MOUSE_LEFT_DRAG || ev.kind == MOUSE_RIGHT_DRAG)) {
                    s.dropped = true;
                    s.item = 0;
                    redrawBar = true;
                }
                continue;
            }
        }
        // Enter drops a closed menu; on a disabled item (value 0) it does nothing.
        if (k == 13) {
            if (!s.dropped) {
                s.dropped = true;
                s.item = 0;
                redrawBar = true;
                continue;
            }
            if (m.items[s.item].value == 0) continue;
            result = m.items[s.item].value;
            break;
        }
        // The first Esc only closes the pull-down; Esc on the closed bar leaves.
        if (k == 27) {
            if (s.dropped) {
                close_pull();
                s.dropped = false;
                redrawBar = true;
                continue;
            }
            result = 0;
            break;
        }
        if (k == KEY_F1) {
            // Both panel menus share help topic 100; Files, Commands and Options use 101 to 103.
            show_help(s.menu == 4 ? 100 : 100 + s.menu);
            continue;
        }
        if (k == KEY_UP) {
            if (s.dropped) s.item = s.item > 0 ? s.item - 1 : m.count - 1;
            continue;
        }
        if (k == KEY_DOWN) {
            if (!s.dropped) {
                s.dropped = true;
                s.item = 0;
                redrawBar = true;
            } else {
                s.item = s.item < m.count - 1 ? s.item + 1 : 0;
            }
            continue;
        }
        // set_menu closes the pull-down, but dropped is kept, so the next pass opens the new
        // menu's pull-down at once.
        if (k == KEY_LEFT || k == KEY_RIGHT) {
            bool was = s.dropped;
            set_menu(k == KEY_LEFT ? (s.menu + 4) % 5 : (s.menu + 1) % 5);
            s.dropped = was;
            redrawBar = true;
            continue;
        }
        if (k == SHIFT_CHANGE || k <= 0) continue;
        // The first item whose quick letter matches decides. A positive value chooses it at once;
        // otherwise the search stops without choosing.
        if (s.dropped) {
            for (int i = 0; i < m.count; i++) {
                if (lower(uint8_t(m.items[i].text[m.items[i].quickIndex])) == lower(k & 0xFF) &&
                    k < 256) {
                    if (m.items[i].value > 0) {
                        s.item = i;
                        result = m.items[i].value;
                        goto done;
                    }
                    break;
                }
            }
        } else if (k < 256) {
            for (int i = 0; i < 5; i++)
                if (barKeys[i] == lower(k)) {
                    set_menu(i);
                    s.dropped = true;
                    s.item = 0;
                    redrawBar = true;
                    break;
                }
        }
    }
// Destroys the pull-down before returning; the bar window goes at the end of the scope.
done:
    pull.reset();
    return result;
}

// reopen resumes the previous menu, item and dropped state instead of starting closed on active's
// panel menu.
KeyCode open_menu_bar(int active, bool reopen) {
    return run_menu(active, reopen);
}
