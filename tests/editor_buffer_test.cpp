// The editor's text operations, driven through its key table: tables of
// texts before and after, with "|" standing for the cursor.
#include <gtest/gtest.h>

#include "core/base/pool.h"
#include "editor/search.h"
#include "tests/editor_test_support.h"

using namespace editor_test;

namespace {

// A key code with the shift bits to send with it; a bare { code } means no modifier.
struct Key {
    KeyCode code;
    uint16_t shift = 0;
};

// The shift-state bit these tests use for Shift. In the keypad test, 0x20 added to it stands for
// NumLock on.
constexpr uint16_t SHIFT = 0x02;

// A case types keys into the "before" text and compares the result with "after", both with "|"
// marking the cursor. Setting indent turns autoIndent on for that case.
struct EditCase {
    const char* name;
    const char* before; // "|" marks the cursor
    std::vector<Key> keys;
    const char* after; // "|" marks the cursor
    bool indent = false;
};

// Must run inside a Session. The clipboard is cleared and autoIndent set before each case so no
// state leaks between cases, which "paste with empty clipboard" depends on.
void run_case(const EditCase& c) {
    std::string body;
    int32_t line = 0, pos = 0;
    // locate() removes the "|" from the text and returns its line and byte position, where
    // open_on() puts the cursor.
    locate(c.before, body, line, pos);
    open_on(body, line, pos);
    clear_clip(clipLines);
    autoIndent = c.indent;
    for (const Key& k : c.keys)
        press(k.code, k.shift);
    // with_cursor() writes the text back with "|" at the cursor, so one string comparison checks
    // both the text and the position.
    EXPECT_EQ(with_cursor(), c.after) << c.name;
}

// Shift with Right or Down extends the marked block by one character or one line.
const Key SHIFT_RIGHT{KEY_RIGHT, SHIFT}, SHIFT_DOWN{KEY_DOWN, SHIFT};

// From the expected results: 8 deletes back, 13 splits the line, 127 deletes the word to the left,
// 25 removes the whole line, and 17 inserts the next key as a raw byte. With autoIndent the new
// line copies the indent of the last line that is not blank: a tab gives 8 spaces, and "   x"
// gives 3 spaces even below empty lines.
const EditCase editCases[] = {
    {"type inside", "ab|cd", {{'X'}}, "abX|cd"},
    {"type at end", "ab|", {{'X'}}, "abX|"},
    {"overwrite inside", "a|bc", {{KEY_INS}, {'X'}}, "aX|c"},
    {"overwrite at end inserts", "ab|", {{KEY_INS}, {'X'}}, "abX|"},
    {"tab", "a|b", {{'\t'}}, "a\t|b"},
    {"del inside", "a|bc", {{KEY_DEL}}, "a|c"},
    {"del at end joins", "ab|\ncd\nef", {{KEY_DEL}}, "ab|cd\nef"},
    {"del at end of last line", "x\nab|", {{KEY_DEL}}, "x\nab|"},
    {"del in empty text", "|", {{KEY_DEL}}, "|"},
    {"backspace inside", "ab|c", {{8}}, "a|c"},
    {"backspace at column 0 joins", "ab\n|cd", {{8}}, "ab|cd"},
    {"backspace at the start", "|ab", {{8}}, "|ab"},
    {"enter splits", "ab|cd", {{13}}, "ab\n|cd"},
    {"enter at end", "ab|", {{13}}, "ab\n|"},
    {"enter at start", "|ab", {{13}}, "\n|ab"},
    {"enter without indent", "  ab|", {{13}}, "  ab\n|"},
    {"enter indents after a tab", "\tfoo|", {{13}}, "\tfoo\n        |", true},
    {"enter inside the indent", "  foo\n  |  bar", {{13}}, "  foo\n  \n  |  bar", true},
    {"enter under blank lines", "   x\n\n|", {{13}}, "   x\n\n\n   |", true},
    {"ctrl-del word", "ab|  def x", {{ED_CTRL_DEL}}, "ab| x"},
    {"ctrl-del inside word", "a|bc  def", {{ED_CTRL_DEL}}, "a|  def"},
    {"ctrl-del at end joins", "ab|\ncd", {{ED_CTRL_DEL}}, "ab|cd"},
    {"ctrl-backspace word", "foo bar|", {{127}}, "foo |"},
    {"ctrl-backspace over blanks", "foo  |bar", {{127}}, "|bar"},
    {"ctrl-backspace at 0", "ab\n|cd", {{127}}, "ab|cd"},
    {"ctrl-y middle", "a\nb|b\nc", {{25}}, "a\n|c"},
    {"ctrl-y last", "a\nb|b", {{25}}, "a\n|"},
    {"block delete", "a|bcd", {SHIFT_RIGHT, SHIFT_RIGHT, {KEY_DEL}}, "a|d"},
    {"block delete lines", "ab|cd\nef\ngh", {SHIFT_DOWN, SHIFT_DOWN, {KEY_DEL}}, "ab|"},
    {"block delete upwards", "ab\ncd\ne|f", {{KEY_UP, SHIFT}, {KEY_DEL}}, "ab\nc|f"},
    {"typing replaces block", "a|bcd", {SHIFT_RIGHT, SHIFT_RIGHT, {'X'}}, "aX|d"},
    {"ctrl-del deletes block", "a|bcd", {SHIFT_RIGHT, {ED_CTRL_DEL}}, "a|cd"},
    {"cut and paste",
     "a|bc\nxyz",
     {SHIFT_RIGHT, {KEY_F4}, {KEY_DOWN}, {KEY_END}, {KEY_F6}},
     "ac\nxyzb|"},
    {"shift-del cuts, shift-ins pastes",
     "a|bc",
     {SHIFT_RIGHT, {KEY_DEL, SHIFT}, {KEY_END}, {KEY_INS, SHIFT}},
     "acb|"},
    {"copy three lines, paste inside a line",
     "line0\nline1\nabc|def3\nline4\nghijkl5\nXY",
     {SHIFT_DOWN, SHIFT_DOWN, {KEY_F5}, {KEY_CTRL_PGDN}, {KEY_HOME}, {KEY_RIGHT}, {KEY_F6}},
     "line0\nline1\nabcdef3\nline4\nghijkl5\nXdef3\nline4\nghi|Y"},
    {"paste one line",
     "abc\nX|Y",
     {{KEY_UP},
      {KEY_HOME},
      {KEY_END, SHIFT},
      {KEY_F5},
      {KEY_DOWN},
      {KEY_HOME},
      {KEY_RIGHT},
      {KEY_F6}},
     "abc\nXabc|Y"},
    {"paste over a block",
     "ab|cd",
     {{KEY_LEFT, SHIFT}, {KEY_F5}, {KEY_END}, {KEY_LEFT, SHIFT}, {KEY_F6}},
     "abcb|"},
    {"paste with empty clipboard", "a|b", {{KEY_F6}}, "a|b"},
    {"quoted escape", "a|b", {{17}, {27}}, "a\x1b|b"},
    {"quoted enter", "a|b", {{17}, {13}}, "a\r|b"},
    {"control keys do nothing", "a|b", {{1}, {2}}, "a|b"},
};

} // namespace

// One Session runs the whole table. run_case resets the text, the clipboard and autoIndent for
// each case.
TEST(EditorBuffer, EditingTable) {
    Session s;
    for (const EditCase& c : editCases)
        run_case(c);
}

// Tab stops are every 8 columns, and text_width measures the first n bytes. In "a\tb" the tab runs
// from column 1 to 8, so two bytes are 8 wide and three are 9; in "12345678\t" the tab starts at 8
// and ends at 16.
TEST(EditorBuffer, ColumnArithmetic) {
    struct Width {
        const char* s;
        int32_t n, width;
    };
    const Width widths[] = {
        {"", 0, 0},     {"abc", 3, 3},       {"\t", 1, 8},          {"a\tb", 2, 8},
        {"a\tb", 3, 9}, {"1234567\t", 8, 8}, {"12345678\t", 9, 16}, {"\t\t", 2, 16}};
    for (const Width& w : widths)
        EXPECT_EQ(text_width(w.s, w.n), w.width) << w.s << " " << w.n;

    // column_to_index is given col relative to left and updates it to where the found byte starts.
    // In "a\tb", col 3 falls in the tab (columns 1 to 7), giving index 1 and col 1. With left 4
    // the tab starts at 1 - 4 = -3. Past the end of "abc", col 9 gives index 3 and col stays 9.
    struct Index {
        const char* s;
        int32_t col, left, index, colAfter;
    };
    const Index indexes[] = {
        {"abc", 2, 0, 2, 2},  {"abc", 9, 0, 3, 9},   {"a\tb", 3, 0, 1, 1},     {"a\tb", 8, 0, 2, 8},
        {"a\tb", 1, 0, 1, 1}, {"a\tb", 0, 4, 1, -3}, {"abcdefgh", 2, 4, 6, 2}, {"\tx", 5, 0, 0, 0},
    };
    for (const Index& t : indexes) {
        int32_t col = t.col;
        EXPECT_EQ(column_to_index(t.s, col, t.left), t.index) << t.s << " col " << t.col;
        EXPECT_EQ(col, t.colAfter) << t.s << " col " << t.col;
    }
}

TEST(EditorBuffer, WordCharacters) {
    // Word bytes are '_', digits, ASCII letters and every byte from 128 to 254; 255 is not one.
    for (int c = 0; c < 256; c++) {
        bool word = c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                    (c >= 'a' && c <= 'z') || (c >= 128 && c <= 254);
        EXPECT_EQ(is_word_char(c), word) << c;
    }
    EXPECT_FALSE(is_word_char('-'));
    EXPECT_FALSE(is_word_char(255));
}

// Del at the end of the last line has nothing to join, so this series of cursor moves and a Del
// that does nothing leaves the text unmodified; the typed 'x' is the first change.
TEST(EditorBuffer, ModifiedOnlyByChanges) {
    Session s;
    open_on("ab\ncd");
    press(KEY_DOWN);
    press(KEY_END);
    press(KEY_DEL);
    press(KEY_HOME);
    EXPECT_FALSE(editor.modified);
    press('x');
    EXPECT_TRUE(editor.modified);
    EXPECT_EQ(text(), "ab\nxcd");
}

TEST(EditorBuffer, MovementTable) {
    Session s;
    // Up and Down aim for the column the cursor had before: from column 8 the cursor stops at the
    // end of "ab" and then returns to column 8. A column inside a tab snaps to the tab's start.
    // Word left over leading blanks goes on to the end of the line above.
    const EditCase moves[] = {
        {"right at a line end", "ab|\ncd", {{KEY_RIGHT}}, "ab\n|cd"},
        {"left at column 0", "ab\n|cd", {{KEY_LEFT}}, "ab|\ncd"},
        {"left at the start", "|ab", {{KEY_LEFT}}, "|ab"},
        {"right at the end", "ab|", {{KEY_RIGHT}}, "ab|"},
        {"wanted column kept",
         "abcdefgh|ij\nab\nabcdefghijkl",
         {{KEY_DOWN}, {KEY_DOWN}},
         "abcdefghij\nab\nabcdefgh|ijkl"},
        {"short line on the way back",
         "abcdefgh|ij\nab\nabcdefghijkl",
         {{KEY_DOWN}, {KEY_DOWN}, {KEY_UP}},
         "abcdefghij\nab|\nabcdefghijkl"},
        {"down into a tab", "abcd|efgh\n\tX", {{KEY_DOWN}}, "abcdefgh\n|\tX"},
        {"right over a tab", "a|\tb", {{KEY_RIGHT}}, "a\t|b"},
        {"left onto a tab", "a\t|b", {{KEY_LEFT}}, "a|\tb"},
        {"word left", "ab cd|", {{KEY_CTRL_LEFT}}, "ab |cd"},
        {"two words left", "ab cd|", {{KEY_CTRL_LEFT}, {KEY_CTRL_LEFT}}, "|ab cd"},
        {"word left to a word at 0", "x\na |cd", {{KEY_CTRL_LEFT}}, "x\n|a cd"},
        {"word left over blanks", "x\n  |cd", {{KEY_CTRL_LEFT}}, "x|\n  cd"},
        {"word right", "|ab cd", {{KEY_CTRL_RIGHT}}, "ab| cd"},
        {"two words right", "|ab cd", {{KEY_CTRL_RIGHT}, {KEY_CTRL_RIGHT}}, "ab cd|"},
        {"word right at the end", "ab cd|\nx", {{KEY_CTRL_RIGHT}}, "ab cd\n|x"},
        {"word right over blanks", "ab c|  \nx", {{KEY_CTRL_RIGHT}}, "ab c  \n|x"},
        {"home", "ab|cd", {{KEY_HOME}}, "|abcd"},
        {"end", "ab|cd", {{KEY_END}}, "abcd|"},
        {"ctrl-pgup", "a\nb\nc|d", {{KEY_CTRL_PGUP}}, "|a\nb\ncd"},
        {"ctrl-pgdn", "a|b\nb\ncd", {{KEY_CTRL_PGDN}}, "ab\nb\ncd|"},
        {"ctrl-home", "a\nb\nc|d", {{KEY_CTRL_HOME}}, "|a\nb\ncd"},
        {"ctrl-end", "a|b\nb\ncd", {{KEY_CTRL_END}}, "ab\nb\ncd|"},
    };
    for (const EditCase& m : moves)
        run_case(m);
}

TEST(EditorBuffer, PagesOnALongText) {
    Session s;
    std::string body;
    for (int i = 0; i < 100; i++)
        body += (i ? "\n" : "") + std::to_string(i);
    open_on(body, 0, 0);
    int32_t h = text_rows(); // 23 on a 25-row screen
    press(KEY_PGDN);
    EXPECT_EQ(editor.topLine, h - 2);
    EXPECT_EQ(cursor_line(), h - 2);
    press(KEY_PGUP);
    EXPECT_EQ(editor.topLine, 0);
    press(KEY_PGUP);
    EXPECT_EQ(cursor(), "0:0");
    press(KEY_CTRL_PGDN);
    EXPECT_EQ(editor.topLine, 100 - h);
    EXPECT_EQ(cursor(), "99:2");
    press(KEY_CTRL_HOME);
    EXPECT_EQ(cursor(), std::to_string(100 - h) + ":0");
    press(KEY_PGDN);
    EXPECT_EQ(editor.topLine, 98);
    EXPECT_EQ(cursor(), "98:0");
    press(KEY_PGDN);
    EXPECT_EQ(cursor(), "99:2") << "near the end a page down goes to the last line";
    press(KEY_CTRL_PGUP);
    EXPECT_EQ(cursor(), "0:0");
    EXPECT_EQ(editor.topLine, 0);
    // h - 1 Downs reach the bottom row; the h-th scrolls the text up one line.
    for (int i = 0; i < h; i++)
        press(KEY_DOWN);
    EXPECT_EQ(editor.topLine, 1) << "moving below the last row scrolls one line";
    EXPECT_EQ(editor.viewRow, h - 1);
}

TEST(EditorBuffer, HorizontalScrollInStepsOfFour) {
    Session s;
    std::string longLine(100, 'x');
    open_on(longLine + "\nshort", 0, 0);
    // The cursor ends at column 100. The view only moves in steps of 4 columns, so leftColumn +
    // viewCol must add up to 100.
    press(KEY_END);
    EXPECT_EQ(editor.cursorPos, 100);
    EXPECT_EQ(editor.leftColumn % 4, 0);
    EXPECT_GT(editor.leftColumn, 0);
    EXPECT_GE(editor.viewCol, 0);
    EXPECT_LT(editor.viewCol, columns);
    EXPECT_EQ(editor.leftColumn + editor.viewCol, 100);
    // Down clamps the cursor to the end of "short" (5), which fits at leftColumn 0. Up then
    // returns to the kept column 100.
    press(KEY_DOWN); // to "short": the view comes back to show it
    EXPECT_EQ(editor.leftColumn, 0);
    EXPECT_EQ(editor.cursorPos, 5);
    press(KEY_UP);
    EXPECT_EQ(editor.cursorPos, 100) << "the wanted column is kept";
    press(KEY_HOME);
    EXPECT_EQ(editor.leftColumn, 0);
    EXPECT_EQ(editor.viewCol, 0);
}

TEST(EditorBuffer, NeverFewerThanEightColumnsWhileScrolled) {
    Session s;
    open_on(std::string(90, 'y') + "\n" + std::string(15, 'z'), 0, 90);
    press(KEY_END);
    int32_t left = editor.leftColumn;
    ASSERT_GT(left, 0);
    // On the 15-wide line, leftColumn 8 would show only 7 characters (8 to 14). One more step of 4
    // gives 4, which shows 11 and leaves the cursor at view column 11.
    press(KEY_DOWN);
    // The second line is 15 wide: the view moves back by 4 until 8 of them show.
    EXPECT_EQ(editor.cursorPos, 15);
    EXPECT_EQ(editor.leftColumn, 4);
    EXPECT_EQ(editor.viewCol, 11);
}

TEST(EditorBuffer, ShiftDownMarksAndShiftUpShrinksThenReverses) {
    Session s;
    open_on("aaaaaa\nbbbbbb\ncccccc", 1, 3);
    press(KEY_DOWN, SHIFT);
    // block() prints the anchor and end as "line:pos-line:pos". Shift-Up first shrinks the block
    // to nothing, then moves past the anchor, so the block reverses and the cursor sits at its
    // start.
    EXPECT_EQ(block(), "1:3-2:3");
    press(KEY_UP, SHIFT);
    EXPECT_EQ(block(), "1:3-1:3");
    press(KEY_UP, SHIFT);
    EXPECT_EQ(block(), "0:3-1:3");
    EXPECT_FALSE(editor.block.cursorAtEnd);
    EXPECT_EQ(cursor(), "0:3");
    press(KEY_RIGHT);
    EXPECT_EQ(block(), "none") << "a movement without Shift unmarks";
}

TEST(EditorBuffer, ShiftKeypadTwoWithNumLockOffMarksLikeShiftDown) {
    Session s;
    open_on("abcdef\nghijkl", 0, 2);
    // editor_key_code gets the character, a scan code and the shift bits. With shift and 0x20
    // clear the keypad scan code 0x50 gives KEY_DOWN; with 0x20 set it gives '2', and the
    // digit-row scan code 0x03 always gives '2'.
    EXPECT_EQ(editor_key_code('2', 0x50, SHIFT), KEY_DOWN);
    EXPECT_EQ(editor_key_code('2', 0x50, SHIFT | 0x20), '2') << "NumLock on: a digit";
    EXPECT_EQ(editor_key_code('2', 0x03, SHIFT), '2') << "the digit row is no keypad";
    settle();
    InputEvent ev;
    ev.shiftState = SHIFT;
    // Sent through editor_input, the key marks one line down and types nothing; settle() runs on
    // both sides of it.
    editor_input('2', 0x50, ev);
    settle();
    EXPECT_EQ(block(), "0:2-1:2");
    EXPECT_EQ(text(), "abcdef\nghijkl");
}

TEST(EditorBuffer, CopyUnmarksButCtrlInsKeepsTheBlock) {
    Session s;
    open_on("hello world", 0, 0);
    for (int i = 0; i < 5; i++)
        press(KEY_RIGHT, SHIFT);
    // Ctrl-Ins copies "hello" and keeps the mark. F5 copies and unmarks. With nothing marked, F5
    // leaves the clipboard as it was and F4 cuts nothing.
    press(ED_CTRL_INS);
    EXPECT_EQ(block(), "0:0-0:5");
    ASSERT_EQ(clipLines.count, 1);
    EXPECT_STREQ(clipLines.lines[0], "hello");
    press(KEY_F5);
    EXPECT_EQ(block(), "none");
    press(KEY_F5); // no block: the clipboard stays
    EXPECT_STREQ(clipLines.lines[0], "hello");
    press(KEY_F4); // no block: nothing cut
    EXPECT_EQ(text(), "hello world");
}

TEST(EditorBuffer, CopyFromTheMiddleOfLineThreeToLineFive) {
    Session s;
    open_on("0\n1\nthird line\nfourth\nfifth line\n6", 2, 3);
    press(KEY_DOWN, SHIFT);
    press(KEY_DOWN, SHIFT);
    press(KEY_F5);
    ASSERT_EQ(clipLines.count, 3);
    EXPECT_STREQ(clipLines.lines[0], "rd line");
    EXPECT_STREQ(clipLines.lines[1], "fourth");
    EXPECT_STREQ(clipLines.lines[2], "fif");
}

TEST(EditorBuffer, PasteGrowsTheTableInSteps) {
    Session s;
    std::vector<std::string> many(LINE_TABLE_STEP + 10, "x");
    std::vector<const char*> ptrs;
    for (const std::string& m : many)
        ptrs.push_back(m.c_str());
    open_on("ab", 0, 1);
    // "ab" with the cursor at 0:1 is split around the pasted lines: the first merges with "a", the
    // last with "b", and the cursor ends after the last pasted "x". A table of one step's lines
    // grows to twice the step, not to the exact count.
    ASSERT_TRUE(set_clip_lines(clipLines, ptrs.data(), int32_t(ptrs.size())));
    EXPECT_EQ(editor.lineCapacity, LINE_TABLE_STEP);
    press(KEY_F6);
    EXPECT_EQ(editor.lineCount, LINE_TABLE_STEP + 10);
    EXPECT_EQ(editor.lineCapacity, 2 * LINE_TABLE_STEP);
    EXPECT_STREQ(line_text(0), "ax");
    EXPECT_STREQ(line_text(editor.lineCount - 1), "xb");
    EXPECT_EQ(cursor(), std::to_string(LINE_TABLE_STEP + 9) + ":1");
    EXPECT_EQ(editor.viewRow, text_rows() - 1) << "the cursor's line is scrolled into view";
}

TEST(EditorBuffer, SearchMarksTheMatchAndTypingReplacesIt) {
    Session s;
    open_on("one\ntwo Foo\nfoo three", 0, 0);
    // The search text is set directly instead of through the prompt. Shift-F7 finds "Foo" with its
    // case ignored, marks it, and puts the cursor at the match start; Alt-F7 goes on to the next
    // match, which typing then replaces.
    snprintf(searchText, sizeof searchText, "%s", "FOO");
    press(ED_SHIFT_F7);
    EXPECT_EQ(block(), "1:4-1:7");
    EXPECT_EQ(cursor(), "1:4");
    press(ED_ALT_F7);
    EXPECT_EQ(block(), "2:0-2:3");
    type("bar");
    EXPECT_EQ(text(), "one\ntwo Foo\nbar three");
    press(ED_SHIFT_F7);
    // After the last match a box is recorded and the cursor keeps its place after the typed "bar".
    EXPECT_EQ(Boxes::seen().back(), "String not found|");
    EXPECT_EQ(cursor(), "2:3") << "not found: the cursor stays";
}

TEST(EditorBuffer, SearchFindsOverlappingAndGoesOnToTheNextLine) {
    Session s;
    open_on("aaaa\nxaa", 0, 0);
    int32_t l, p;
    // find_text searches from the given line and position. It finds overlapping matches: from 0:1
    // "aa" is found at 0:1. From 0:3 only one byte of the line is left, so it moves on to "xaa" at
    // 1:1. It never wraps to the top.
    ASSERT_TRUE(find_text("aa", 0, 0, l, p));
    EXPECT_EQ(p, 0);
    ASSERT_TRUE(find_text("aa", 0, 1, l, p));
    EXPECT_EQ(l, 0);
    EXPECT_EQ(p, 1);
    ASSERT_TRUE(find_text("aa", 0, 3, l, p)) << "from the last place of a line";
    EXPECT_EQ(l, 1);
    EXPECT_EQ(p, 1);
    EXPECT_FALSE(find_text("aa", 1, 2, l, p)) << "no wrap to the top";
    // Bytes 0xE4 and 0xC4 differ by the same 0x20 as ASCII case, but only a to z are folded, so
    // they do not match each other.
    EXPECT_FALSE(find_text("\xe4", 0, 0, l, p));
    open_on("\xc4x");
    EXPECT_FALSE(find_text("\xe4X", 0, 0, l, p)) << "only a-z fold";
    EXPECT_TRUE(find_text("\xc4X", 0, 0, l, p));
}

TEST(EditorBuffer, LinesCannotOutgrowTheWorkingLine) {
    Session s;
    // The first line is full, so typing 'x' raises one box and leaves its length as it was. Del at
    // its end would join a 4-byte line onto it, so the join is refused with a second box.
    std::string full(MAX_LINE_LENGTH, 'f');
    open_on(full + "\nmore", 0, 10);
    press('x');
    EXPECT_EQ(Boxes::seen().size(), 1u);
    EXPECT_EQ(std::string(line_text(0)).size(), size_t(MAX_LINE_LENGTH));
    press(KEY_END);
    press(KEY_DEL);
    EXPECT_EQ(editor.lineCount, 2) << "the join is refused";
    EXPECT_EQ(Boxes::seen().size(), 2u);
    EXPECT_EQ(Boxes::seen().back(), "The line would be longer than 65535 characters|");
}

TEST(EditorBuffer, PackedLinesAreReleasedAndStayOutOfThePool) {
    // Adds up the used bytes of every block in the program pool, to show that packed line storage
    // takes none of it.
    auto used = [] {
        size_t n = 0;
        for (const PoolBlockInfo& b : pool_blocks(program_pool()))
            n += b.used;
        return n;
    };
    size_t before = used();
    size_t packsBefore = line_store_pack_count();
    std::vector<char*> lines;
    for (int i = 0; i < 50000; i++) {
        // Each line is 40 bytes plus its terminating zero, 41 in all. The 50000 lines come to
        // 2050000 bytes, which must take exactly two new packs.
        char* s = line_alloc_packed(40);
        ASSERT_NE(s, nullptr);
        memset(s, 'a' + i % 26, 40);
        s[40] = 0;
        lines.push_back(s);
    }
    size_t packs = line_store_pack_count() - packsBefore;
    EXPECT_EQ(packs, 2u) << "two megabyte blocks hold 50000 lines of 41 bytes";
    char* own = line_copy("own");
    EXPECT_EQ(line_store_pack_count() - packsBefore, packs) << "a line of its own is no pack";
    EXPECT_EQ(used(), before) << "the text takes nothing from the pool";
    // Freeing every even line leaves an odd line in each pack, so no pack is released. lines[1]
    // was filled with 'a' + 1, and it must survive. Only after all lines are freed does the pack
    // count return to its old value.
    for (size_t i = 0; i < lines.size(); i += 2)
        line_free(lines[i]);
    EXPECT_EQ(lines[1][0], 'b') << "the other lines of a pack stay";
    EXPECT_EQ(line_store_pack_count() - packsBefore, packs);
    for (size_t i = 1; i < lines.size(); i += 2)
        line_free(lines[i]);
    line_free(own);
    EXPECT_EQ(line_store_pack_count(), packsBefore);
}

TEST(EditorBuffer, PagesOnAScreenOfThreeRowsMoveALineAtATime) {
    // One text row: a page would be -1 lines; it moves one and never above the text.
    Session s;
    int keptRows = rows;
    // rows is set to 3 before open_on so the layout has one text row, and it is restored at the
    // end for the tests that follow.
    rows = 3;
    open_on("a\nb\nc\nd", 0, 0);
    run_editor_command(KEY_PGDN, 0);
    EXPECT_EQ(editor.topLine, 1);
    run_editor_command(KEY_PGUP, 0);
    EXPECT_EQ(editor.topLine, 0);
    run_editor_command(KEY_PGUP, 0);
    EXPECT_EQ(editor.topLine, 0);
    // Repeated pages near the end must keep the top line inside the text.
    for (int i = 0; i < 6; i++)
        run_editor_command(KEY_PGDN, 0);
    EXPECT_GE(editor.topLine, 0);
    EXPECT_LT(editor.topLine, editor.lineCount);
    rows = keptRows;
}
