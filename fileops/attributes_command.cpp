// The File Attributes dialog on the screen and the writing of the words.
#include <cstring>
#include <string>

#include "config/path_style.h"
#include "config/settings.h"
#include "fileops/attributes.h"
#include "fileops/commands.h"
#include "fileops/errors.h"
#include "panels/directory.h"
#include "panels/draw.h"
#include "platform/files.h"
#include "terminal/screen.h"
#include "ui/window.h"

namespace {

// Permission rows stand below the attribute rows: "Owner   rwx".
constexpr int PERMISSION_COLUMN = 11;

// Dialog row r is drawn on screen row r + 3. Permission rows show their letters from column 11,
// and attribute rows put their marks inside the brackets drawn by draw_dialog, at column 4 and, in
// the tagged form, at column 9.
void draw_cells(const AttributeDialog& d, int row) {
    if (row >= PERMISSION_ROW && row < ATTRIBUTE_BUTTON_ROW) {
        put_text(PERMISSION_COLUMN, row + 3, permission_text(d, row - PERMISSION_ROW).c_str());
        return;
    }
    char mark[2] = {attribute_mark(d, row, 0), 0};
    put_text(4, row + 3, mark);
    if (d.tagged) {
        mark[0] = attribute_mark(d, row, 1);
        put_text(9, row + 3, mark);
    }
}

void draw_dialog(Window& win, const AttributeDialog& d, const char* name) {
    win.select_inset(1, 0, 1, 0);
    put_text(3, 1, " File  Attributes ");
    win.select_inset(1, 1, 1, 1);
    if (d.tagged)
        put_text(3, 2, "Set  Clear");
    else {
        std::string shown = name;
        // Names longer than 22 characters are cut to 22, and the last of them is replaced by a
        // marker character.
        if (shown.size() > 22) {
            shown.resize(22);
            shown[21] = '\x10';
        }
        put_text(CENTRED, 1, shown.c_str());
    }
    for (int r = 0; r < 4; r++) {
        // In the tagged form the labels move right to column 13 to make room for the second box.
        put_text(3, r + 3, d.tagged ? "[ ]  [ ]" : "[ ]");
        put_text(d.tagged ? 13 : 10, r + 3, attributeRows[r].label);
        draw_cells(d, r);
    }
    for (int who = 0; who < 3; who++) {
        put_text(3, PERMISSION_ROW + who + 3, permissionLabels[who]);
        draw_cells(d, PERMISSION_ROW + who);
    }
}

// The mouse on the dialog: 'y', 27 or 0 to go on.
int attribute_mouse(Window& win, AttributeDialog& d, InputEvent ev) {
    if (ev.kind == MOUSE_RIGHT_RELEASE) return 'y';
    // hit 0 means the event is not on a button. A negative hit counts as Cancel, 13 as OK, and any
    // other button code is returned as it is.
    int hit = win.mouse_on_buttons(ev); // ev becomes interior-relative
    if (hit < 0) return 27;
    if (hit == 13) return 'y';
    if (hit > 0) return hit;
    // Screen rows are the dialog rows plus 3, as drawn; the button row and anything below it are
    // left to the buttons.
    int row = ev.row - 3;
    if (row < 0 || row >= ATTRIBUTE_BUTTON_ROW) return 0;
    bool permission = row >= PERMISSION_ROW;
    int permColumn = ev.column - PERMISSION_COLUMN;
    // On a permission row only the three letters at columns 11 to 13 count.
    if (permission && (permColumn < 0 || permColumn > 2)) return 0;
    if (ev.kind == MOUSE_LEFT_PRESS) {
        d.row = row;
        // In the tagged form, x beyond 5 picks the Clear box at column 9, and anything else picks
        // the Set box at column 4.
        if (permission)
            d.permColumn = permColumn;
        else if (d.tagged)
            d.column = ev.column > 5 ? 1 : 0;
        // A press only moves the focus. The cell changes on a release on the same row, using the
        // column chosen at the press, and a drag in between cancels it.
        d.pressedRow = row;
    } else if (ev.kind == MOUSE_LEFT_DRAG) {
        d.pressedRow = -1;
    } else if (ev.kind == MOUSE_LEFT_RELEASE && d.pressedRow == row) {
        d.pressedRow = -1;
        toggle_attribute_cell(d);
        win.select_inset(1, 1, 1, 1);
        draw_cells(d, row);
    }
    return 0;
}

// Runs the cell loop; true for OK.
bool run_attribute_dialog(Window& win, AttributeDialog& d) {
    for (;;) {
        win.select_inset(1, 1, 1, 1);
        int answer = 0;
        // On the button row the cursor is hidden, and button 1 is highlighted when none is
        // current. Space and shift changes are swallowed there, and any other key goes to
        // attribute_dialog_key, so Tab and the arrows leave the row.
        if (d.row == ATTRIBUTE_BUTTON_ROW) {
            set_cursor_size(0);
            if (win.currentButton == 0) win.highlight_button(1);
            int k = win.run_buttons();
            if (k == 13 || k == 'y') return true;
            if (k == 27) return false;
            if (k == ' ' || k == SHIFT_CHANGE) continue;
            answer = attribute_dialog_key(d, k);
        } else {
            // Away from the buttons, no button is highlighted and the cursor stands on the focused
            // cell.
            win.highlight_button(0);
            if (d.row >= PERMISSION_ROW)
                move_cursor(PERMISSION_COLUMN + d.permColumn, d.row + 3);
            else
                move_cursor(d.column == 1 ? 9 : 4, d.row + 3);
            set_cursor_size(10);
            InputEvent ev;
            KeyCode k = read_key(&ev);
            if (k == KEY_MOUSE)
                answer = attribute_mouse(win, d, ev);
            else
                answer = attribute_dialog_key(d, k);
            // Key handling only changes the state, so after a Space the row is redrawn here; mouse
            // toggles redraw their own row.
            if (k == ' ') draw_cells(d, d.row);
        }
        if (answer == 'y') return true;
        if (answer == 27) return false;
    }
}

// Writes an entry's new permission bits; true when they changed.
bool write_mode(Panel& p, FileEntry& e, const AttributeDialog& d) {
    std::string path = entry_program_path(p, e.name);
    FileInfo info;
    // An entry whose info cannot be read is skipped. An unchanged mode is not written and counts
    // as no change.
    if (query_path_info(path, info) != 0) return false;
    uint32_t mode = new_mode(d, info.mode);
    if (mode == info.mode) return false;
    info.mode = mode;
    for (;;) {
        int rc = set_path_info(path, info, INFO_MODE);
        if (rc == 0) return true;
        // done starts at 1, and the loop writes again only when report_file_error leaves it at 0;
        // write_attributes retries the same way.
        int result = rc, done = 1;
        report_file_error(result, done, name_for_user(e.name).c_str());
        if (done) return false;
    }
}

// Writes an entry's new word; the entry keeps it only when the file took it.
void write_attributes(Panel& p, FileEntry& e, uint16_t word) {
    if (word == e.attributes) return;
    std::string path = entry_program_path(p, e.name);
    for (;;) {
        int rc = set_path_attributes(path, word);
        if (rc == 0) {
            // The entry's word changes only once the file has taken it, so the panel shows the
            // word the file really has.
            e.attributes = word;
            return;
        }
        int result = rc, done = 1;
        report_file_error(result, done, e.name);
        if (done) return;
    }
}

} // namespace

void attributes_command(Panel& p) {
    FileEntry* cursor = current_entry(p);
    if (!cursor || p.count == 0) return;
    // ".." alone cannot be changed, but the cursor may stand on it while other files are tagged.
    if (p.taggedCount == 0 && strcmp(cursor->name, "..") == 0) return;
    uint32_t mode = 0;
    if (p.taggedCount == 0) {
        FileInfo info;
        // Only one file's mode is read here, and a failed query leaves all permission boxes clear.
        // Tagged entries are each queried in write_mode.
        if (query_path_info(entry_program_path(p, cursor->name), info) == 0) mode = info.mode;
    }
    AttributeDialog d = p.taggedCount > 0 ? tagged_attribute_dialog()
                                          : single_attribute_dialog(cursor->attributes, mode);
    bool ok;
    {
        Window win(-1, 7, 24, 19, settings.colours[COLOUR_MESSAGES],
                   settings.colours[COLOUR_MESSAGES]);
        draw_dialog(win, d, name_for_user(cursor->name).c_str());
        win.add_button(3, 11, "OK", 13);
        win.add_button(11, 11, "Cancel", 27);
        win.highlight_button(0);
        ok = run_attribute_dialog(win, d);
        set_cursor_size(0);
    }
    if (!ok) return;
    // Permission bits first: a Read Only set in the same dialog wins over a w bit.
    bool modes = false;
    if (p.taggedCount > 0) {
        for (int k = 0; k < p.count; k++) {
            FileEntry& e = *p.entries[k];
            if (!e.tagged) continue;
            // write_mode stands first so the || never skips it, and every tagged entry gets both
            // its mode and its word.
            modes = write_mode(p, e, d) || modes;
            write_attributes(p, e, new_attribute_word(d, e.attributes));
        }
    } else {
        modes = write_mode(p, *cursor, d);
        write_attributes(p, *cursor, new_attribute_word(d, cursor->attributes));
    }
    // Permission bits change what the panel shows (Read Only, programs).
    if (modes) read_directory(p);
    if (p.showing) draw_panel(p);
}

void file_attributes(Panel* ps, int active) {
    // The command works on the active one of the panels in the array.
    attributes_command(ps[active]);
}
