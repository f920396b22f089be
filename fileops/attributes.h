// The state of the File Attributes dialog: four rows of check boxes (one
// file) or Set/Clear cells (tagged files), three rows of permission bits
// (owner, group, others; r, w, x), and the new attribute words and modes.
#pragma once
#include <cstdint>
#include <string>

#include "terminal/input.h"

// One row: its label and the bit it stands for.
struct AttributeRow {
    const char* label;
    uint16_t bit;
};

// Rows in dialog order: "Read Only", "Archive", "Hidden", "System".
extern const AttributeRow attributeRows[4];

constexpr int PERMISSION_ROW = 4; // rows 4..6: owner, group, others
constexpr int ATTRIBUTE_BUTTON_ROW = 7;

// Labels of the permission rows.
extern const char* const permissionLabels[3];

struct AttributeDialog {
    bool tagged = false;  // the Set/Clear form
    int cells[4] = {};    // one file: 0 clear, 1 set; tagged: 0 no change, 1 set, 2 clear
    int perms[3][3] = {}; // [owner/group/others][r/w/x], as cells
    int row = 0;          // 0..3 the attribute rows, 4..6 the permission rows, 7 the buttons
    int column = 0;       // tagged form: 0 Set, 1 Clear
    int permColumn = 0;   // permission rows: 0 r, 1 w, 2 x
    int pressedRow = -1;  // row of a left press waiting for its release
};

// A dialog for one file's attribute word and permission bits (mode & 0777).
AttributeDialog single_attribute_dialog(uint16_t attributes, uint32_t mode = 0);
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
// The new permission bits for an entry's old mode (other bits kept).
uint32_t new_mode(const AttributeDialog& d, uint32_t old);
// A permission row as shown: "rwx" letters, '-' for a cleared bit and, in the
// tagged form, '.' for one left as it is.
std::string permission_text(const AttributeDialog& d, int who);
