// The menu bar: every item's text, quick key and value, keyboard and mouse
// navigation, resuming, check marks and colours.
#include <gtest/gtest.h>

#include "menus/menu.h"
#include "menus/menu_codes.h"
#include "tests/menu_test_screen.h"

using namespace uitest;

namespace {

// One item of a pull-down as the user must see it: its exact text, the letter found at the item's
// quick-key index, and the value run_menu returns when the item is chosen. A value of 0 marks the
// Key Bar item, which EveryItemTextQuickKeyAndValue checks but does not try to choose.
struct Expected {
    const char* text;
    char quick;
    int value;
};

// The five menus as the user must see them.
const std::vector<Expected> leftMenu = {
    {"Brief", 'B', CMD_LEFT_BRIEF},
    {"Full", 'F', CMD_LEFT_FULL},
    {"Wide", 'W', CMD_LEFT_WIDE},
    {"Info        Ctrl-L", 'I', CMD_LEFT_INFO},
    {"Tree", 'T', CMD_LEFT_TREE},
    {"On/Off      Ctrl-F1", 'O', KEY_CTRL_F1},
    {"Name        Ctrl-F3", 'N', CMD_LEFT_SORT_NAME},
    {"Extension   Ctrl-F4", 'x', CMD_LEFT_SORT_EXTENSION},
    {"Time        Ctrl-F5", 'm', CMD_LEFT_SORT_TIME},
    {"Size        Ctrl-F6", 'S', CMD_LEFT_SORT_SIZE},
    {"Unsorted    Ctrl-F7", 'U', CMD_LEFT_UNSORTED},
    {"Reverse     Ctrl-F8", 'v', CMD_LEFT_REVERSE},
    {"Re-Read     Ctrl-R", 'R', CMD_LEFT_REREAD},
    {"Filter", 'l', CMD_LEFT_FILTER},
    {"Connect...", 'C', CMD_LEFT_CONNECT},
    {"Drive       Alt-F1 ", 'D', KEY_ALT_F1},
};
// The Right menu repeats the Left one with the CMD_RIGHT values and the Ctrl-F2 and Alt-F2 keys.
// The sort items show the same Ctrl-F3 to Ctrl-F8 labels on both sides, but each returns its own
// side's command.
const std::vector<Expected> rightMenu = {
    {"Brief", 'B', CMD_RIGHT_BRIEF},
    {"Full", 'F', CMD_RIGHT_FULL},
    {"Wide", 'W', CMD_RIGHT_WIDE},
    {"Info        Ctrl-L", 'I', CMD_RIGHT_INFO},
    {"Tree", 'T', CMD_RIGHT_TREE},
    {"On/Off      Ctrl-F2", 'O', KEY_CTRL_F2},
    {"Name        Ctrl-F3", 'N', CMD_RIGHT_SORT_NAME},
    {"Extension   Ctrl-F4", 'x', CMD_RIGHT_SORT_EXTENSION},
    {"Time        Ctrl-F5", 'm', CMD_RIGHT_SORT_TIME},
    {"Size        Ctrl-F6", 'S', CMD_RIGHT_SORT_SIZE},
    {"Unsorted    Ctrl-F7", 'U', CMD_RIGHT_UNSORTED},
    {"Reverse     Ctrl-F8", 'v', CMD_RIGHT_REVERSE},
    {"Re-Read     Ctrl-R", 'R', CMD_RIGHT_REREAD},
    {"Filter", 'l', CMD_RIGHT_FILTER},
    {"Connect...", 'C', CMD_RIGHT_CONNECT},
    {"Drive       Alt-F2 ", 'D', KEY_ALT_F2},
};
// Manual and Make Directory share the quick letter M, and QuickKeysChooseTheFirstItemWithTheLetter
// relies on the earlier item winning.
const std::vector<Expected> filesMenu = {
    {"Manual     Shift-F1", 'M', CMD_MANUAL},
    {"User Menu        F2", 'U', KEY_F2},
    {"View             F3", 'V', KEY_F3},
    {"Edit             F4", 'E', KEY_F4},
    {"Copy             F5", 'C', KEY_F5},
    {"Rename or Move   F6", 'R', KEY_F6},
    {"Make Directory   F7", 'M', KEY_F7},
    {"Delete           F8", 'D', KEY_F8},
    {"File Attributes", 'A', CMD_FILE_ATTRIBUTES},
    {"Select Group     Grey +", 'G', CMD_SELECT_GROUP},
    {"Unselect Group   Grey -", 'n', CMD_UNSELECT_GROUP},
    {"Invert Sel'n     Grey *", 'I', CMD_INVERT_SELECTION},
    {"Quit             F10", 'Q', KEY_F10},
};
// The Ctrl-letter items return the control code of their letter: Ctrl-U is 21, Ctrl-O is 15 and
// Ctrl-Q is 17. Calculate Dir Size has quick key 'a' at index 1 and Edit Associations has 'A', so
// typing 'a' must pick the earlier item.
const std::vector<Expected> commandsMenu = {
    {"Tree                 Alt-F10", 'T', KEY_ALT_F10},
    {"File Find            Alt-F7", 'F', KEY_ALT_F7},
    {"History              Alt-F8", 'H', KEY_ALT_F8},
    {"EGA Lines            Alt-F9", 'E', KEY_ALT_F9},
    {"Swap Panels          Ctrl-U", 'S', 21},
    {"Panels On/Off        Ctrl-O", 'P', 15},
    {"Compare Directories", 'C', CMD_COMPARE_DIRECTORIES},
    {"Calculate Dir Size   Ctrl-Q", 'a', 17},
    {"Edit Associations", 'A', CMD_EDIT_ASSOCIATIONS},
};
// Key Bar has value 0, and KeyBarIsDisabled expects it to be drawn and to act as a disabled item.
const std::vector<Expected> optionsMenu = {
    {"Configuration", 'C', CMD_CONFIGURATION},     {"Colours", 'o', CMD_COLOURS},
    {"Confirmations", 'n', CMD_CONFIRMATIONS},     {"Hidden Files", 'H', CMD_HIDDEN_FILES},
    {"Path Prompt", 'P', CMD_PATH_PROMPT},         {"Key Bar", 'K', 0},
    {"Full Screen", 'F', CMD_FULL_SCREEN},         {"Clock", 'l', CMD_CLOCK},
    {"Tag Directories", 'T', CMD_TAG_DIRECTORIES}, {"Save Setup      Shft-F9", 'S', CMD_SAVE_SETUP},
};

// These are the columns of the five titles on row 0, in the same order as menus[] and the all[]
// array below. A pull-down's frame corner (0xC9) stands at row 1 in its title's column, and its
// text begins two columns to the right. For example, Right's "Brief" starts at 42 + 2 = 44.
const int titleStart[5] = {2, 10, 19, 31, 42};
const int widths[5] = {21, 25, 30, 25, 21};

// Item i of menu m is drawn on screen row i + 2: the mark at column start + 1,
// the text from start + 2.
int item_row(int i) {
    // Row 0 holds the bar and row 1 the pull-down's top frame, so item 0 is on row 2.
    return i + 2;
}

// Each test calls this first, so that the menu marks start from files panels in the full style
// sorted by name, whatever an earlier test left.
void reset_panels() {
    for (int i = 0; i < 2; i++) {
        panels[i].type = TYPE_FILES;
        panels[i].style = STYLE_FULL;
        panels[i].sort = SORT_NAME;
    }
}

// Queues the scripted steps, runs the menu on the given side, and then expects every step to have
// been consumed. A menu that returns early, or that would wait for more input, fails here. The
// result is the chosen value, or 0 when the menu closes with nothing chosen.
int run(int side, bool resume, std::vector<Step> steps) {
    script(std::move(steps));
    int v = run_menu(side, resume);
    EXPECT_TRUE(script_done());
    return v;
}

} // namespace

// For every menu, checks the item table against the expected one. Then, for each item that has a
// value, it opens the menu by its title letter, presses Down once per item above it, checks the
// text on the item's row, and presses Enter.
TEST(MenuBar, EveryItemTextQuickKeyAndValue) {
    Screen screen;
    reset_panels();
    const std::vector<Expected>* all[5] = {&leftMenu, &filesMenu, &commandsMenu, &optionsMenu,
                                           &rightMenu};
    // These title letters follow the order of all[], so bar[m] opens menus[m] whichever side run
    // is given.
    const char bar[5] = {'l', 'f', 'c', 'o', 'r'};
    for (int m = 0; m < 5; m++) {
        const std::vector<Expected>& items = *all[m];
        // This is an ASSERT so that a count mismatch stops the test before items[i] is read past
        // the end of either list.
        ASSERT_EQ(menus[m].count, int(items.size())) << m;
        EXPECT_EQ(menus[m].width, widths[m]) << m;
        for (size_t i = 0; i < items.size(); i++) {
            const MenuItem& it = menus[m].items[i];
            EXPECT_STREQ(it.text, items[i].text);
            // quickIndex points into the text itself. For example, in "Extension   Ctrl-F4" the
            // index is 1 and the letter is 'x'.
            EXPECT_EQ(it.text[it.quickIndex], items[i].quick) << it.text;
            EXPECT_EQ(it.value, items[i].value) << it.text;
            // Enter on a disabled item does nothing, so the menu would not return and the script
            // would run out.
            if (items[i].value == 0) continue;
            // Down i times and Enter: the item's value, and its text stood on its row.
            std::vector<Step> steps = {[m, &bar] { key(bar[m]); }};
            for (size_t d = 0; d < i; d++)
                steps.push_back([] { ext(KEY_DOWN); });
            // The text is read in the last step, after all the Down presses have redrawn the
            // pull-down, and only then is Enter sent.
            steps.push_back([m, i, &items] {
                std::string shown =
                    text_at(item_row(int(i)), titleStart[m] + 2, int(strlen(items[i].text)));
                EXPECT_EQ(shown, items[i].text);
                key(13);
            });
            EXPECT_EQ(run(0, false, steps), items[i].value) << items[i].text;
        }
    }
}

// In each row, the first key either names a title by its letter or is Enter (13), which drops the
// menu of the side given. The second key is a quick key in the dropped pull-down. For example,
// side 1 with Enter then 'd' drops Right and chooses Drive, which is KEY_ALT_F2.
TEST(MenuBar, QuickKeysChooseTheFirstItemWithTheLetter) {
    Screen screen;
    reset_panels();
    struct Row {
        int side;
        std::vector<int> keys;
        int value;
    } table[] = {
        {0, {'f', 'm'}, CMD_MANUAL}, // Manual, not Make Directory
        {0, {'F', 'M'}, CMD_MANUAL}, // either case
        {0, {'f', 'n'}, CMD_UNSELECT_GROUP},
        {0, {'c', 'a'}, 17}, // "Calculate Dir Size" before "Edit Associations"
        {0, {'o', 'l'}, CMD_CLOCK},
        {1, {'l', 'x'}, CMD_LEFT_SORT_EXTENSION},
        {0, {'r', 'v'}, CMD_RIGHT_REVERSE},
        {1, {13, 'd'}, KEY_ALT_F2}, // F9 on the right side opens "Right"
        {0, {13, 'i'}, CMD_LEFT_INFO},
    };
    for (const Row& r : table) {
        std::vector<Step> steps;
        for (int k : r.keys)
            steps.push_back([k] { key(k); });
        // Every row has exactly two keys, so both can be printed.
        EXPECT_EQ(run(r.side, false, steps), r.value) << r.keys[0] << " " << r.keys[1];
    }
}

// Side 1 must highlight the Right title and leave row 1 alone. Down drops the pull-down, the first
// Esc closes only the pull-down, and the second Esc ends with 0 and restores the screen cell for
// cell.
TEST(MenuBar, OpensOnTheActiveSideWithNothingDropped) {
    Screen screen;
    reset_panels();
    std::vector<Cell> before = snapshot();
    uint8_t highlight = settings.colours[COLOUR_MENU_HIGHLIGHT],
            barColour = settings.colours[COLOUR_MENU_BAR];
    int v =
        run(1, false,
            {
                [&] {
                    EXPECT_EQ(row_text(0).substr(0, 51),
                              "    Left    Files    Commands    Options    Right  ");
                    // The highlighted title " Right " with its padding covers the nine cells from
                    // 42 to 50. Column 41 and the far end of the row stay in the bar colour.
                    for (int c = 42; c < 51; c++)
                        EXPECT_EQ(attr_at(0, c), highlight) << c;
                    EXPECT_EQ(attr_at(0, 41), barColour);
                    EXPECT_EQ(attr_at(0, 79), barColour);
                    // snapshot() is row-major with 80 cells per row, so index 80 is row 1, column
                    // 0.
                    EXPECT_EQ(snapshot()[80], before[80]); // row 1 untouched: nothing dropped
                    ext(KEY_DOWN);
                },
                [&] {
                    EXPECT_EQ(cell_char(cell(1, 42)), 0xC9); // the Right pull-down's frame
                    EXPECT_EQ(text_at(2, 44, 5), "Brief");
                    key(27);
                },
                [&] {
                    // Index 80 + 42 is row 1, column 42, where the Right frame corner stood, so
                    // the frame has gone while the title stays highlighted.
                    EXPECT_EQ(snapshot()[80 + 42], before[80 + 42]); // only the pull-down closed
                    EXPECT_EQ(attr_at(0, 42), highlight);
                    key(27);
                },
            });
    EXPECT_EQ(v, 0);
    EXPECT_EQ(snapshot(), before);
}

// Left from the first title wraps to Right without dropping it, and Enter then drops it. Right
// from the last title wraps back to Left and keeps the pull-down dropped. Up from item 0 wraps to
// the last item, Drive, whose value is KEY_ALT_F1.
TEST(MenuBar, LeftAndRightWrapAndAnOpenPullDownFollows) {
    Screen screen;
    reset_panels();
    int v = run(0, false,
                {
                    [] { ext(KEY_LEFT); },
                    [] {
                        EXPECT_EQ(attr_at(0, 42), settings.colours[COLOUR_MENU_HIGHLIGHT]); // Right
                        EXPECT_NE(cell_char(cell(1, 42)), 0xC9); // not dropped
                        key(13);
                    },
                    [] {
                        EXPECT_EQ(cell_char(cell(1, 42)), 0xC9);
                        ext(KEY_RIGHT); // back to Left, still dropped
                    },
                    [] {
                        EXPECT_EQ(cell_char(cell(1, 2)), 0xC9);
                        EXPECT_NE(cell_char(cell(1, 42)), 0xC9);
                        EXPECT_EQ(text_at(2, 4, 5), "Brief");
                        ext(KEY_UP); // wraps to the last item
                    },
                    [] { key(13); },
                });
    EXPECT_EQ(v, KEY_ALT_F1);
}

TEST(MenuBar, KeyBarIsDisabled) {
    Screen screen;
    reset_panels();
    uint8_t disabled = settings.colours[COLOUR_DISABLED_MENU];
    int v = run(0, false,
                {
                    [] { key('o'); },
                    [&] {
                        // "Key Bar" is item 5 of Options, drawn wholly in the Disabled Menu colour.
                        EXPECT_EQ(text_at(item_row(5), 33, 7), "Key Bar");
                        // Options starts at column 31, so the item's cells run from 32 for the
                        // menu's width of 25. Every one of those cells takes the disabled colour,
                        // not just the text.
                        for (int c = 32; c < 32 + 25; c++)
                            EXPECT_EQ(attr_at(item_row(5), c), disabled) << c;
                        // Path Prompt, on the row above, keeps its normal colour, so the disabled
                        // colour belongs to the one item only.
                        EXPECT_NE(attr_at(item_row(4), 33), disabled);
                        // Five Downs from item 0 land on item 5, so the highlight is allowed to
                        // stop on the disabled item.
                        for (int d = 0; d < 5; d++)
                            ext(KEY_DOWN);
                    },
                    [] { key(13); },  // does nothing
                    [] { key('k'); }, // nor does its letter
                    [] {
                        EXPECT_EQ(text_at(item_row(5), 33, 7), "Key Bar"); // still open
                        key(27);
                    },
                    [] { key(27); },
                });
    EXPECT_EQ(v, 0);
}

// The first run chooses Copy from Files. The resumed run must reopen Files already dropped with
// Copy current, and Enter chooses it again.
TEST(MenuBar, ShiftF10ResumesWhereItWasLeft) {
    Screen screen;
    reset_panels();
    EXPECT_EQ(run(0, false, {[] { key('f'); }, [] { key('c'); }}), KEY_F5);
    // The high nibble of an attribute is its background, as the values in ItemColours show. Only
    // that nibble is compared, because the highlight sets the background whatever the foreground
    // of a cell is.
    uint8_t highlightBg = settings.colours[COLOUR_MENU_HIGHLIGHT] & 0xF0;
    int v = run(0, true,
                {
                    [&] {
                        EXPECT_EQ(cell_char(cell(1, 10)), 0xC9);                 // Files dropped
                        EXPECT_EQ(attr_at(item_row(4), 13) & 0xF0, highlightBg); // on "Copy"
                        EXPECT_NE(attr_at(item_row(3), 13) & 0xF0, highlightBg);
                        key(13);
                    },
                });
    EXPECT_EQ(v, KEY_F5);
    // F9 starts afresh on the active side.
    v = run(1, false,
            {[] {
                 EXPECT_NE(cell_char(cell(1, 10)), 0xC9);
                 key(13);
             },
             [] { key(13); }});
    EXPECT_EQ(v, CMD_RIGHT_BRIEF);
}

// With the right button still held (0x10) and the pointer on row 0 at column 34, inside the
// Options title, the menu opens with Options highlighted. The release on row 0 drops it, and a
// press (0x04) and release on item 1 choose Colours.
TEST(MenuBar, RightClickOnTheTopRowOpensTheTitleUnderThePointer) {
    Screen screen;
    reset_panels();
    // The main loop turns the press into code 14; the pointer stays on "Options".
    inputState.mouseOpen = true;
    inputState.mouseRow = 0;
    inputState.mouseColumn = 34;
    inputState.previousButtons = 0x10; // the right button is still down
    int v = run(0, false,
                {
                    [] {
                        EXPECT_EQ(attr_at(0, 31), settings.colours[COLOUR_MENU_HIGHLIGHT]);
                        mouse(0, 0, 34); // the release, still on the top row: drops Options
                    },
                    [] {
                        EXPECT_EQ(cell_char(cell(1, 31)), 0xC9);
                        EXPECT_EQ(text_at(2, 33, 13), "Configuration");
                        // A press and release on "Colours" chooses it.
                        mouse(0x04, item_row(1), 35, 5000);
                        mouse(0, item_row(1), 35, 5100);
                    },
                });
    EXPECT_EQ(v, CMD_COLOURS);
}

// Files spans columns 10 to 34, so a click at row 20, column 70 lands below and outside it. The
// menu ends with 0 and the screen as it was.
TEST(MenuBar, ClickBelowOutsideThePullDownEndsWithNothing) {
    Screen screen;
    reset_panels();
    std::vector<Cell> before = snapshot();
    int v = run(0, false,
                {
                    [] { key('f'); },
                    [] { left_click(20, 70); },
                });
    EXPECT_EQ(v, 0);
    EXPECT_EQ(snapshot(), before);
}

// With Files dropped on item 2, a press on the Commands title (columns from 19) moves the dropped
// pull-down there and keeps item 2 current. The release on the top row changes nothing more, so
// Enter chooses History, which is KEY_ALT_F8.
TEST(MenuBar, TopRowMouseMovesBetweenMenus) {
    Screen screen;
    reset_panels();
    int v =
        run(0, false,
            {
                [] { key('f'); },
                [] { ext(KEY_DOWN); },
                [] { ext(KEY_DOWN); },            // Files, item 2
                [] { mouse(0x04, 0, 20, 7000); }, // press on "Commands": follows dropped, item kept
                [] {
                    EXPECT_EQ(cell_char(cell(1, 19)), 0xC9);
                    EXPECT_EQ(attr_at(item_row(2), 21) & 0xF0,
                              settings.colours[COLOUR_MENU_HIGHLIGHT] & 0xF0);
                    mouse(0, 0, 20, 7100); // the release on the top row: already dropped
                },
                [] { key(13); },
            });
    EXPECT_EQ(v, KEY_ALT_F8);
}

// Marks are collected as the first letter of each item marked 0xFB, in item order, and every other
// item must show a blank mark. Path Prompt and Full Screen are left as the settings hold them, so
// the expected string for Options reads them.
TEST(MenuBar, MarksFollowThePanelsAndTheSettings) {
    Screen screen;
    reset_panels();
    panels[0].style = STYLE_BRIEF;
    panels[0].sort = SORT_RTIME;
    panels[1].type = TYPE_INFO;
    panels[1].sort = SORT_RUNSORTED;
    settings.hidden = true;
    settings.clock = true;
    settings.tagdirs = false;
    update_menu_marks();
    auto marked = [](int m) {
        std::string s;
        for (int i = 0; i < menus[m].count; i++)
            if (menus[m].items[i].mark == 0xFB)
                s += menus[m].items[i].text[0];
            else
                EXPECT_EQ(menus[m].items[i].mark, ' ');
        return s;
    };
    // The Brief style gives Brief, and SORT_RTIME gives both Time and Reverse.
    EXPECT_EQ(marked(0), "BTR"); // Brief, Time, Reverse
    // An Info panel gives the Info mark instead of a style mark, and SORT_RUNSORTED gives Unsorted
    // and Reverse.
    EXPECT_EQ(marked(4), "IUR"); // Info (no style mark), Unsorted, Reverse
    EXPECT_EQ(marked(3), std::string("H") + (settings.pathprompt ? "P" : "") +
                             (settings.fullscreen ? "F" : "") + "C");
    EXPECT_EQ(marked(1), "");
    // Drawn: the check mark in the first column of the Left pull-down.
    int v = run(0, false,
                {
                    [] { key(13); },
                    [] {
                        EXPECT_EQ(cell_char(cell(item_row(0), 3)), 0xFB);
                        EXPECT_EQ(cell_char(cell(item_row(1), 3)), ' ');
                        EXPECT_EQ(cell_char(cell(item_row(8), 3)), 0xFB);
                        EXPECT_EQ(cell_char(cell(item_row(11), 3)), 0xFB);
                        key(27);
                    },
                    [] { key(27); },
                });
    EXPECT_EQ(v, 0);
}

// A cell's background comes from the Menu colour, or from the highlight on the current item. Its
// foreground comes from the quick-key colour on the quick letter and from the Menu colour
// elsewhere. For example, the current quick key is 0x0E: background 0 from 0x0F and foreground E
// from 0x0E. The same letter on another item is 0x3E.
TEST(MenuBar, ItemColours) {
    Screen screen;
    reset_panels();
    settings.colours[COLOUR_MENU] = 0x3F;
    settings.colours[COLOUR_MENU_HIGHLIGHT] = 0x0F;
    settings.colours[COLOUR_MENU_QUICK_KEY] = 0x0E;
    run(0, false,
        {
            [] { key('c'); },
            [] {
                // Current item 0 "Tree ...": text in the Menu foreground on the highlight
                // background, its quick key T in the quick-key foreground.
                EXPECT_EQ(attr_at(item_row(0), 21), 0x0E);
                EXPECT_EQ(attr_at(item_row(0), 22), 0x0F);
                // Other items: the Menu colour, the quick key on the Menu background.
                EXPECT_EQ(attr_at(item_row(1), 21), 0x3E);
                EXPECT_EQ(attr_at(item_row(1), 22), 0x3F);
                // "Calculate Dir Size": quick key a at index 1.
                EXPECT_EQ(attr_at(item_row(7), 22), 0x3E);
                EXPECT_EQ(attr_at(item_row(7), 21), 0x3F);
                key(27);
            },
            [] { key(27); },
        });
}
