// The File Attributes dialog's state.
#include "fileops/attributes.h"

#include "platform/files.h"

const AttributeRow attributeRows[4] = {
    {"Read Only", ATTR_READONLY},
    {"Archive", ATTR_ARCHIVE},
    {"Hidden", ATTR_HIDDEN},
    {"System", ATTR_SYSTEM},
};

AttributeDialog single_attribute_dialog(uint16_t attributes) {
    AttributeDialog d;
    for (int r = 0; r < 4; r++) d.cells[r] = (attributes & attributeRows[r].bit) ? 1 : 0;
    return d;
}

AttributeDialog tagged_attribute_dialog() {
    AttributeDialog d;
    d.tagged = true;
    return d;
}

void toggle_attribute_cell(AttributeDialog& d) {
    if (d.row < 0 || d.row >= 4) return;
    int want = d.tagged ? d.column + 1 : 1;
    d.cells[d.row] = d.cells[d.row] == want ? 0 : want;
}

int attribute_dialog_key(AttributeDialog& d, KeyCode key) {
    switch (key) {
    case 9:
    case KEY_DOWN:
        d.row = d.row >= ATTRIBUTE_BUTTON_ROW ? 0 : d.row + 1;
        return 0;
    case KEY_SHIFT_TAB:
    case KEY_UP:
        d.row = d.row <= 0 ? ATTRIBUTE_BUTTON_ROW : d.row - 1;
        return 0;
    case KEY_LEFT:
        d.column = 0;
        return 0;
    case KEY_RIGHT:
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
            if (d.cells[r] == 1) word |= bit;
            else if (d.cells[r] == 2) word &= uint16_t(~bit);
        } else {
            word = d.cells[r] ? uint16_t(word | bit) : uint16_t(word & ~bit);
        }
    }
    return word;
}

char attribute_mark(const AttributeDialog& d, int row, int column) {
    if (!d.tagged) return d.cells[row] ? 'X' : ' ';
    return d.cells[row] == column + 1 ? 'X' : ' ';
}
