// The editor's screen: the status line, the name shown, the drawing of
// lines and blocks, what typing redraws, and the mouse.
#include <gtest/gtest.h>

#include "config/settings.h"
#include "editor/display.h"
#include "editor/search.h"
#include "tests/editor_test_support.h"

using namespace editor_test;

namespace {

// Keeps the screen's width for the test and puts it back.
struct Width {
    // Member initializers run before the constructor body, so saved holds the width from before
    // the test set it, and the destructor puts it back even when an assertion returns early.
    int16_t saved = columns;
    explicit Width(int w) { columns = int16_t(w); }
    ~Width() { columns = saved; }
};

// Copies each screen row's cells as raw bytes, so two snapshots are equal only when every byte of
// every Cell matches.
std::vector<std::string> grid_rows() {
    std::vector<std::string> out;
    for (int r = 0; r < rows; r++) {
        std::vector<Cell> cells(static_cast<size_t>(columns));
        read_cells(r, 0, cells.data(), columns);
        out.push_back(
            std::string(reinterpret_cast<const char*>(cells.data()), cells.size() * sizeof(Cell)));
    }
    return out;
}

} // namespace

TEST(EditorDisplay, StatusLineAt80And132Columns) {
    Session s;
    open_on("abc\ndef", 1, 2);
    snprintf(editor.displayName, sizeof editor.displayName, "C:\\test.txt");
    settle();
    EXPECT_EQ(status_text(),
              "Edit: C:\\test.txt" + std::string(35 - 11, ' ') + "     Line 2      Col 3    102");
    press(KEY_END);
    // Past the last character, the code field reads EOL instead of a number.
    EXPECT_EQ(status_text().substr(41), "     Line 2      Col 4    EOL");
    autoIndent = true;
    press('x');
    EXPECT_EQ(status_text().substr(41), " I*  Line 2      Col 5    EOL");
    press(17);
    EXPECT_EQ(status_text().substr(41, 4), " I*\"") << "Ctrl-Q shows a double quote";
    // The Escape pressed after Ctrl-Q goes into the line as a character, as the line text checked
    // below shows, and the quote mark leaves the flag field again.
    press(27);
    EXPECT_EQ(status_text().substr(41, 4), " I* ");
    EXPECT_EQ(std::string(line_text(1)), "defx\x1b");
    // At 132 columns the name field is 61 wide, so only the padding changes; the right-hand fields
    // keep their form.
    Width wide(132);
    EXPECT_EQ(status_text(),
              "Edit: C:\\test.txt" + std::string(61 - 11, ' ') + " I*  Line 2      Col 6    EOL");
}

TEST(EditorDisplay, NameShortenedForTheStatusLine) {
    struct Case {
        const char* name;
        int width;
        const char* shown;
    };
    // The name shown never exceeds half the width less six: 34 characters at 80 columns and 60 at
    // 132. The 42-character path at 80 keeps its drive and puts ... in place of the leading
    // directories, which lands on exactly 34. The relative name has no drive, so it is cut to 33
    // characters followed by a 0x10 byte.
    const Case cases[] = {
        {"C:\\short.txt", 80, "C:\\short.txt"},
        {"C:\\a\\very\\long\\path\\to\\some\\place\\file.txt", 80,
         "C:\\...\\path\\to\\some\\place\\file.txt"},
        {"relative\\directory\\names\\that\\go\\on\\and\\on.txt", 80,
         "relative\\directory\\names\\that\\go\\\x10"},
        {"C:\\a\\very\\long\\path\\to\\some\\place\\file.txt", 132,
         "C:\\a\\very\\long\\path\\to\\some\\place\\file.txt"},
    };
    for (const Case& c : cases) {
        char out[FILE_NAME_SIZE];
        build_display_name(c.name, c.width, out);
        EXPECT_EQ(std::string(out), c.shown) << c.name;
        EXPECT_LE(strlen(out), size_t(c.width / 2 - 6));
    }
}

TEST(EditorDisplay, LinesAndBlockHighlight) {
    Session s;
    open_on("a\tb\x07"
            "c\x08\nsecond line\nthird\nfourth",
            0, 1);
    settle();
    EXPECT_EQ(screen_row(1).substr(0, 14), "a       b c   ");
    uint8_t high = settings.colours[COLOUR_HIGHLIGHT];
    // Moving right with the 0x02 modifier marks a block from the cursor's place on the TAB to just
    // past it.
    press(KEY_RIGHT, 0x02);
    // One-line block over the TAB: columns 1 to 7.
    EXPECT_EQ(highlight_row(1, high).substr(0, 10), ".hhhhhhh..");
    press(KEY_DOWN, 0x02);
    press(KEY_DOWN, 0x02);
    settle();
    EXPECT_EQ(highlight_row(1, high), "." + std::string(size_t(columns - 1), 'h'));
    EXPECT_EQ(highlight_row(2, high), std::string(size_t(columns), 'h'));
    EXPECT_EQ(highlight_row(3, high).substr(0, 10), "hhhhh.....") << "up to the end of \"third\"";
    EXPECT_EQ(highlight_row(4, high), std::string(size_t(columns), '.'));
    // An unmarked move drops the block, and the next redraw must clear the highlight from every
    // row the block covered.
    press(KEY_LEFT);
    EXPECT_EQ(block(), "none");
    settle();
    for (int r = 1; r <= 4; r++)
        EXPECT_EQ(highlight_row(r, high), std::string(size_t(columns), '.')) << r;
    // The four text lines fill rows 1 to 4 only.
    EXPECT_EQ(screen_row(5), std::string(size_t(columns), ' ')) << "rows past the text are blank";
}

TEST(EditorDisplay, TypingInsideALongLineRedrawsOnlyItsRow) {
    Session s;
    std::string body;
    for (int i = 0; i < 30; i++)
        body += std::string(200, char('a' + i % 26)) + "\n";
    open_on(body + "end", 5, 40);
    settle();
    // Snapshots of the cell grid before and after one keystroke show which rows were rewritten.
    std::vector<std::string> before = grid_rows();
    press('X');
    std::vector<std::string> after = grid_rows();
    for (int r = 0; r < rows; r++) {
        if (r == 0 || r == 6) continue; // the status line and the cursor's row
        EXPECT_EQ(before[size_t(r)], after[size_t(r)]) << "row " << r << " changed";
    }
    EXPECT_NE(before[6], after[6]);
    // The X lands at column 40 between f's, so the view did not scroll sideways.
    EXPECT_EQ(screen_row(6).substr(38, 5), "ffXff");
}

TEST(EditorDisplay, MouseClickDragAndDoubleClick) {
    Session s;
    open_on("hello world\nsecond line\nlast", 0, 0);
    // mouse takes a screen row and column; row 0 is the status line, so row r maps to line r - 1.
    mouse(MOUSE_LEFT_PRESS, 2, 3);
    mouse(MOUSE_LEFT_RELEASE, 2, 3);
    EXPECT_EQ(block(), "none") << "a click leaves no block";
    EXPECT_EQ(cursor(), "1:3");
    mouse(MOUSE_LEFT_PRESS, 1, 2);
    mouse(MOUSE_LEFT_DRAG, 2, 4);
    mouse(MOUSE_LEFT_RELEASE, 2, 4);
    EXPECT_EQ(block(), "0:2-1:4");
    mouse(MOUSE_LEFT_PRESS, 1, 7);
    EXPECT_EQ(block(), "0:7-0:7") << "a press drops the old block";
    mouse(MOUSE_LEFT_RELEASE, 1, 7);
    // The double click on the 'w' of "world" marks the whole word, 0:6 to 0:11, and leaves the
    // cursor at its end; the typing that follows replaces the marked word.
    mouse(MOUSE_DOUBLE_CLICK, 1, 7);
    mouse(MOUSE_LEFT_RELEASE, 1, 7);
    EXPECT_EQ(block(), "0:6-0:11");
    EXPECT_EQ(cursor(), "0:11");
    type("X");
    EXPECT_EQ(std::string(line_text(0)), "hello X");
    // Row 10 is below the three lines, so the cursor goes to the end of "last". Column 70 on row 2
    // clamps to the 11-character "second line".
    mouse(MOUSE_LEFT_PRESS, 10, 40);
    mouse(MOUSE_LEFT_RELEASE, 10, 40);
    EXPECT_EQ(cursor(), "2:4") << "below the text: the end of the last line";
    mouse(MOUSE_LEFT_PRESS, 2, 70);
    mouse(MOUSE_LEFT_RELEASE, 2, 70);
    EXPECT_EQ(cursor(), "1:11") << "beyond a line's end: its end";
}

TEST(EditorDisplay, KeyBarActsOnReleaseOverTheSameLabel) {
    Session s;
    open_on("find me, find me", 0, 0);
    snprintf(searchText, sizeof searchText, "find");
    // The key bar is the screen's bottom row.
    int bar = rows - 1;
    mouse(MOUSE_RIGHT_PRESS, bar, 50); // label 7 with the right button: Alt-F7
    mouse(MOUSE_RIGHT_RELEASE, bar, 50);
    // The match found is the second "find" at column 9, not the one at the cursor's own position
    // 0:0.
    EXPECT_EQ(block(), "0:9-0:13");
    mouse(MOUSE_LEFT_PRESS, bar, 75);
    // A press and release over different labels does nothing. Columns 75 and 79 both fall on the
    // F10 label, so only the second pair quits.
    mouse(MOUSE_LEFT_RELEASE, bar, 60); // released over another label
    EXPECT_EQ(editor.quit, 0);
    mouse(MOUSE_LEFT_PRESS, bar, 75);
    mouse(MOUSE_LEFT_RELEASE, bar, 79);
    EXPECT_EQ(editor.quit, 1) << "F10";
}
