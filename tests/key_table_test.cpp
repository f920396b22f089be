// The main loop's command table: every row can run, and the row a key finds
// follows the state of the panels and the command line.
#include <gtest/gtest.h>

#include "core/app/key_table.h"
#include "core/app/loop_commands.h"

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
            if (k >= keyCommands[i].first && k <= keyCommands[i].last &&
                keyCommands[i].needs == NEEDS_NOTHING)
                unconditional++;
        EXPECT_LE(unconditional, 1) << "key " << k;
    }
}

// Which command a key runs follows the state of the panels and the line.
TEST(KeyTable, RowsFollowTheState) {
    allocate_panels();
    struct Case {
        const char* what;
        bool showing; // both panels on (else both off)
        int type;     // of the active (left) panel
        int style;
        bool grey;
        const char* line; // the command line, the cursor at its end
        KeyCode key;
        KeyHandler want; // null: the key does nothing
        bool known;
    };
    const Case cases[] = {
        {"Up, panels off: history", false, TYPE_FILES, STYLE_FULL, false, "", KEY_UP,
         keys::recall_older, true},
        {"Up: cursor", true, TYPE_FILES, STYLE_FULL, false, "", KEY_UP, keys::cursor_up, true},
        {"Home, panels off: line start", false, TYPE_FILES, STYLE_FULL, false, "", KEY_HOME,
         keys::line_home, true},
        {"Home: first entry", true, TYPE_FILES, STYLE_FULL, false, "", KEY_HOME, keys::first_entry,
         true},
        {"Left, brief: column", true, TYPE_FILES, STYLE_BRIEF, false, "", KEY_LEFT,
         keys::column_left, true},
        {"Left, full: line", true, TYPE_FILES, STYLE_FULL, false, "", KEY_LEFT, keys::line_left,
         true},
        {"Left, panels off: line", false, TYPE_FILES, STYLE_BRIEF, false, "", KEY_LEFT,
         keys::line_left, true},
        {"F5, panels off: nothing", false, TYPE_FILES, STYLE_FULL, false, "", KEY_F5, nullptr,
         true},
        {"F5, info panel: nothing", true, TYPE_INFO, STYLE_FULL, false, "", KEY_F5, nullptr, true},
        {"F5: copy", true, TYPE_FILES, STYLE_FULL, false, "", KEY_F5, keys::copy_or_move, true},
        {"grey +: group", true, TYPE_FILES, STYLE_FULL, true, "", '+', keys::select_group, true},
        {"plain +: typed", true, TYPE_FILES, STYLE_FULL, false, "", '+', keys::type_character,
         true},
        {"grey + beside info: typed", true, TYPE_INFO, STYLE_FULL, true, "", '+',
         keys::type_character, true},
        {"Ctrl-Enter after a word: history", true, TYPE_FILES, STYLE_FULL, false, "ls", 10,
         keys::complete_from_history, true},
        {"Ctrl-Enter, panels off, no word: nothing", false, TYPE_FILES, STYLE_FULL, false, "ls ",
         10, nullptr, true},
        {"stored path 3", true, TYPE_FILES, STYLE_FULL, false, "", 303, keys::go_stored_path, true},
        {"Ctrl-F8: reverse of the active side", true, TYPE_FILES, STYLE_FULL, false, "",
         KEY_CTRL_F8, keys::sort_active_side, true},
        {"Ctrl-G: no command (quick search)", true, TYPE_FILES, STYLE_FULL, false, "", 7, nullptr,
         false},
        {"Alt-A: no command (quick search)", true, TYPE_FILES, STYLE_FULL, false, "", 1030, nullptr,
         false},
    };
    struct Kept {
        bool showing;
        int type, style;
    } saved[2];
    for (int i = 0; i < 2; i++)
        saved[i] = {panels[i].showing, panels[i].type, panels[i].style};
    int savedActive = activePanel;
    bool savedGrey = inputState.lastWasGreyKey;
    for (const Case& c : cases) {
        activePanel = 0;
        for (int i = 0; i < 2; i++) {
            panels[i].showing = c.showing;
            panels[i].type = TYPE_FILES;
            panels[i].style = STYLE_FULL;
        }
        panels[0].type = c.type;
        panels[0].style = c.style;
        inputState.lastWasGreyKey = c.grey;
        command_line_clear(loop.line);
        command_line_insert(loop.line, c.line);
        bool known = false;
        const KeyCommand* row = find_key_command(c.key, known);
        EXPECT_EQ(row ? row->run : nullptr, c.want) << c.what;
        EXPECT_EQ(known, c.known) << c.what;
    }
    for (int i = 0; i < 2; i++) {
        panels[i].showing = saved[i].showing;
        panels[i].type = saved[i].type;
        panels[i].style = saved[i].style;
    }
    activePanel = savedActive;
    inputState.lastWasGreyKey = savedGrey;
    command_line_clear(loop.line);
}
