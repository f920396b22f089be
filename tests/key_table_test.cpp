// The main loop's command table: every row can run.
#include <gtest/gtest.h>

#include "core/key_table.h"

namespace {

// True when row a takes every key of row b whenever b's needs hold.
bool shadows(const KeyCommand& a, const KeyCommand& b) {
    return a.first <= b.first && a.last >= b.last && (a.needs & b.needs) == a.needs;
}

} // namespace

TEST(KeyTable, EveryRowCanRun) {
    ASSERT_GT(keyCommandCount, 0u);
    for (size_t i = 0; i < keyCommandCount; i++) {
        const KeyCommand& row = keyCommands[i];
        EXPECT_NE(row.run, nullptr) << "row " << i;
        EXPECT_LE(row.first, row.last) << "row " << i;
        EXPECT_GE(row.redraw, 0) << "row " << i;
        EXPECT_LE(row.redraw, 2) << "row " << i;
        uint16_t both = PANELS_SHOWN | PANELS_HIDDEN;
        EXPECT_NE(row.needs & both, both) << "row " << i;
        uint16_t brief = BRIEF_PANEL | NOT_BRIEF_PANEL;
        EXPECT_NE(row.needs & brief, brief) << "row " << i;
        for (size_t j = 0; j < i; j++)
            EXPECT_FALSE(shadows(keyCommands[j], row)) << "row " << i << " is hidden by row " << j;
    }
}

// No code falls in two rows without needs (so a typing range that swallowed
// Ctrl-Backspace, 127, or a stored-path code would show here).
TEST(KeyTable, EachKeyHasOneUnconditionalRowAtMost) {
    for (KeyCode k = 0; k < 2500; k++) {
        int unconditional = 0;
        for (size_t i = 0; i < keyCommandCount; i++)
            if (k >= keyCommands[i].first && k <= keyCommands[i].last && keyCommands[i].needs == NEEDS_NOTHING)
                unconditional++;
        EXPECT_LE(unconditional, 1) << "key " << k;
    }
}
