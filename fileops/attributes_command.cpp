// The File Attributes dialog on the screen and the writing of the words.
#include <cstring>
#include <string>

#include "config/settings.h"
#include "core/commands.h"
#include "fileops/attributes.h"
#include "fileops/commands.h"
#include "fileops/errors.h"
#include "panels/directory.h"
#include "panels/draw.h"
#include "terminal/screen.h"
#include "ui/window.h"

namespace {

void draw_cells(const AttributeDialog& d, int row) {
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
    if (d.tagged) put_text(3, 2, "Set  Clear");
    else {
        std::string shown = name;
        if (shown.size() > 22) {
            shown.resize(22);
            shown[21] = '\x10';
        }
        put_text(CENTRED, 1, shown.c_str());
    }
    for (int r = 0; r < 4; r++) {
        put_text(3, r + 3, d.tagged ? "[ ]  [ ]" : "[ ]");
        put_text(d.tagged ? 13 : 10, r + 3, attributeRows[r].label);
        draw_cells(d, r);
    }
}

// The mouse on the dialog: 'y', 27 or 0 to go on.
int attribute_mouse(Window& win, AttributeDialog& d, InputEvent ev) {
    if (ev.kind == MOUSE_RIGHT_RELEASE) return 'y';
    int hit = win.mouse_on_buttons(ev); // ev becomes interior-relative
    if (hit < 0) return 27;
    if (hit == 13) return 'y';
    if (hit > 0) return hit;
    int row = ev.row - 3;
    if (row < 0 || row >= 4) return 0;
    if (ev.kind == MOUSE_LEFT_PRESS) {
        d.row = row;
        if (d.tagged) d.column = ev.column > 5 ? 1 : 0;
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
        if (d.row == ATTRIBUTE_BUTTON_ROW) {
            set_cursor_size(0);
            if (win.currentButton == 0) win.highlight_button(1);
            int k = win.run_buttons();
            if (k == 13 || k == 'y') return true;
            if (k == 27) return false;
            if (k == ' ' || k == SHIFT_CHANGE) continue;
            answer = attribute_dialog_key(d, k);
        } else {
            win.highlight_button(0);
            move_cursor(d.column == 1 ? 9 : 4, d.row + 3);
            set_cursor_size(10);
            InputEvent ev;
            KeyCode k = read_key(&ev);
            if (k == KEY_MOUSE) answer = attribute_mouse(win, d, ev);
            else answer = attribute_dialog_key(d, k);
            if (k == ' ') draw_cells(d, d.row);
        }
        if (answer == 'y') return true;
        if (answer == 27) return false;
    }
}

// Writes an entry's new word; the entry keeps it only when the file took it.
void write_attributes(Panel& p, FileEntry& e, uint16_t word) {
    if (word == e.attributes) return;
    std::string path = entry_program_path(p, e.name);
    for (;;) {
        int rc = set_path_attributes(path, word);
        if (rc == 0) {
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
    if (p.taggedCount == 0 && strcmp(cursor->name, "..") == 0) return;
    AttributeDialog d =
        p.taggedCount > 0 ? tagged_attribute_dialog() : single_attribute_dialog(cursor->attributes);
    bool ok;
    {
        Window win(-1, 8, 24, 17, settings.colours[COLOUR_MESSAGES],
                   settings.colours[COLOUR_MESSAGES]);
        draw_dialog(win, d, cursor->name);
        win.add_button(3, 8, "OK", 13);
        win.add_button(11, 8, "Cancel", 27);
        win.highlight_button(0);
        ok = run_attribute_dialog(win, d);
        set_cursor_size(0);
    }
    if (!ok) return;
    if (p.taggedCount > 0) {
        for (int k = 0; k < p.count; k++) {
            FileEntry& e = *p.entries[k];
            if (e.tagged) write_attributes(p, e, new_attribute_word(d, e.attributes));
        }
    } else {
        write_attributes(p, *cursor, new_attribute_word(d, cursor->attributes));
    }
    if (p.showing) draw_panel(p);
}

void file_attributes(Panel* ps, int active) { attributes_command(ps[active]); }
