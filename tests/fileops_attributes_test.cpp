// The File Attributes dialog's cells and the words they give.
#include <gtest/gtest.h>

#include "fileops/attributes.h"
#include "platform/files.h"

namespace {

// In the tagged-files dialog a cell is 0 for no change, 1 for Set (column 0) and 2 for Clear
// (column 1); each of the four old words gets Archive on and Read Only off, and keeps its Hidden,
// System and Directory bits.
TEST(AttributeDialog, TaggedSetAndClearLeaveTheRest) {
    AttributeDialog d = tagged_attribute_dialog();
    d.row = 1; // Archive, Set column
    attribute_dialog_key(d, ' ');
    d.row = 0; // Read Only, Clear column
    attribute_dialog_key(d, KEY_RIGHT);
    attribute_dialog_key(d, ' ');
    EXPECT_EQ(d.cells[0], 2);
    EXPECT_EQ(d.cells[1], 1);
    const uint16_t words[] = {0, ATTR_READONLY, ATTR_HIDDEN | ATTR_SYSTEM | ATTR_READONLY,
                              ATTR_DIRECTORY | ATTR_ARCHIVE};
    for (uint16_t old : words) {
        uint16_t now = new_attribute_word(d, old);
        EXPECT_TRUE(now & ATTR_ARCHIVE);
        EXPECT_FALSE(now & ATTR_READONLY);
        EXPECT_EQ(now & (ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY),
                  old & (ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY));
    }
}

// A second toggle in the same column goes from 1 back to 0; toggling in the Clear column replaces
// the Set mark with 2. A fresh tagged dialog, all cells 0, returns the old word unchanged.
TEST(AttributeDialog, TogglingTwiceMeansNoChange) {
    AttributeDialog d = tagged_attribute_dialog();
    d.row = 2;
    toggle_attribute_cell(d);
    EXPECT_EQ(d.cells[2], 1);
    toggle_attribute_cell(d);
    EXPECT_EQ(d.cells[2], 0);
    // Set then Clear on the same row: the Clear mark replaces the Set mark.
    toggle_attribute_cell(d);
    d.column = 1;
    toggle_attribute_cell(d);
    EXPECT_EQ(d.cells[2], 2);
    EXPECT_EQ(attribute_mark(d, 2, 0), ' ');
    EXPECT_EQ(attribute_mark(d, 2, 1), 'X');
    EXPECT_EQ(new_attribute_word(tagged_attribute_dialog(), 0x27), 0x27);
}

// With one file, the marks come from its word and there is no Clear column, so Right leaves column
// 0; bits that no toggled row touches, such as System and Directory, pass through.
TEST(AttributeDialog, SingleFileCheckBoxes) {
    AttributeDialog d = single_attribute_dialog(ATTR_READONLY | ATTR_SYSTEM | ATTR_DIRECTORY);
    EXPECT_EQ(attribute_mark(d, 0, 0), 'X');
    EXPECT_EQ(attribute_mark(d, 1, 0), ' ');
    EXPECT_EQ(attribute_mark(d, 3, 0), 'X');
    attribute_dialog_key(d, KEY_RIGHT); // no Clear column here
    EXPECT_EQ(d.column, 0);
    attribute_dialog_key(d, ' '); // Read Only off
    d.row = 1;
    attribute_dialog_key(d, ' '); // Archive on
    EXPECT_EQ(new_attribute_word(d, ATTR_READONLY | ATTR_SYSTEM | ATTR_DIRECTORY),
              ATTR_ARCHIVE | ATTR_SYSTEM | ATTR_DIRECTORY);
}

// Starting from 0644, the keys set owner x and group w, giving 0764; new_mode keeps every bit
// above 0777: 0100644 becomes 0100764 and 04644 becomes 04764.
TEST(AttributeDialog, PermissionBitsOfOneFile) {
    AttributeDialog d = single_attribute_dialog(0, 0644);
    EXPECT_EQ(permission_text(d, 0), "rw-");
    EXPECT_EQ(permission_text(d, 2), "r--");
    d.row = PERMISSION_ROW;
    for (KeyCode k : std::initializer_list<KeyCode>{KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, ' ', KEY_DOWN,
                                                    KEY_LEFT, ' '})
        attribute_dialog_key(d, k);
    EXPECT_EQ(permission_text(d, 0), "rwx");
    EXPECT_EQ(permission_text(d, 1), "rw-");
    // Other mode bits (the file type, setuid) stay.
    EXPECT_EQ(new_mode(d, 0100644), 0100764u);
    EXPECT_EQ(new_mode(d, 04644), 04764u);
}

// For tagged files each permission cell cycles '.', 'r', '-' with Space; clearing others' r gives
// 0644 to 0640, 0755 to 0751 and leaves 0600, and a third Space returns to '.', which changes
// nothing.
TEST(AttributeDialog, PermissionBitsOfTaggedFilesChangeOnlyWhatWasSet) {
    AttributeDialog d = tagged_attribute_dialog();
    EXPECT_EQ(permission_text(d, 2), "...");
    d.row = PERMISSION_ROW + 2; // others, r
    attribute_dialog_key(d, ' ');
    EXPECT_EQ(permission_text(d, 2), "r..");
    attribute_dialog_key(d, ' ');
    EXPECT_EQ(permission_text(d, 2), "-..");
    EXPECT_EQ(new_mode(d, 0644), 0640u);
    EXPECT_EQ(new_mode(d, 0755), 0751u);
    EXPECT_EQ(new_mode(d, 0600), 0600u);
    attribute_dialog_key(d, ' ');
    EXPECT_EQ(new_mode(d, 0644), 0644u);
}

// Rows wrap from 0 to 7 and back; Tab and Shift-Tab step through them like Down and Up, and moves
// return 0. Enter returns 'y' and Esc returns 27.
TEST(AttributeDialog, RowsWrapThroughTheButtons) {
    AttributeDialog d;
    const std::pair<KeyCode, int> steps[] = {
        {KEY_UP, 7}, {KEY_UP, 6}, {9, 7}, {KEY_DOWN, 0}, {KEY_SHIFT_TAB, 7}, {9, 0}, {KEY_DOWN, 1},
    };
    for (auto [key, row] : steps) {
        EXPECT_EQ(attribute_dialog_key(d, key), 0);
        EXPECT_EQ(d.row, row) << key;
    }
    EXPECT_EQ(attribute_dialog_key(d, 13), 'y');
    EXPECT_EQ(attribute_dialog_key(d, 27), 27);
    EXPECT_STREQ(attributeRows[0].label, "Read Only");
    EXPECT_EQ(attributeRows[1].bit, 32);
    EXPECT_STREQ(attributeRows[2].label, "Hidden");
    EXPECT_EQ(attributeRows[3].bit, 4);
}

} // namespace
