// The File Attributes dialog's state.
#include "fileops/attributes.h"

#include "platform/files.h"

// Index r of this table is index r of the dialog's cells, and the rows are drawn in this order.
const AttributeRow attributeRows[4] = {
    {"Read Only", ATTR_READONLY},
    {"Archive", ATTR_ARCHIVE},
    {"Hidden", ATTR_HIDDEN},
    {"System", ATTR_SYSTEM},
};

const char* const permissionLabels[3] = {"Owner", "Group", "Others"};

namespace {

uint32_t permission_bit(int who, int what) {
    // who*3+what counts down from owner read: owner r gives 0400, group w gives 0400 >> 4 = 020,
    // and others x gives 0400 >> 8 = 01.
    return 0400u >> (who * 3 + what);
}

} // namespace

AttributeDialog single_attribute_dialog(uint16_t attributes, uint32_t mode) {
    AttributeDialog d;
    for (int r = 0; r < 4; r++)
        d.cells[r] = (attributes & attributeRows[r].bit) ? 1 : 0;
    for (int who = 0; who < 3; who++)
        for (int what = 0; what < 3; what++)
            d.perms[who][what] = (mode & permission_bit(who, what)) ? 1 : 0;
    return d;
}

uint32_t new_mode(const AttributeDialog& d, uint32_t old) {
    // Starting from the old mode keeps every bit outside the nine permissions. In the tagged form
    // 1 sets a bit, 2 clears it and 0 leaves it. For one file every bit follows its cell, so 0644
    // with group w ticked becomes 0664.
    uint32_t mode = old;
    for (int who = 0; who < 3; who++)
        for (int what = 0; what < 3; what++) {
            uint32_t bit = permission_bit(who, what);
            int c = d.perms[who][what];
            if (d.tagged) {
                if (c == 1)
                    mode |= bit;
                else if (c == 2)
                    mode &= ~bit;
            } else {
                mode = c ? (mode | bit) : (mode & ~bit);
            }
        }
    return mode;
}

std::string permission_text(const AttributeDialog& d, int who) {
    std::string s;
    for (int what = 0; what < 3; what++) {
        int c = d.perms[who][what];
        // One file's cells are only 0 or 1, so a clear bit shows '-'. In the tagged form 0 shows
        // '.' and 2 shows '-', so cells 1, 2, 0 show "r-.".
        s += c == 1 ? "rwx"[what] : (d.tagged && c == 0) ? '.' : '-';
    }
    return s;
}

AttributeDialog tagged_attribute_dialog() {
    AttributeDialog d;
    d.tagged = true;
    return d;
}

void toggle_attribute_cell(AttributeDialog& d) {
    if (d.row >= PERMISSION_ROW && d.row < ATTRIBUTE_BUTTON_ROW) {
        // One file: on and off; tagged files: no change, set, clear.
        int& c = d.perms[d.row - PERMISSION_ROW][d.permColumn];
        c = d.tagged ? (c + 1) % 3 : 1 - c;
        return;
    }
    // The button row and any row outside the four attribute rows are left alone.
    if (d.row < 0 || d.row >= 4) return;
    // In the tagged form, Space on the Set column makes the cell 1 and on the Clear column 2, and
    // a second Space puts it back to 0. One file's cell just flips between 0 and 1.
    int want = d.tagged ? d.column + 1 : 1;
    d.cells[d.row] = d.cells[d.row] == want ? 0 : want;
}

int attribute_dialog_key(AttributeDialog& d, KeyCode key) {
    switch (key) {
    case 9:
    case KEY_DOWN:
        // Tab or Down on the button row wraps to the first row, and Up on the first row wraps to
        // the buttons.
        d.row = d.row >= ATTRIBUTE_BUTTON_ROW ? 0 : d.row + 1;
        return 0;
    case KEY_SHIFT_TAB:
    case KEY_UP:
        d.row = d.row <= 0 ? ATTRIBUTE_BUTTON_ROW : d.row - 1;
        return 0;
    case KEY_LEFT:
        if (d.row >= PERMISSION_ROW && d.row < ATTRIBUTE_BUTTON_ROW) {
            if (d.permColumn > 0) d.permColumn--;
            return 0;
        }
        // On the attribute rows Left always picks Set, while Right picks Clear only in the tagged
        // form, where that column exists.
        d.column = 0;
        return 0;
    case KEY_RIGHT:
        if (d.row >= PERMISSION_ROW && d.row < ATTRIBUTE_BUTTON_ROW) {
            if (d.permColumn < 2) d.permColumn++;
            return 0;
        }
        if (d.tagged) d.column = 1;
        return 0;
    case ' ':
        toggle_attribute_cell(d);
        return 0;
    case 13:
        return 'y';
    case 27:
        return 27;
    default:
        return 0;
    }
}

uint16_t new_attribute_word(const AttributeDialog& d, uint16_t old) {
    uint16_t word = old;
    for (int r = 0; r < 4; r++) {
        uint16_t bit = attributeRows[r].bit;
        if (d.tagged) {
            if (d.cells[r] == 1)
                word |= bit;
            else if (d.cells[r] == 2)
                word &= uint16_t(~bit);
        } else {
            word = d.cells[r] ? uint16_t(word | bit) : uint16_t(word & ~bit);
        }
    }
    return word;
}

char attribute_mark(const AttributeDialog& d, int row, int column) {
    // In the tagged form an X stands in the column matching the cell's value: Set for 1, Clear for
    // 2, and neither for 0.
    if (!d.tagged) return d.cells[row] ? 'X' : ' ';
    return d.cells[row] == column + 1 ? 'X' : ' ';
}
