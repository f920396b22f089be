// The input line driven with real key and mouse bytes through the terminal layer.
#include <cstring>
#include <string>

#include "tests/ui_pty_fixture.h"
#include "ui/input_line.h"
#include "ui/window.h"

using namespace ui_pty;

namespace {

// The dialog used throughout: 40 columns centred on rows 6..10 (screen
// columns 21..60, 1-based), the field at interior (2, 2): 0-based row 7,
// column 22.
constexpr int FIELD_ROW = 7, FIELD_COL = 22;

struct InputLine : PtyScreen {
    char text[400] = {};

    // Sends keys, then edits text in the dialog; returns edit_line's result.
    int edit(const std::string& keys, const char* start, int maxLength = 50, int width = 20,
             const std::vector<std::pair<const char*, int>>& buttons = {}) {
        snprintf(text, sizeof text, "%s", start);
        send(keys);
        Window w(-1, 6, 40, 10, 0x70, 0x70);
        for (size_t i = 0; i < buttons.size(); i++)
            w.add_button(2 + int(i) * 12, 3, buttons[i].first, buttons[i].second);
        w.select_inset(1, 1, 1, 1);
        return edit_line(w, text, 2, 2, width, maxLength, 0);
    }
};

} // namespace

TEST_F(InputLine, EditingKeys) {
    const std::string paste = "\x1b[200~p\x07q\x1b"
                              "x\x01r\x1b[201~";
    struct Row {
        const char* what;
        const char* start;
        std::string keys;
        int limit;
        const char* expected;
    } table[] = {
        {"first key replaces", "*.txt", "a" + ENTER, 50, "a"},
        {"End first appends", "*.txt", END + "a" + ENTER, 50, "*.txta"},
        {"Alt alone keeps the replace", "*.txt", ALT_DOWN + ALT_UP + "a" + ENTER, 50, "a"},
        {"Left first ends it", "*.txt", LEFT + "a" + ENTER, 50, "a*.txt"},
        {"limit", "", "abcdefg" + ENTER, 5, "abcde"},
        {"Backspace at the limit", "abcde", END + "x" + BACKSPACE + "y" + ENTER, 5, "abcdy"},
        {"Del at the limit", "abcde", HOME + DEL + DEL + ENTER, 5, "cde"},
        {"insert inside", "abc", RIGHT + "X" + ENTER, 50, "aXbc"},
        {"Backspace at 0 does nothing", "abc", HOME + BACKSPACE + ENTER, 50, "abc"},
        {"Del at the end does nothing", "abc", END + DEL + ENTER, 50, "abc"},
        {"Right stops at the end", "ab", END + RIGHT + RIGHT + "c" + ENTER, 50, "abc"},
        {"Left stops at 0", "ab", LEFT + LEFT + LEFT + "c" + ENTER, 50, "cab"},
        {"control characters are ignored", "abc", END + "\x01\x02\x07" + "d" + ENTER, 50, "abcd"},
        {"pasted control characters are dropped", "old", paste + ENTER, 50, "pqxr"},
        {"Ctrl-Backspace is no character", "abc", END + "\x1b[127;5u" + ENTER, 50, "abc"},
    };
    for (const Row& r : table) {
        EXPECT_EQ(edit(r.keys, r.start, r.limit), 0) << r.what;
        EXPECT_STREQ(text, r.expected) << r.what;
    }
}

TEST_F(InputLine, EscRestoresTheStartingTextExactly) {
    EXPECT_EQ(edit(END + BACKSPACE + BACKSPACE + "zz" + HOME + DEL + ESC_KEY, "keep me"), -1);
    EXPECT_STREQ(text, "keep me");
    // A start text beyond the limit is cut while editing and put back whole.
    std::string longText(300, 'L');
    EXPECT_EQ(edit(END + "x" + ESC_KEY, longText.c_str(), 255), -1);
    EXPECT_EQ(std::string(text), longText);
}

TEST_F(InputLine, LongInputStopsAtTheLimit) {
    std::string typed(600, 'k');
    EXPECT_EQ(edit(typed + ENTER, "", 255), 0);
    EXPECT_EQ(strlen(text), 255u);
    EXPECT_EQ(edit(std::string(300, 'm') + ENTER, "", 400, 30), 0);
    EXPECT_EQ(strlen(text), 255u) << "never more than 255, whatever the caller asks";
}

TEST_F(InputLine, FieldScrollsAtItsWidth) {
    EXPECT_EQ(edit(END + ENTER, "abcdefghijklmno", 50, 10), 0);
    EXPECT_EQ(text_at(FIELD_ROW, FIELD_COL, 10), "fghijklmno");
    EXPECT_EQ(last().cursorRow, FIELD_ROW);
    EXPECT_EQ(last().cursorCol, FIELD_COL + 10) << "the cursor stands after the field";
    EXPECT_EQ(last().cursorSize, 10);
    EXPECT_EQ(attr_at(FIELD_ROW, FIELD_COL), settings.colours[COLOUR_INPUT_FIELDS]);
    EXPECT_EQ(term_cursor_size(), 0) << "hidden again on return";

    EXPECT_EQ(edit(END + HOME + RIGHT + RIGHT + ENTER, "abcdefghijklmno", 50, 10), 0);
    EXPECT_EQ(text_at(FIELD_ROW, FIELD_COL, 10), "abcdefghij");
    EXPECT_EQ(last().cursorCol, FIELD_COL + 2);

    // A short text is padded with blanks to the width, in the field colour.
    EXPECT_EQ(edit(ENTER, "ab", 50, 6), 0);
    EXPECT_EQ(text_at(FIELD_ROW, FIELD_COL, 6), "ab    ");
    EXPECT_EQ(attr_at(FIELD_ROW, FIELD_COL + 5), settings.colours[COLOUR_INPUT_FIELDS]);
    EXPECT_EQ(attr_at(FIELD_ROW, FIELD_COL + 6), 0x70) << "the field ends at its width";
}

TEST_F(InputLine, TabGivesTheButtonsTheFocus) {
    const std::vector<std::pair<const char*, int>> okCancel = {{"OK", 13}, {"Cancel", 27}};
    // Buttons at interior (2, 3) and (14, 3): 0-based row 8, columns 22 and 34.
    EXPECT_EQ(edit(TAB + ENTER, "ab", 50, 20, okCancel), 0);
    EXPECT_EQ(attr_at(8, 22), settings.colours[COLOUR_INPUT_FIELDS]) << "OK highlighted";
    EXPECT_EQ(attr_at(8, 34), 0x70);
    EXPECT_STREQ(text, "ab");

    EXPECT_EQ(edit(END + "x" + TAB + RIGHT + ENTER, "ab", 50, 20, okCancel), -1);
    EXPECT_STREQ(text, "ab") << "Cancel puts the text back";

    // A second Tab gives the focus back; the highlight goes, the first key no longer replaces.
    EXPECT_EQ(edit(TAB + TAB + "x" + ENTER, "ab", 50, 20, okCancel), 0);
    EXPECT_STREQ(text, "xab");
    EXPECT_EQ(attr_at(8, 22), 0x70);

    // Without buttons Tab changes nothing.
    EXPECT_EQ(edit(TAB + "x" + ENTER, "ab", 50), 0);
    EXPECT_STREQ(text, "xab");

    // F10 returns only while the third button is the F10-Tree one.
    EXPECT_EQ(edit(F10, "ab", 50, 20, {{"OK", 13}, {"Cancel", 27}, {"F10-Tree", 1068}}), 1068);
    EXPECT_EQ(edit(F10 + ENTER, "ab", 50, 20, okCancel), 0);
}

TEST_F(InputLine, NavigationFormReturnsFieldMoves) {
    struct Row {
        std::string keys;
        int result;
    } table[] = {{TAB, 1080}, {DOWN, 1080}, {UP, 1072}, {SHIFT_TAB, 1072}, {F1, 1059}};
    for (const Row& r : table)
        EXPECT_EQ(edit(r.keys, "x", -50), r.result) << r.result;
    // Left before the text and Right after it leave the field; inside it they move.
    EXPECT_EQ(edit(LEFT, "xy", -50), int(KEY_LEFT));
    EXPECT_EQ(edit(RIGHT, "", -50), int(KEY_RIGHT));
    EXPECT_EQ(edit(RIGHT + RIGHT + RIGHT, "xy", -50), int(KEY_RIGHT));
    EXPECT_EQ(edit(END + LEFT + "z" + TAB, "xy", -50), 1080);
    EXPECT_STREQ(text, "xzy");
    // The plain form ignores them.
    EXPECT_EQ(edit(UP + DOWN + F1 + LEFT + ENTER, "x", 50), 0);
}

TEST_F(InputLine, MouseOnFieldButtonsAndOutside) {
    const std::vector<std::string> accept = click(2, 20, 5); // a right click anywhere
    // A click right of the text inside the field puts the cursor at the end.
    script({click(0, FIELD_ROW, FIELD_COL + 12), {"x"}, accept});
    EXPECT_EQ(edit("", "ab"), 0);
    EXPECT_STREQ(text, "abx") << "the click also ends the replace of the first key";
    // A click on a character puts the cursor before it.
    script({click(0, FIELD_ROW, FIELD_COL + 1), {"X"}, accept});
    EXPECT_EQ(edit("", "ab"), 0);
    EXPECT_STREQ(text, "aXb");
    // A click outside the window cancels.
    script({{END + "zz"}, click(0, 20, 5)});
    EXPECT_EQ(edit("", "ab"), -1);
    EXPECT_STREQ(text, "ab");
    // Pressed outside and released on the field: no cancel; the release places the cursor.
    script(
        {{END}, {mouse(0, 20, 5, true)}, {mouse(0, FIELD_ROW, FIELD_COL, false)}, {"z"}, accept});
    EXPECT_EQ(edit("", "ab"), 0);
    EXPECT_STREQ(text, "zab");
    // Buttons by the mouse: OK at 0-based (8, 22), Cancel at (8, 34), Go at (8, 46).
    const std::vector<std::pair<const char*, int>> buttons = {
        {"OK", 13}, {"Cancel", 27}, {"Go", 2000}};
    script({{"q"}, click(0, 8, 36)});
    EXPECT_EQ(edit("", "ab", 50, 20, buttons), -1);
    EXPECT_STREQ(text, "ab");
    script({{"q"}, click(0, 8, 23)});
    EXPECT_EQ(edit("", "ab", 50, 20, buttons), 0);
    EXPECT_STREQ(text, "q");
    // Navigation form: a button of 1000 and more comes back negated, a click elsewhere is -2.
    script({click(0, 8, 47)});
    EXPECT_EQ(edit("", "ab", -50, 20, buttons), -2000);
    script({click(0, 9, 30)});
    EXPECT_EQ(edit("", "ab", -50, 20, buttons), -2);
    EXPECT_EQ(inputState.mouseRow, 9);
    EXPECT_EQ(inputState.mouseColumn, 30);
}
