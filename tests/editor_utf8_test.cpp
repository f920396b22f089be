// The editor on UTF-8 text: moves, deletes, typing, blocks, TABs, wide
// characters and bytes that are not UTF-8, each checked as the line's bytes
// and the cursor's display column; the rows drawn; and the 8-bit modes
// still counting bytes.
#include <gtest/gtest.h>

#include "core/base/utf8.h"
#include "editor/display.h"
#include "editor/replace.h"
#include "editor/search.h"
#include "editor/undo.h"
#include "tests/editor_test_support.h"

using namespace editor_test;

namespace {

constexpr uint16_t SHIFT = 0x02;

#define E_ACUTE "\xC3\xA9"   // é, one column
#define NICHI "\xE6\x97\xA5" // 日, two columns
#define HON "\xE6\x9C\xAC"   // 本, two columns
#define ACUTE "\xCC\x81"
#define IDEO_COMMA "\xE3\x80\x81" // 、 two columns, punctuation
#define GRIN                                                                                       \
    "\xF0\x9F\x98\x80" // 😀 two columns, a symbol     // combining acute accent, joins the letter
                       // before it

struct Key {
    KeyCode code;
    uint16_t shift = 0;
};

struct Utf8Case {
    const char* name;
    const char* before; // "|" marks the cursor
    std::vector<Key> keys;
    const char* after; // "|" marks the cursor
    int32_t column;    // the cursor's display column (0-based) after the keys
};

struct Utf8Mode {
    explicit Utf8Mode(bool on) { set_utf8_mode(on); }
    ~Utf8Mode() { set_utf8_mode(false); }
};

int32_t cursor_column() {
    return editor.leftColumn + editor.viewCol;
}

void run_case(const Utf8Case& c) {
    std::string body;
    int32_t line = 0, pos = 0;
    locate(c.before, body, line, pos);
    open_on(body, line, pos);
    clear_clip(clipLines);
    for (const Key& k : c.keys)
        press(k.code, k.shift);
    EXPECT_EQ(with_cursor(), c.after) << c.name;
    EXPECT_EQ(cursor_column(), c.column) << c.name;
}

// Keys of a text typed as the terminal sends it: one key per byte.
std::vector<Key> bytes_of(const char* s) {
    std::vector<Key> keys;
    for (; *s; s++)
        keys.push_back({KeyCode(uint8_t(*s))});
    return keys;
}

std::vector<Key> join(std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Key SHIFT_RIGHT{KEY_RIGHT, SHIFT};

const Utf8Case utf8Cases[] = {
    // Moves go by whole characters and columns.
    {"right over a two-byte letter", "|" E_ACUTE "a", {{KEY_RIGHT}}, E_ACUTE "|a", 1},
    {"right over a wide character", "a|" NICHI "b", {{KEY_RIGHT}}, "a" NICHI "|b", 3},
    {"left over a wide character", "a" NICHI "|b", {{KEY_LEFT}}, "a|" NICHI "b", 1},
    {"right over a letter and its accent", "|e" ACUTE "x", {{KEY_RIGHT}}, "e" ACUTE "|x", 1},
    {"left over a letter and its accent", "xe" ACUTE "|", {{KEY_LEFT}}, "x|e" ACUTE, 1},
    {"right over a byte that is not UTF-8", "|\xFF\xFEz", {{KEY_RIGHT}}, "\xFF|\xFEz", 1},
    {"right over a cut-off sequence", "|\xE6\x97z", {{KEY_RIGHT}, {KEY_RIGHT}}, "\xE6\x97|z", 2},
    {"end counts columns", "|" NICHI HON E_ACUTE, {{KEY_END}}, NICHI HON E_ACUTE "|", 5},
    {"home", NICHI HON "|" E_ACUTE, {{KEY_HOME}}, "|" NICHI HON E_ACUTE, 0},
    {"down keeps the column", "ab|cd\n" NICHI HON, {{KEY_DOWN}}, "abcd\n" NICHI "|" HON, 2},
    {"down into a wide character stops at its start",
     "abc|d\n" NICHI HON,
     {{KEY_DOWN}},
     "abcd\n" NICHI "|" HON,
     2},
    {"up from after wide characters",
     "abcdef\n" NICHI HON "|x",
     {{KEY_UP}},
     "abcd|ef\n" NICHI HON "x",
     4},
    {"right at the end goes to the next line", NICHI "|\nx", {{KEY_RIGHT}}, NICHI "\n|x", 0},
    // TABs expand by columns after wide characters.
    {"tab after a wide character", NICHI "|x", {{'\t'}}, NICHI "\t|x", 8},
    {"left over a tab", NICHI "\t|x", {{KEY_LEFT}}, NICHI "|\tx", 2},
    {"right over a tab", NICHI "|\tx", {{KEY_RIGHT}}, NICHI "\t|x", 8},
    {"down into a tab stops at its start",
     "abcde|f\n" E_ACUTE "\tz",
     {{KEY_DOWN}},
     "abcdef\n" E_ACUTE "|\tz",
     1},
    // Word moves and word deletes.
    {"word right",
     "|" NICHI HON " " E_ACUTE " x",
     {{KEY_CTRL_RIGHT}},
     NICHI HON "| " E_ACUTE " x",
     4},
    {"word left", NICHI HON " " E_ACUTE "|", {{KEY_CTRL_LEFT}}, NICHI HON " |" E_ACUTE, 5},
    {"word right over an accent on a blank",
     "|. " ACUTE "ab",
     {{KEY_CTRL_RIGHT}},
     ". " ACUTE "ab|",
     4},
    // Words are letters, marks, digits and connectors: not CJK punctuation or emoji.
    {"word right stops at an ideographic comma",
     "|" NICHI HON IDEO_COMMA NICHI,
     {{KEY_CTRL_RIGHT}},
     NICHI HON "|" IDEO_COMMA NICHI,
     4},
    {"word left skips an emoji", "ab " GRIN "|", {{KEY_CTRL_LEFT}}, "|ab " GRIN, 0},
    {"ctrl-del stops at an ideographic comma",
     "|" NICHI HON IDEO_COMMA "x",
     {{ED_CTRL_DEL}},
     "|" IDEO_COMMA "x",
     0},
    {"ctrl-del a word", "|" NICHI HON " x", {{ED_CTRL_DEL}}, "| x", 0},
    {"ctrl-backspace a word", "x " NICHI HON "|", {{127}}, "x |", 2},
    // Del and Backspace remove whole characters.
    {"del a two-byte letter", "a|" E_ACUTE "b", {{KEY_DEL}}, "a|b", 1},
    {"del a wide character", "a|" NICHI "b", {{KEY_DEL}}, "a|b", 1},
    {"backspace a wide character", "a" NICHI "|b", {{8}}, "a|b", 1},
    {"backspace a letter with its accent", "xe" ACUTE "|", {{8}}, "x|", 1},
    {"del one byte that is not UTF-8", "a|\xFF" E_ACUTE, {{KEY_DEL}}, "a|" E_ACUTE, 1},
    {"backspace one byte that is not UTF-8", "\xFE\xFF|" E_ACUTE, {{8}}, "\xFE|" E_ACUTE, 1},
    {"backspace at column 0 joins", NICHI "\n|" E_ACUTE, {{8}}, NICHI "|" E_ACUTE, 2},
    // Typing: a character arrives one byte per key and goes in whole.
    {"type a two-byte letter", "a|b", bytes_of(E_ACUTE), "a" E_ACUTE "|b", 2},
    {"type a wide character", "a|b", bytes_of(NICHI), "a" NICHI "|b", 3},
    {"type after wide characters", NICHI HON "|", bytes_of("x" E_ACUTE), NICHI HON "x" E_ACUTE "|",
     6},
    {"type a byte that starts nothing", "a|", {{0xFF}}, "a\xFF|", 2},
    {"a key cuts a character short", "a|b", {{0xE6}, {0x97}, {KEY_RIGHT}}, "ab|", 2},
    {"ctrl-q and a character", "a|", join({{17}}, bytes_of(NICHI)), "a" NICHI "|", 3},
    {"ctrl-q and a control", "a|", {{17}, {27}}, "a\x1B|", 2},
    {"overwrite a wide character", "a|" NICHI "b", join({{KEY_INS}}, bytes_of(E_ACUTE)),
     "a" E_ACUTE "|b", 2},
    {"overwrite with a wide character", "a|" E_ACUTE "b", join({{KEY_INS}}, bytes_of(NICHI)),
     "a" NICHI "|b", 3},
    {"overwrite a letter with its accent", "|e" ACUTE "b", {{KEY_INS}, {'x'}}, "x|b", 1},
    // Blocks cover whole characters.
    {"block of two characters deleted",
     "a|" NICHI E_ACUTE "b",
     {SHIFT_RIGHT, SHIFT_RIGHT, {KEY_DEL}},
     "a|b",
     1},
    {"typing replaces a block", "a|" NICHI "b", join({SHIFT_RIGHT}, bytes_of(E_ACUTE)),
     "a" E_ACUTE "|b", 2},
    {"cut and paste",
     "a|" NICHI E_ACUTE "\nxy",
     {SHIFT_RIGHT, {KEY_F4}, {KEY_DOWN}, {KEY_END}, {KEY_F6}},
     "a" E_ACUTE "\nxy" NICHI "|",
     4},
    {"block to the end of the line",
     "x|" E_ACUTE "\xFF" NICHI "\ny",
     {{KEY_END, SHIFT}, {KEY_F4}, {KEY_HOME}, {KEY_F6}},
     E_ACUTE "\xFF" NICHI "|x\ny",
     4},
};

} // namespace

TEST(EditorUtf8, EditingTable) {
    Session s;
    Utf8Mode mode(true);
    for (const Utf8Case& c : utf8Cases)
        run_case(c);
}

// The same keys in an 8-bit mode count bytes, as they always have.
TEST(EditorUtf8, EightBitModesCountBytes) {
    Session s;
    const Utf8Case cases[] = {
        {"right over one byte",
         "|" E_ACUTE "a",
         {{KEY_RIGHT}},
         "\xC3|\xA9"
         "a",
         1},
        {"del one byte", "a|" NICHI, {{KEY_DEL}}, "a|\x97\xA5", 1},
        {"end counts bytes", "|" NICHI E_ACUTE, {{KEY_END}}, NICHI E_ACUTE "|", 5},
        {"each typed byte is a character", "|", bytes_of(E_ACUTE), E_ACUTE "|", 2},
        {"tab after bytes", NICHI "|x", {{'\t'}}, NICHI "\t|x", 8},
    };
    for (const Utf8Case& c : cases)
        run_case(c);
}

TEST(EditorUtf8, StatusLineShowsTheColumnAndTheCharactersCode) {
    Session s;
    Utf8Mode mode(true);
    open_on(NICHI "\t" E_ACUTE "\xFF", 0, 0);
    press(KEY_RIGHT);
    press(KEY_RIGHT);
    settle();
    EXPECT_NE(status_text().find("Col 9    233"), std::string::npos) << status_text();
    press(KEY_RIGHT);
    EXPECT_NE(status_text().find("Col 10   255"), std::string::npos) << status_text();
    press(KEY_HOME);
    EXPECT_NE(status_text().find("Col 1    26085"), std::string::npos) << status_text();
}

namespace {

// Row r of the screen as UTF-8 text: a wide character once, a blank as ' '.
std::string shown_row(int r) {
    std::vector<Cell> cells(static_cast<size_t>(columns));
    read_cells(r, 0, cells.data(), columns);
    std::string s;
    for (Cell c : cells) {
        if (cell_is_tail(c)) continue;
        if (cell_is_unicode(c))
            cell_unicode_text(c, s);
        else
            s += char(cell_char(c));
    }
    return s;
}

} // namespace

TEST(EditorUtf8, RowsShowCharactersAtTheirColumnsWithTheBlock) {
    Session s;
    Utf8Mode mode(true);
    open_on("a" NICHI "\t" E_ACUTE "\xFF"
            "e" ACUTE "z",
            0, 1);
    press(KEY_RIGHT, SHIFT);
    press(KEY_RIGHT, SHIFT); // the block: 日 and the TAB
    settle();
    std::string want = "a" NICHI "     " E_ACUTE "\xEF\xBF\xBD"
                       "e" ACUTE "z ";
    std::string row = shown_row(1);
    EXPECT_EQ(row.substr(0, want.size()), want) << row;
    uint8_t high = settings.colours[COLOUR_HIGHLIGHT];
    EXPECT_EQ(highlight_row(1, high).substr(0, 13), ".hhhhhhh.....");
}

TEST(EditorUtf8, ScrollingCountsColumnsAndNeverShowsHalfACharacter) {
    Session s;
    Utf8Mode mode(true);
    std::string line = "x";
    for (int i = 0; i < 60; i++)
        line += NICHI; // 121 columns
    open_on(line, 0, 0);
    press(KEY_END);
    settle();
    EXPECT_EQ(cursor_column(), 121);
    EXPECT_GT(editor.leftColumn, 0);
    EXPECT_EQ(editor.leftColumn % 4, 0);
    EXPECT_LT(editor.viewCol, int32_t(columns));
    // leftColumn is even, so each 日 (odd columns) is cut at the left edge:
    // its visible half is a blank.
    std::vector<Cell> cells(static_cast<size_t>(columns));
    read_cells(1, 0, cells.data(), columns);
    EXPECT_EQ(cell_char(cells[0]), ' ');
    EXPECT_FALSE(cell_is_unicode(cells[0]));
    EXPECT_TRUE(cell_is_unicode(cells[1]));
    EXPECT_TRUE(cell_is_tail(cells[2]));
    press(KEY_LEFT);
    EXPECT_EQ(cursor_column(), 119);
    EXPECT_EQ(editor.cursorPos, int32_t(line.size()) - 3);
}

TEST(EditorUtf8, UndoAndRedoOfTypedCharacters) {
    Session s;
    Utf8Mode mode(true);
    open_on(NICHI "x", 0, 3);
    for (const Key& k : bytes_of(E_ACUTE HON))
        press(k.code);
    EXPECT_EQ(with_cursor(), NICHI E_ACUTE HON "|x");
    press(8);
    EXPECT_EQ(with_cursor(), NICHI E_ACUTE "|x");
    press(ED_CTRL_Z);
    EXPECT_EQ(with_cursor(), NICHI E_ACUTE HON "|x");
    press(ED_CTRL_Z);
    EXPECT_EQ(with_cursor(), NICHI "|x");
    EXPECT_EQ(cursor_column(), 2);
    press(ED_ALT_Z);
    EXPECT_EQ(with_cursor(), NICHI E_ACUTE HON "|x");
    EXPECT_EQ(cursor_column(), 5);
}

TEST(EditorUtf8, SearchMatchesOnlyWholeCharacters) {
    Session s;
    Utf8Mode mode(true);
    open_on("e" ACUTE " " NICHI " e", 0, 0);
    int32_t line = -1, pos = -1;
    ASSERT_TRUE(find_text("e", 0, 0, line, pos));
    EXPECT_EQ(pos, 8) << "the e under an accent is part of another character";
    ASSERT_TRUE(find_text(NICHI, 0, 0, line, pos));
    EXPECT_EQ(pos, 4);
    // F7's match is the block, shown at the match's columns.
    snprintf(searchText, sizeof searchText, "%s", NICHI);
    press(ED_SHIFT_F7);
    EXPECT_EQ(block(), "0:4-0:7");
    EXPECT_EQ(cursor_column(), 2);
    set_utf8_mode(false);
    ASSERT_TRUE(find_text("e", 0, 0, line, pos));
    EXPECT_EQ(pos, 0) << "8-bit: bytes";
}

TEST(EditorUtf8, SearchAndReplaceFoldTheCaseOfEveryLetter) {
    Session s;
    Utf8Mode mode(true);
    open_on("x CAF\xC3\x89 caf\xC3\xA9\n\xC3\x89t\xC3\xA9 \xD0\x9C\xD0\xB8\xD1\x80", 0, 0);
    int32_t line = -1, pos = -1, length = -1;
    ASSERT_TRUE(find_text("caf\xC3\xA9", 0, 0, line, pos, &length));
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(length, 5);
    ASSERT_TRUE(find_text("\xD0\xBC\xD0\x98\xD0\xA0", 0, 0, line, pos)); // мИР
    EXPECT_EQ(line, 1);
    EXPECT_EQ(pos, 6);
    SearchOptions exact;
    exact.matchCase = true;
    ASSERT_TRUE(find_match("caf\xC3\xA9", exact, 0, 0, line, pos));
    EXPECT_EQ(pos, 8) << "with case: only the same bytes";
    bool tooLong = false;
    int32_t n = replace_matches(
        "\xC3\xA9", "e", SearchOptions{}, [] { return REPLACE_ALL; }, tooLong);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(text(), "x CAFe cafe\nete \xD0\x9C\xD0\xB8\xD1\x80");
    press(ED_CTRL_Z);
    EXPECT_EQ(text(), "x CAF\xC3\x89 caf\xC3\xA9\n\xC3\x89t\xC3\xA9 \xD0\x9C\xD0\xB8\xD1\x80");
}

// A wide character under the cursor in the last column scrolls the view:
// both its halves show.
TEST(EditorUtf8, AWideCharacterAtTheRightEdgeScrollsIntoView) {
    Session s;
    std::string line = std::string(79, 'x') + NICHI "y";
    {
        Utf8Mode mode(true);
        open_on(line, 0, 79);
        settle();
        EXPECT_EQ(editor.leftColumn, 4);
        EXPECT_EQ(editor.viewCol, 75);
    }
    open_on(line, 0, 79);
    settle();
    EXPECT_EQ(editor.leftColumn, 0) << "8-bit: one byte, one column";
}

// On a long line of letters with accents, a search for the bare letter
// finds only the letter that stands alone, at the end.
TEST(EditorUtf8, SearchOnALongLineOfClusters) {
    Session s;
    Utf8Mode mode(true);
    std::string line;
    for (int i = 0; i < 20000; i++)
        line += "e" ACUTE;
    line += "e";
    open_on(line, 0, 0);
    int32_t l = -1, p = -1;
    SearchOptions exact;
    exact.matchCase = true;
    ASSERT_TRUE(find_match("e", exact, 0, 0, l, p));
    EXPECT_EQ(p, 60000);
    ASSERT_TRUE(find_text("E", 0, 0, l, p));
    EXPECT_EQ(p, 60000);
    press(KEY_END);
    EXPECT_EQ(cursor_column(), 20001);
    press(KEY_LEFT);
    EXPECT_EQ(editor.cursorPos, 60000);
    press(KEY_LEFT);
    EXPECT_EQ(editor.cursorPos, 59997);
}

// A line that is one letter and 30,000 accents is one character of one column.
TEST(EditorUtf8, ALineOfOneLetterAndThousandsOfAccents) {
    Session s;
    Utf8Mode mode(true);
    std::string line = "e";
    for (int i = 0; i < 30000; i++)
        line += ACUTE;
    open_on(line + "\n" + line + "x", 0, 0);
    press(KEY_END);
    EXPECT_EQ(cursor_column(), 1);
    EXPECT_EQ(editor.cursorPos, int32_t(line.size()));
    press(KEY_HOME);
    press(KEY_DEL);
    EXPECT_TRUE(std::string(line_text(0)).empty()) << "Del takes the whole character";
    press(KEY_DOWN);
    press(KEY_RIGHT);
    EXPECT_EQ(cursor_column(), 1);
    press(8);
    EXPECT_TRUE(with_cursor() == "\n|x") << "Backspace takes the whole character";
}

// The mouse on UTF-8 text: a click on either half of a wide character puts
// the cursor before it; a double click marks the word's whole characters.
TEST(EditorUtf8, MouseClicksAndDoubleClicksByColumns) {
    Session s;
    Utf8Mode mode(true);
    open_on("a" NICHI HON IDEO_COMMA E_ACUTE "t\xC3\xA9", 0, 0);
    mouse(MOUSE_LEFT_PRESS, 1, 2); // the second half of 日
    mouse(MOUSE_LEFT_RELEASE, 1, 2);
    EXPECT_EQ(cursor(), "0:1");
    EXPECT_EQ(cursor_column(), 1);
    mouse(MOUSE_LEFT_PRESS, 1, 6); // the second half of the comma
    mouse(MOUSE_LEFT_RELEASE, 1, 6);
    EXPECT_EQ(cursor(), "0:7");
    EXPECT_EQ(cursor_column(), 5);
    mouse(MOUSE_DOUBLE_CLICK, 1, 4); // 本
    mouse(MOUSE_LEFT_RELEASE, 1, 4);
    EXPECT_EQ(block(), "0:0-0:7") << "a, 日 and 本: the comma ends the word";
    mouse(MOUSE_LEFT_PRESS, 1, 8);
    mouse(MOUSE_LEFT_RELEASE, 1, 8);
    mouse(MOUSE_DOUBLE_CLICK, 1, 8); // t
    mouse(MOUSE_LEFT_RELEASE, 1, 8);
    EXPECT_EQ(block(), "0:10-0:15");
    EXPECT_EQ(cursor_column(), 10);
}
