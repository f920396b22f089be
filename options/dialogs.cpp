// The Configuration, Colour and Confirmations dialogs.
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/settings.h"
#include "core/base/pool.h"
#include "core/base/strings.h"
#include "help/help.h"
#include "options/dialogs.h"
#include "panels/directory.h"
#include "panels/draw.h"
#include "panels/relayout.h"
#include "terminal/input.h"
#include "terminal/screen.h"
#include "ui/clock.h"
#include "ui/input_line.h"
#include "ui/window.h"

namespace {

enum ControlKind { TEXT, NUMBER, ONOFF, TIMEMODE };

struct Control {
    const char* name;
    ControlKind kind;
    char** text;
    int16_t* number;
    bool* flag;
};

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

// Lays out the first nine controls (the text fields) in a left column on every second row from row
// 2, so control 8 sits on row 18; the rest stand in a right column at x 57 on consecutive rows, so
// control 18 sits on row 11.
int control_x(int i) {
    return i < 9 ? 2 : 57;
}
int control_y(int i) {
    return i < 9 ? 2 + 2 * i : 2 + (i - 9);
}
int value_x(int i) {
    // The value starts right after the colon that draw_control puts at x+14 (left) or x+15
    // (right), so the left fields begin at x 17 and the right ones at x 73.
    return control_x(i) + (i < 9 ? 15 : 16);
}

// Redraws one control row from the current settings, with text fields taken from the working
// copies in work. The focused row gets a dot in its radio mark.
void draw_control(int i, bool focused, char work[9][300]) {
    const Control& c = controls[i];
    uint8_t msg = settings.colours[COLOUR_MESSAGES], input = settings.colours[COLOUR_INPUT_FIELDS];
    int x = control_x(i), y = control_y(i);
    set_attribute(msg);
    put_text(x, y, focused ? "(\x07)" : "( )");
    put_text(x + 4, y, c.name);
    // write_text continues after this colon, so the value is drawn exactly where value_x places
    // the edit field.
    put_text(x + (i < 9 ? 14 : 15), y, ":");
    char value[64];
    switch (c.kind) {
    case TEXT: {
        // The text is cut to 39 characters and padded with blanks, so a shorter value fully covers
        // a longer one drawn before.
        std::string v(work[i]);
        v = v.substr(0, 39);
        v.resize(39, ' ');
        set_attribute(input);
        write_text(v.c_str());
        break;
    }
    case NUMBER:
        // "%-3d" pads to at least three characters and the cut at index 3 keeps at most three, so
        // 1234 shows as "123" and 5 as "5  ".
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

// The button under a mouse event (1-based), or 0.
int button_at(const Window& w, InputEvent ev) {
    // ev is a copy, so converting it to window coordinates leaves the caller's event untouched.
    // The result is 1-based so that 0 can mean no button.
    w.to_local(ev);
    for (int b = 0; b < w.buttonCount; b++) {
        const Button& bt = w.buttons[b];
        if (bt.y == ev.row && bt.x <= ev.column && ev.column < bt.x + int(strlen(bt.text)))
            return b + 1;
    }
    return 0;
}

} // namespace

void configuration_dialog() {
    bool clockWasOpen = clock_is_open();
    if (clockWasOpen) close_clock();
    // The snapshot holds every setting, including the string pointers. Text fields are edited only
    // in work, so Cancel can restore the pointers unchanged, while numbers and switches are
    // changed live and restored from this copy.
    Settings snapshot = settings;
    // The rows wanted before the dialog: "lines" when set, else the screen's.
    int snapshotRows = settings.lines != 0 ? settings.lines : rows;
    // Nine 300-byte working copies, one per text control; a null setting string starts as an empty
    // field.
    char work[9][300];
    for (int i = 0; i < 9; i++)
        snprintf(work[i], sizeof work[i], "%s", *controls[i].text ? *controls[i].text : "");
    int result;
    {
        // A third of the spare rows goes above the window: with 25 screen rows t is 1 and the
        // window spans rows 2 to 23.
        int t = (rows - 22) / 3;
        uint8_t msg = settings.colours[COLOUR_MESSAGES];
        Window w(-1, t + 1, 78, t + 22, msg, msg);
        w.select_inset(1, 0, 1, 0);
        put_text(31, 1, " Configuration ");
        w.select_inset(1, 1, 1, 1);
        for (int i = 0; i < 19; i++)
            draw_control(i, false, work);
        // The button values are what the loop below tests for: 2000 ends with OK, 27 with Cancel,
        // and 1059 opens help page 4.
        w.add_button(25, 20, "OK", 2000);
        w.add_button(33, 20, "Cancel", 27);
        w.add_button(45, 20, "Help", 1059);
        w.highlight_button(1);
        // focus 0 to 18 is a control; 19 means the button row.
        int focus = 0;
        for (;;) {
            w.select_inset(1, 1, 1, 1);
            int k;
            InputEvent ev;
            bool haveEvent = false;
            if (focus < 19) {
                draw_control(focus, true, work);
                // While a field has focus no button is highlighted.
                w.highlight_button(0);
                const Control& c = controls[focus];
                if (c.kind == TEXT) {
                    // The results of edit_line are turned below into the key codes the loop
                    // handles.
                    k = edit_line(w, work[focus], value_x(focus), control_y(focus), 39, -299, 0);
                } else if (c.kind == NUMBER) {
                    char num[8], before[8];
                    snprintf(num, sizeof num, "%d", *c.number);
                    // The field is three characters wide, so the text is cut to three digits
                    // before editing.
                    num[3] = 0;
                    strcpy(before, num);
                    k = edit_line(w, num, value_x(focus), control_y(focus), 3, -3, 0);
                    // Only an edited field is read back, so that passing through a
                    // value wider than the field leaves it whole.
                    if (k != -1 && strcmp(num, before) != 0) *c.number = int16_t(atoi(num));
                } else {
                    // On/off and time-mode rows take no typing, only Space and movement keys, so
                    // the cursor is hidden and a single key is read.
                    set_cursor_size(0);
                    k = read_key(&ev);
                    haveEvent = k == KEY_MOUSE;
                }
                if (c.kind == TEXT || c.kind == NUMBER) {
                    // -1 becomes Esc and 0 becomes Enter. -2 is a click outside the field, which
                    // is rebuilt into a left press at the pointer. Any other negative value is a
                    // button value given back negated.
                    if (k == -1)
                        k = 27;
                    else if (k == 0)
                        k = 13;
                    else if (k == -2) {
                        // A click elsewhere: a left press where the pointer is.
                        ev.kind = MOUSE_LEFT_PRESS;
                        ev.row = inputState.mouseRow;
                        ev.column = inputState.mouseColumn;
                        haveEvent = true;
                        k = KEY_MOUSE;
                    } else if (k < 0) {
                        k = -k; // a button of value 1000 or more
                    }
                }
                w.select_inset(1, 1, 1, 1);
                // The mark of the control just left is cleared before focus moves.
                draw_control(focus, false, work);
            } else {
                set_cursor_size(0);
                // On the button row, run_buttons does the input. A mouse code from it carries no
                // event here, so it changes nothing.
                k = w.run_buttons();
                if (k == KEY_MOUSE) haveEvent = false;
            }
            // Enter in a control moves on to the next one, as Down does, instead of closing the
            // dialog.
            if (k == 13 && focus < 19) k = KEY_DOWN;
            if (k == 2000) {
                result = 13;
                break;
            }
            if (k == 27) {
                result = 27;
                break;
            }
            if (k == KEY_MOUSE && haveEvent) {
                // A right-button release anywhere accepts the dialog, as OK does.
                if (ev.kind == MOUSE_RIGHT_RELEASE) {
                    result = 13;
                    break;
                }
                InputEvent local = ev;
                bool onButton = button_at(w, ev) != 0;
                // local is afterwards tested against the window's width and height, so it is read
                // in window coordinates.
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
                bool inside = local.column >= 0 && local.column <= w.width() - 1 &&
                              local.row >= 0 && local.row <= w.height() - 1;
                // A click on a button that yielded no value, or one outside the window, only keeps
                // the loop going.
                if (v != 0 || onButton || !inside) continue;
                if (ev.kind == MOUSE_LEFT_PRESS || ev.kind == MOUSE_DOUBLE_CLICK ||
                    ev.kind == MOUSE_LEFT_RELEASE) {
                    // Columns past 55 are the right column, one control per row from row 2. The
                    // left column has one control every two rows: a click on row 6 on the left
                    // gives (6-2)/2 = 2 ("editor"), and a click on row 5 on the right gives 3+9 =
                    // 12 ("numlock"). The result is clamped to 0..18.
                    int i = local.column > 55 ? local.row - 2 + 9 : (local.row - 2) / 2;
                    focus = i < 0 ? 0 : i > 18 ? 18 : i;
                }
                continue;
            }
            // Focus cycles through 20 positions, with 19 as the button row, so Up from 0 wraps to
            // the buttons. Left and Right jump between the columns: 3 goes to 12, 12 to 3, and 18
            // to 9.
            if (k == KEY_DOWN || k == 9)
                focus = (focus + 1) % 20;
            else if (k == KEY_UP)
                focus = (focus + 19) % 20;
            else if ((k == KEY_LEFT || k == KEY_RIGHT) && focus < 19)
                focus = focus < 9 ? focus + 9 : focus - 9;
            else if (k == ' ' && focus < 19) {
                // Space flips on/off switches and toggles the time mode between 12 and 24. It has
                // no effect on text or number fields.
                Control& c = controls[focus];
                if (c.kind == ONOFF)
                    *c.flag = !*c.flag;
                else if (c.kind == TIMEMODE)
                    *c.number = *c.number == 12 ? 24 : 12;
            } else if (k == KEY_F1) {
                show_help(4);
            }
        }
        set_cursor_size(0);
    }
    if (result == 27) {
        // Cancel: the old values and strings come back exactly.
        settings = snapshot;
    } else {
        // OK: the trimmed working copies replace the old strings.
        for (int i = 0; i < 9; i++) {
            // Blanks are trimmed from each working copy before it is stored, and the panels are
            // then reread so the changes show.
            trim_blanks(work[i]);
            set_setting_string(*controls[i].text, work[i]);
        }
        refresh_panels(panels);
    }
    open_clock();
    int wantedRows = settings.lines != 0 ? settings.lines : snapshotRows;
    if (wantedRows != snapshotRows || settings.use132 != snapshot.use132) {
        rows = int16_t(wantedRows);
        relayout_screen();
    }
    if (settings.mouspeed != snapshot.mouspeed) inputState.mouseOpen = false;
    // A codepage of 0 leaves the terminal's codepage alone.
    if (settings.codepage) term_set_codepage(settings.codepage);
}

// The kinds of names, on a row of their own below the 18 roles.
const char* const type_colour_names[TYPE_COLOUR_COUNT] = {"Link",   "Broken", "FIFO",
                                                          "Socket", "Device", "Program"};
// The role colours come first, followed by the file-type colours; one cursor s walks over both.
constexpr int ALL_SLOTS = int(COLOUR_SLOT_COUNT) + int(TYPE_COLOUR_COUNT);

int colour_dialog() {
    // Both colour tables are copied so that Cancel can put back every change made live while
    // browsing.
    uint8_t saved[COLOUR_SLOT_COUNT];
    memcpy(saved, settings.colours, sizeof saved);
    uint8_t savedTypes[TYPE_COLOUR_COUNT];
    memcpy(savedTypes, settings.typecolours, sizeof savedTypes);
    int result;
    {
        uint8_t msg = settings.colours[COLOUR_MESSAGES];
        Window w(-1, 2, 62, 21, msg, msg);
        w.select_inset(1, 1, 1, 1);
        // Roles sit in columns of six, at x 4, 24 and 44, on rows 4, 6 and up to 14. The type
        // colours form one row at row 16, nine columns apart from x 3.
        auto slot_x = [](int i) {
            return i < COLOUR_SLOT_COUNT ? (i / 6) * 20 + 4 : (i - COLOUR_SLOT_COUNT) * 9 + 3;
        };
        auto slot_y = [](int i) { return i < COLOUR_SLOT_COUNT ? (i % 6) * 2 + 4 : 16; };
        // Returns a reference into whichever table holds slot i, so the key handling below edits
        // the setting in place.
        auto colour_of = [](int i) -> uint8_t& {
            return i < COLOUR_SLOT_COUNT ? settings.colours[i]
                                         : settings.typecolours[i - COLOUR_SLOT_COUNT];
        };
        auto draw_slot = [&](int i) {
            char name[32];
            if (i < COLOUR_SLOT_COUNT)
                snprintf(name, sizeof name, "%-16s", colour_slot_names[i]);
            else
                snprintf(name, sizeof name, "%-7s", type_colour_names[i - COLOUR_SLOT_COUNT]);
            set_attribute(colour_of(i));
            put_text(slot_x(i), slot_y(i), name);
        };
        for (int i = 0; i < ALL_SLOTS; i++)
            draw_slot(i);
        set_attribute(settings.colours[COLOUR_HIGHLIGHT]);
        put_text(21, 1, "Colour Configuration");
        set_attribute(msg);
        w.add_button(6, 18, "OK", 13);
        w.add_button(14, 18, "Cancel", 27);
        w.add_button(26, 18, "Foreground", 'f');
        w.add_button(42, 18, "Background", 'b');
        int s = 0, button = 1;
        bool onList = true;
        for (;;) {
            w.select_inset(1, 1, 1, 1);
            set_attribute(onList ? settings.colours[COLOUR_INPUT_FIELDS] : msg);
            // The arrow next to the current slot takes the input-field colour while the list has
            // the keyboard, and the message colour while the buttons do.
            put_text(slot_x(s) - 2, slot_y(s), "->");
            w.highlight_button(button);
            set_cursor_size(0);
            InputEvent ev;
            int k = read_key(&ev);
            int slot = -1; // a slot chosen with the mouse
            if (k == KEY_MOUSE) {
                InputEvent local = ev;
                int v = w.mouse_on_buttons(local);
                int r = local.row - 4;
                bool onSlots = r >= 0 && r <= 11 && local.column >= 0;
                k = 0;
                // A result of -1 from mouse_on_buttons closes as Cancel. A button click both acts
                // and becomes the highlighted button, so a later Enter repeats it.
                if (v == -1) {
                    k = 27;
                } else if (v > 0) {
                    k = v;
                    for (int b = 0; b < w.buttonCount; b++)
                        if (w.buttons[b].value == v) button = b + 1;
                } else if (local.row == 16 && local.column >= 1 &&
                           (ev.kind == MOUSE_LEFT_PRESS || ev.kind == MOUSE_DOUBLE_CLICK)) {
                    // A click on the type row picks a type slot from the column: column 10 gives
                    // (10-1)/9 = 1, the second type. Clicks past the last slot pick the last slot.
                    int n = COLOUR_SLOT_COUNT + (local.column - 1) / 9;
                    slot = n >= ALL_SLOTS ? ALL_SLOTS - 1 : n;
                } else if (onSlots &&
                           (ev.kind == MOUSE_LEFT_PRESS || ev.kind == MOUSE_DOUBLE_CLICK)) {
                    // In the role grid, each 20 columns is one column of six slots and each two
                    // rows is one slot: column 25, row 8 (r = 4) gives 6+2 = slot 8.
                    int n = (local.column / 20) * 6 + r / 2;
                    slot = n > 17 ? 17 : n;
                } else if (onSlots && ev.kind == MOUSE_RIGHT_PRESS) {
                    // A right press over the grid accepts the colours.
                    k = 13;
                }
            } else if (k == 9) {
                onList = !onList;
                k = 0;
            } else if (k == 13) {
                // Enter means the highlighted button, so with Foreground highlighted it steps the
                // colour instead of closing.
                k = w.buttons[button - 1].value;
            }
            w.select_inset(1, 1, 1, 1);
            set_attribute(msg);
            // The old arrow is erased before s may move, so only one arrow is ever drawn.
            put_text(slot_x(s) - 2, slot_y(s), "  ");
            if (slot >= 0) {
                s = slot;
                onList = true;
            }
            uint8_t& c = colour_of(s);
            switch (k) {
            case 'f':
                // The low four bits are the foreground, stepped modulo 16 with the background
                // kept: 0x1F becomes 0x10. 'F' adds 15, which is one step back: 0x10 becomes 0x1F.
                c = uint8_t((c & 0xF0) | ((c + 1) & 0x0F));
                break;
            case 'F':
                c = uint8_t((c & 0xF0) | ((c + 15) & 0x0F));
                break;
            case 'b':
                // Bits 4 to 6 are the background, stepped modulo 8 with the foreground kept; bit 7
                // ends up cleared. For example, 0x7E becomes 0x0E. 'B' steps back by adding 7.
                c = uint8_t((c & 0x0F) | ((((c >> 4) + 1) & 0x07) << 4));
                break;
            case 'B':
                c = uint8_t((c & 0x0F) | ((((c >> 4) + 7) & 0x07) << 4));
                break;
            case KEY_UP:
                s = (s + ALL_SLOTS - 1) % ALL_SLOTS;
                onList = true;
                break;
            case KEY_DOWN:
                s = (s + 1) % ALL_SLOTS;
                onList = true;
                break;
            case KEY_RIGHT:
                // On the type row, Right moves along and wraps to the first type. In the grid it
                // moves one column of six, wrapping: 14 goes to 2. On the buttons it cycles 1 to
                // 4, and 4 wraps to 1.
                if (onList && s >= COLOUR_SLOT_COUNT)
                    s = s + 1 < ALL_SLOTS ? s + 1 : COLOUR_SLOT_COUNT;
                else if (onList)
                    s = s + 6 < 18 ? s + 6 : s - 12;
                else
                    button = button % 4 + 1;
                break;
            case KEY_LEFT:
                // The mirror of Right: in the grid, 2 goes to 14. On the buttons, (button+2)%4+1
                // takes 1 to 4 and 2 to 1.
                if (onList && s >= COLOUR_SLOT_COUNT)
                    s = s > COLOUR_SLOT_COUNT ? s - 1 : ALL_SLOTS - 1;
                else if (onList)
                    s = s - 6 >= 0 ? s - 6 : s + 12;
                else
                    button = (button + 2) % 4 + 1;
                break;
            default:
                break;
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
        memcpy(settings.typecolours, savedTypes, sizeof savedTypes);
        return -1;
    }
    // Menus combine the quick-key colour with the item's background.
    settings.colours[COLOUR_MENU_QUICK_KEY] &= 0x0F;
    return 0;
}

bool colours_dialog() {
    return colour_dialog() == 0;
}

void confirmations_dialog() {
    static const char* const texts[5] = {"Delete File/Empty Directory", "Delete Tagged Files",
                                         "Delete Non-empty Directory", "Quit RO/2",
                                         "\"YES\" prompt for Non-Empty Directory"};
    // Each of the five bits is one confirmation; a set bit shows as "[ ]" and a clear bit as
    // "[X]". Cancel restores this value.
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
        // r 0 to 4 is a confirmation row and 5 is the button row. pressed remembers the row a left
        // press started on.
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
                if (k == KEY_MOUSE) {
                    InputEvent local = ev;
                    int kind = ev.kind;
                    int v = w.mouse_on_buttons(local);
                    // A right-button release accepts the dialog.
                    if (kind == MOUSE_RIGHT_RELEASE)
                        k = 13;
                    else if (v == -1)
                        k = 27;
                    else if (v > 0)
                        k = v;
                    else {
                        // A row toggles only when the left button is released on the same row it
                        // was pressed on. A drag in between forgets the press, so sliding off a
                        // row changes nothing.
                        int row = local.row - 3;
                        if (row >= 0 && row <= 4) {
                            r = row;
                            if (kind == MOUSE_LEFT_PRESS)
                                pressed = row;
                            else if (kind == MOUSE_LEFT_DRAG)
                                pressed = -1;
                            else if (kind == MOUSE_LEFT_RELEASE && pressed == row) {
                                settings.confirmations =
                                    int16_t(settings.confirmations ^ (1 << row));
                                draw_mark(row);
                                pressed = -1;
                            }
                        }
                        continue;
                    }
                }
            } else {
                k = w.run_buttons();
                // Space on the button row is ignored instead of falling through to the checks
                // below.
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
            // Down, Tab, Up and Shift-Tab cycle over the five rows and the button row, wrapping.
            if (k == KEY_DOWN || k == 9)
                r = (r + 1) % 6;
            else if (k == KEY_UP || k == KEY_SHIFT_TAB)
                r = (r + 5) % 6;
            else if (k == ' ' && r < 5) {
                settings.confirmations = int16_t(settings.confirmations ^ (1 << r));
                draw_mark(r);
            }
        }
    }
    if (result == 27) settings.confirmations = saved;
}
