// The state of the File Attributes dialog: four rows of check boxes (one
// file) or Set/Clear cells (tagged files), and the new attribute words.
#pragma once
#include <cstdint>

#include "terminal/input.h"

// One row: its label and the bit it stands for.
struct AttributeRow {
    const char* label;
    uint16_t bit;
};

// Rows in dialog order: "Read Only", "Archive", "Hidden", "System".
extern const AttributeRow attributeRows[4];

constexpr int ATTRIBUTE_BUTTON_ROW = 4;

struct AttributeDialog {
    bool tagged = false; // the Set/Clear form
    int cells[4] = {};   // one file: 0 clear, 1 set; tagged: 0 no change, 1 set, 2 clear
    int row = 0;         // 0..3 the attribute rows, 4 the buttons
    int column = 0;      // tagged form: 0 Set, 1 Clear
    int pressedRow = -1; // row of a left press waiting for its release
};

// A dialog for one file's attribute word.
AttributeDialog single_attribute_dialog(uint16_t attributes);
// A dialog for tagged files (all cells "no change").
AttributeDialog tagged_attribute_dialog();
// Space: the current cell becomes column + 1, or 0 when it already was.
void toggle_attribute_cell(AttributeDialog& d);
// A key on an attribute row: 'y' OK, 27 Cancel, 0 to go on.
int attribute_dialog_key(AttributeDialog& d, KeyCode key);
// The new word for an entry's old attribute word (other bits kept).
uint16_t new_attribute_word(const AttributeDialog& d, uint16_t old);
// The mark of a cell's column ("X" or blank) for drawing.
char attribute_mark(const AttributeDialog& d, int row, int column);
