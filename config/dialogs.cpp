// The Configuration, Colour and Confirmations dialogs.
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/settings.h"
#include "core/commands.h"
#include "core/pool.h"
#include "core/strings.h"
#include "panels/directory.h"
#include "panels/draw.h"
#include "terminal/clock.h"
#include "terminal/input.h"
#include "terminal/screen.h"
#include "ui/input_line.h"
#include "ui/window.h"

namespace {

// How a control is edited: TEXT goes through edit_line into a work buffer that reaches settings
// only on OK. NUMBER is a three-character edit written straight into settings. ONOFF is flipped by
// Space, and TIMEMODE is switched between 12 and 24 by Space.
enum ControlKind { TEXT, NUMBER, ONOFF, TIMEMODE };

// Exactly one of text, number and flag is set, as kind requires, and TIMEMODE uses number. They
// point into the global settings, so number and flag edits take effect at once and Cancel depends
// on the dialog's snapshot.
struct Control {
    const char* name;
    ControlKind kind;
    char** text;
    int16_t* number;
    bool* flag;
};

// The first nine entries are TEXT, and configuration_dialog relies on that when it copies indices
// 0 to 8 into its work buffers. Those nine form the left column and indices 9 to 18 the right one;
// a focus of 19 in the dialog means the button row.
Control controls[19] = {
    {"viewer", TEXT, &settings.viewer, nullptr, nullptr},
    {"viewer2", TEXT, &settings.viewer2, nullptr, nullptr},
    {"editor", TEXT, &settings.editor, nullptr, nullptr},
    {"editor2", TEXT, &settings.editor2, nullptr, nullptr},
    {"manual", TEXT, &settings.manual, nullptr, nullptr},
    {"left", TEXT, &settings.left, nullptr, nullptr},
    {"right", TEXT, &settings.right, nullptr, nullptr},
    {"background", TEXT, &settings.background, nullptr, nullptr},
    {"treedir", TEXT, &settings.treedir, nullptr, nullptr},
    {"autosave", ONOFF, nullptr, nullptr, &settings.autosave},
    {"lines", NUMBER, nullptr, &settings.lines, nullptr},
    {"saver", NUMBER, nullptr, &settings.saver, nullptr},
    {"numlock", ONOFF, nullptr, nullptr, &settings.numlock},
    {"mouspeed", NUMBER, nullptr, &settings.mouspeed, nullptr},
    {"scrolldelay", NUMBER, nullptr, &settings.scrolldelay, nullptr},
    {"timemode", TIMEMODE, nullptr, &settings.timemode, nullptr},
    {"codepage", NUMBER, nullptr, &settings.codepage, nullptr},
    {"use132", ONOFF, nullptr, nullptr, &settings.use132},
    {"pmclip", ONOFF, nullptr, nullptr, &settings.pmclip},
};

// The left column uses every second row and the right column every row. Index 3 lands at (2, 8)
// with its value at column 17; index 10 lands at (57, 3) with its value at column 73.
int control_x(int i) { return i < 9 ? 2 : 57; }
int control_y(int i) { return i < 9 ? 2 + 2 * i : 2 + (i - 9); }
int value_x(int i) { return control_x(i) + (i < 9 ? 15 : 16); }

// Draws the focus marker, the name and the colon, then the value after them. TEXT shows the first
// 39 characters of the work copy padded with blanks. NUMBER is left-justified and cut to three
// characters, so 1000 shows as 100. ONOFF and TIMEMODE keep the messages attribute.
void draw_control(int i, bool focused, char work[9][300]) {
    const Control& c = controls[i];
    uint8_t msg = settings.colours[COLOUR_MESSAGES], input = settings.colours[COLOUR_INPUT_FIELDS];
    int x = control_x(i), y = control_y(i);
    set_attribute(msg);
    put_text(x, y, focused ? "(\x07)" : "( )");
    put_text(x + 4, y, c.name);
    put_text(x + (i < 9 ? 14 : 15), y, ":");
    char value[64];
    switch (c.kind) {
    case TEXT: {
        std::string v(work[i]);
        v = v.substr(0, 39);
        v.resize(39, ' ');
        set_attribute(input);
        write_text(v.c_str());
        break;
    }
    case NUMBER:
        snprintf(value, sizeof value, "%-3d", *c.number);
        value[3] = 0;
        set_attribute(input);
        write_text(value);
        break;
    case ONOFF:
        write_text(*c.flag ? "on " : "off");
        break;
    case TIMEMODE:
        snprintf(value, sizeof value, "%-3d", *c.number);
        write_text(value);
        break;
    }
}

} // namespace

// Modal dialog over the 19 controls plus OK, Cancel and Help. The clock is closed while it runs,
// and a full copy of settings is taken first so that Cancel can put back numbers and flags changed
// in place. Keys and edit_line results are turned into one set of codes (2000 OK, 27 Cancel, 1059
// Help, KEY_MOUSE) before the shared handling below.
void configuration_dialog() {
    bool clockWasOpen = clock_is_open();
    if (clockWasOpen) close_clock();
    bool clockSetting = settings.clock;
    Settings snapshot = settings;
    char work[9][300];
    // Each string is copied into a 300-byte buffer, and a null setting starts as an empty field.
    for (int i = 0; i < 9; i++) snprintf(work[i], sizeof work[i], "%s", *controls[i].text ? *controls[i].text : "");
    int result;
    {
        // The 22-row window starts about a third of the spare rows down: with 25 rows t is 1, and
        // the window spans rows 2 to 23.
        int t = (rows - 22) / 3;
        uint8_t msg = settings.colours[COLOUR_MESSAGES];
        Window w(-1, t + 1, 78, t + 22, msg, msg);
        w.select_inset(1, 0, 1, 0);
        put_text(31, 1, " Configuration ");
        w.select_inset(1, 1, 1, 1);
        for (int i = 0; i < 19; i++) draw_control(i, false, work);
        // These button values are the codes the loop below tests for.
        w.add_button(25, 20, "OK", 2000);
        w.add_button(33, 20, "Cancel", 27);
        w.add_button(45, 20, "Help", 1059);
        w.highlight_button(1);
        int focus = 0;
        for (;;) {
            w.select_inset(1, 1, 1, 1);
            int k;
            InputEvent ev;
            bool haveEvent = false;
            if (focus < 19) {
                draw_control(focus, true, work);
                w.highlight_button(0);
                const Control& c = controls[focus];
                if (c.kind == TEXT) {
                    // The text field is 39 columns wide over the 300-byte buffer, and edits stay
                    // in work until OK.
                    k = edit_line(w, work[focus], value_x(focus), control_y(focus), 39, -299, 0);
                } else if (c.kind == NUMBER) {
                    char num[8];
                    snprintf(num, sizeof num, "%d", *c.number);
                    // Longer values are cut to three characters before editing. The parsed number
                    // is stored unless edit_line returned -1, so leaving the field with Tab or an
                    // arrow keeps the edit.
                    num[3] = 0;
                    k = edit_line(w, num, value_x(focus), control_y(focus), 3, -3, 0);
                    if (k != -1) *c.number = int16_t(atoi(num));
                } else {
                    // On/off and time-mode fields take a single key with the cursor hidden; a
                    // mouse event is kept for the shared handling.
                    set_cursor_size(0);
                    k = read_key(&ev);
                    haveEvent = k == KEY_MOUSE;
                }
                // edit_line results are mapped as follows: -1 and -27 become Escape, 0 becomes
                // Enter, and -2000 and -1059 become OK and Help. A -2 becomes a left press at the
                // mouse position held in inputState.
                if (k == -1) k = 27;
                if (k == 0) k = 13;
                if (k == -2) {
                    ev.kind = MOUSE_LEFT_PRESS;
                    ev.row = inputState.mouseRow;
                    ev.column = inputState.mouseColumn;
                    haveEvent = true;
                    k = KEY_MOUSE;
                }
                if (k == -2000) k = 2000;
                if (k == -1059) k = 1059;
                if (k == -27) k = 27;
                w.select_inset(1, 1, 1, 1);
                draw_control(focus, false, work);
            } else {
                set_cursor_size(0);
                // On the button row, Enter becomes the highlighted button's value (currentButton
                // counts from 1). Both 1072 and Shift-Tab move focus up like KEY_UP.
                k = w.run_buttons();
                if (k == 13) k = w.buttons[w.currentButton - 1].value;
                if (k == 1072 || k == KEY_SHIFT_TAB) k = KEY_UP;
            }
            // Enter in a field moves to the next field rather than accepting the dialog.
            if (k == 13 && focus < 19) k = KEY_DOWN;
            if (k == 2000) {
                result = 13;
                break;
            }
            if (k == 27) {
                result = 27;
                break;
            }
            // A right release accepts like OK. Otherwise the event is matched against the buttons
            // on a copy, whose row and column are then tested against the window's inner area; a
            // left press or release there focuses the control on that row.
            if (k == KEY_MOUSE && haveEvent) {
                if (ev.kind == MOUSE_RIGHT_RELEASE) {
                    result = 13;
                    break;
                }
                InputEvent local = ev;
                int v = w.mouse_on_buttons(local);
                if (v == 2000) {
                    result = 13;
                    break;
                }
                if (v == 27) {
                    result = 27;
                    break;
                }
                if (v == 1059) {
                    show_help(4);
                    continue;
                }
                if (v == -1) continue;
                if (local.row >= 1 && local.row <= 20 && local.column >= 1 && local.column <= 76 &&
                    (ev.kind == MOUSE_LEFT_PRESS || ev.kind == MOUSE_LEFT_RELEASE)) {
                    // Right of column 55 each row is one control; to the left each control takes
                    // two rows. Row 5 at column 60 gives 5 - 2 + 9 = 12, and row 9 at column 10
                    // gives (9 - 2) / 2 = 3. Rows past either column's end are clamped to 0..18.
                    int i = local.column > 55 ? local.row - 2 + 9 : (local.row - 2) / 2;
                    if (i < 0) i = 0;
                    if (i > 18) i = 18;
                    focus = i;
                }
                continue;
            }
            // Focus cycles over 20 positions, the button row included: Up from 0 gives 19, and
            // Down from 19 gives 0. Left and Right jump nine entries, so 3 goes to 12 and 12 goes
            // to 3, while 18 goes to 9 because the left column has only nine entries.
            if (k == KEY_DOWN || k == 1080 || k == 9) focus = (focus + 1) % 20;
            else if (k == KEY_UP || k == 1072) focus = (focus + 19) % 20;
            else if ((k == KEY_LEFT || k == KEY_RIGHT) && focus < 19) focus = focus < 9 ? focus + 9 : focus - 9;
            else if (k == ' ' && focus < 19) {
                // Space flips an on/off flag in settings. A time mode of 12 becomes 24, and any
                // other value becomes 12.
                Control& c = controls[focus];
                if (c.kind == ONOFF) *c.flag = !*c.flag;
                else if (c.kind == TIMEMODE) *c.number = *c.number == 12 ? 24 : 12;
            } else if (k == KEY_F1 || k == 1059) {
                show_help(4);
            }
        }
        // The block ends here so that the Window is destroyed before settings are restored or
        // applied.
        set_cursor_size(0);
    }
    if (result == 27) {
        // Cancel: the old values and strings come back exactly.
        Settings restored = snapshot;
        settings = restored;
    } else {
        // Only on OK do the trimmed work strings replace the nine settings strings. The old
        // pointer is held in old, and the field is cleared before set_setting_string is given the
        // new text.
        for (int i = 0; i < 9; i++) {
            trim_blanks(work[i]);
            char* old = *controls[i].text;
            *controls[i].text = nullptr;
            set_setting_string(*controls[i].text, work[i]);
            // The snapshot shares the old strings; they are released once the new ones stand.
            pool_free(old);
        }
        refresh_panels();
    }
    settings.clock = clockSetting;
    if (clockWasOpen) open_clock();
    int wanted = settings.lines != 0 ? settings.lines : rows;
    if (wanted != rows || settings.use132 != snapshot.use132) {
        rows = int16_t(wanted);
        relayout_screen();
    }
    // A changed mouse speed marks the mouse as not open. A codepage of 0 leaves the terminal's
    // codepage alone; any other value is set again, even after Cancel.
    if (settings.mouspeed != snapshot.mouspeed) inputState.mouseOpen = false;
    if (settings.codepage) term_set_codepage(settings.codepage);
}

// Edits the colour attribute of each of the 18 slots in place and returns true on OK; Cancel
// copies the saved bytes back and returns false. Slots lie in three columns of six, slot i at x =
// (i / 6) * 20 + 4 and y = (i % 6) * 2 + 4, so slot 13 is at (44, 6).
bool colours_dialog() {
    uint8_t saved[COLOUR_SLOT_COUNT];
    memcpy(saved, settings.colours, sizeof saved);
    int result;
    {
        uint8_t msg = settings.colours[COLOUR_MESSAGES];
        Window w(-1, 2, 62, 20, msg, msg);
        w.select_inset(1, 1, 1, 1);
        auto slot_x = [](int i) { return (i / 6) * 20 + 4; };
        auto slot_y = [](int i) { return (i % 6) * 2 + 4; };
        auto draw_slot = [&](int i) {
            char name[32];
            snprintf(name, sizeof name, "%-16s", colour_slot_names[i]);
            set_attribute(settings.colours[i]);
            put_text(slot_x(i), slot_y(i), name);
        };
        for (int i = 0; i < COLOUR_SLOT_COUNT; i++) draw_slot(i);
        set_attribute(settings.colours[COLOUR_HIGHLIGHT]);
        put_text(21, 1, "Colour Configuration");
        set_attribute(msg);
        w.add_button(6, 17, "OK", 13);
        w.add_button(14, 17, "Cancel", 27);
        w.add_button(26, 17, "Foreground", 'f');
        w.add_button(42, 17, "Background", 'b');
        // s is the selected slot and button the highlighted button, counting from 1. onList says
        // whether Left and Right act on the slot list or on the buttons; Tab switches between
        // them.
        int s = 0, button = 1;
        bool onList = true;
        for (;;) {
            w.select_inset(1, 1, 1, 1);
            set_attribute(onList ? settings.colours[COLOUR_INPUT_FIELDS] : msg);
            // The arrow marker is drawn before each key and blanked after it, before s can change,
            // so only the current slot shows it.
            put_text(slot_x(s) - 2, slot_y(s), "->");
            w.highlight_button(button);
            set_cursor_size(0);
            InputEvent ev;
            int k = read_key(&ev);
            // A mouse result of -1 from the buttons cancels, and a button value is used as the key
            // with that button highlighted. A right press accepts. A left press or double click
            // inside the list picks slot (column / 20) * 6 + (row - 4) / 2, clamped to 17, so
            // column 30, row 9 gives 6 + 2 = 8.
            if (k == KEY_MOUSE) {
                InputEvent local = ev;
                int v = w.mouse_on_buttons(local);
                if (v == -1) k = 27;
                else if (v > 0) {
                    k = v;
                    for (int b = 0; b < w.buttonCount; b++)
                        if (w.buttons[b].value == v) button = b + 1;
                } else if (ev.kind == MOUSE_RIGHT_PRESS) {
                    k = 13;
                    button = 1;
                } else if (ev.kind == MOUSE_LEFT_PRESS || ev.kind == MOUSE_DOUBLE_CLICK) {
                    int r = local.row - 4;
                    if (r >= 0 && r <= 11 && local.column >= 1) {
                        int slot = (local.column / 20) * 6 + r / 2;
                        s = slot > 17 ? 17 : slot;
                        onList = true;
                    }
                    k = 0;
                } else {
                    k = 0;
                }
                if (k == 13 && ev.kind != MOUSE_RIGHT_PRESS) k = w.buttons[button - 1].value;
            } else if (k == 9) {
                onList = !onList;
                k = 0;
            } else if (k == 13) {
                // Enter acts as the highlighted button, which may be Foreground or Background
                // rather than OK.
                k = w.buttons[button - 1].value;
            }
            w.select_inset(1, 1, 1, 1);
            set_attribute(msg);
            put_text(slot_x(s) - 2, slot_y(s), "  ");
            uint8_t& c = settings.colours[s];
            // An attribute keeps the foreground in the low four bits and the background in bits 4
            // to 6. f and F step the foreground up or down over 16 values, and b and B step the
            // background over 8; F and B come only from the keyboard. The background steps clear
            // bit 7: 0x1F with f gives 0x10, 0x1F with b gives 0x2F, and 0x8F with B gives 0x7F.
            switch (k) {
            case 'f': c = uint8_t((c & 0xF0) | ((c + 1) & 0x0F)); break;
            case 'F': c = uint8_t((c & 0xF0) | ((c + 15) & 0x0F)); break;
            case 'b': c = uint8_t((c & 0x0F) | ((((c >> 4) + 1) & 0x07) << 4)); break;
            case 'B': c = uint8_t((c & 0x0F) | ((((c >> 4) + 7) & 0x07) << 4)); break;
            // Up and Down wrap over all 18 slots. On the list, Right and Left move one column,
            // wrapping from slot 14 to 2 and from 3 to 15. On the buttons they cycle 1 to 4, with
            // Left taking 1 to 4.
            case KEY_UP: s = (s + 17) % 18; onList = true; break;
            case KEY_DOWN: s = (s + 1) % 18; onList = true; break;
            case KEY_RIGHT:
                if (onList) s = s + 6 < 18 ? s + 6 : s - 12;
                else button = button % 4 + 1;
                break;
            case KEY_LEFT:
                if (onList) s = s - 6 >= 0 ? s - 6 : s + 12;
                else button = (button + 2) % 4 + 1;
                break;
            default: break;
            }
            draw_slot(s);
            if (k == 13 || k == 27) {
                result = k;
                break;
            }
        }
    }
    if (result == 27) {
        memcpy(settings.colours, saved, sizeof saved);
        return false;
    }
    // On OK the quick-key slot keeps only its foreground bits.
    settings.colours[COLOUR_MENU_QUICK_KEY] &= 0x0F;
    return true;
}

// A set bit i in settings.confirmations shows row i unmarked, so a clear bit is a ticked
// confirmation. Toggles change settings at once, and Cancel puts back the value saved on entry. r
// is the focused row, 0 to 4, or 5 for the button row.
void confirmations_dialog() {
    static const char* const texts[5] = {"Delete File/Empty Directory", "Delete Tagged Files",
                                         "Delete Non-empty Directory", "Quit RO/2",
                                         "\"YES\" prompt for Non-Empty Directory"};
    int16_t saved = settings.confirmations;
    int result;
    {
        uint8_t msg = settings.colours[COLOUR_MESSAGES];
        Window w(-1, 6, 44, 16, msg, msg);
        w.select_inset(1, 1, 1, 1);
        put_text(11, 1, "Confirmations");
        auto draw_mark = [&](int i) {
            w.select_inset(1, 1, 1, 1);
            put_text(2, i + 3, (settings.confirmations >> i) & 1 ? "[ ]" : "[X]");
        };
        for (int i = 0; i < 5; i++) {
            draw_mark(i);
            put_text(6, i + 3, texts[i]);
        }
        w.add_button(8, 9, "OK", 13);
        w.add_button(16, 9, "Cancel", 27);
        w.add_button(28, 9, "Help", 1059);
        int r = 0, pressed = -1;
        for (;;) {
            int k;
            InputEvent ev;
            w.select_inset(1, 1, 1, 1);
            if (r < 5) {
                w.highlight_button(0);
                move_cursor(3, r + 3);
                set_cursor_size(10);
                k = read_key(&ev);
                set_cursor_size(0);
                // A right release accepts, and a mouse result of -1 cancels. A click toggles a row
                // only when the left press and release both land on that row with no drag between
                // them, which pressed tracks.
                if (k == KEY_MOUSE) {
                    InputEvent local = ev;
                    int kind = ev.kind;
                    int v = w.mouse_on_buttons(local);
                    if (kind == MOUSE_RIGHT_RELEASE) k = 13;
                    else if (v == -1) k = 27;
                    else if (v > 0) k = v;
                    else {
                        int row = local.row - 3;
                        if (row >= 0 && row <= 4) {
                            r = row;
                            if (kind == MOUSE_LEFT_PRESS) pressed = row;
                            else if (kind == MOUSE_LEFT_DRAG) pressed = -1;
                            else if (kind == MOUSE_LEFT_RELEASE && pressed == row) {
                                // Toggling XORs the row's bit: 0b00101 with row 1 gives 0b00111.
                                settings.confirmations = int16_t(settings.confirmations ^ (1 << row));
                                draw_mark(row);
                                pressed = -1;
                            }
                        }
                        continue;
                    }
                }
            } else {
                k = w.run_buttons();
                // Space from the button row does nothing.
                if (k == ' ') continue;
            }
            if (k == 1059 || k == KEY_F1) {
                show_help(6);
                continue;
            }
            if (k == 13 || k == 27) {
                result = k;
                break;
            }
            // Down, Tab, Up and Shift-Tab wrap over the five rows and the button row.
            if (k == KEY_DOWN || k == 9) r = (r + 1) % 6;
            else if (k == KEY_UP || k == KEY_SHIFT_TAB) r = (r + 5) % 6;
            else if (k == ' ' && r < 5) {
                settings.confirmations = int16_t(settings.confirmations ^ (1 << r));
                draw_mark(r);
            }
        }
    }
    if (result == 27) settings.confirmations = saved;
}
