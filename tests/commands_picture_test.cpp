// The picture of what a command writes: text, line ends, cursor movement,
// erasing, colours, the alternate screen, and garbage that must not break it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/screen_picture.h"

namespace {

// Builds a picture with default colours 0x07 and code page 437, then returns each row with
// trailing blanks trimmed. On an all-blank row, find_last_not_of gives npos, and npos + 1 wraps to
// 0, so the row becomes "".
std::vector<std::string> rows_after(const std::string& bytes, int rows = 4, int cols = 10) {
    ScreenPicture p;
    picture_reset(p, rows, cols, 0x07, 437);
    picture_feed(p, bytes.data(), bytes.size());
    std::vector<std::string> out;
    for (int r = 0; r < rows; r++) {
        std::string t = picture_row_text(p, r);
        t.erase(t.find_last_not_of(' ') + 1);
        out.push_back(t);
    }
    return out;
}

using R = std::vector<std::string>;

// On a 4-by-10 grid, "wrap" puts ten characters on row 0 and "AB" on row 1. "full line then CR LF"
// shows that the tenth character does not move the cursor to a new row, or "x" would land on row
// 2. "position clamped" puts "z" at the last row and column 9.
TEST(Picture, TextAndControls) {
    struct Row {
        const char* what;
        std::string bytes;
        R rows;
    } table[] = {
        {"lines", "ab\r\ncd", {"ab", "cd", "", ""}},
        {"wrap", "0123456789AB", {"0123456789", "AB", "", ""}},
        {"full line then CR LF", "0123456789\r\nx", {"0123456789", "x", "", ""}},
        {"scroll", "1\r\n2\r\n3\r\n4\r\n5", {"2", "3", "4", "5"}},
        {"backspace", "abc\bX", {"abX", "", "", ""}},
        {"tab", "\tX", {"        X", "", "", ""}},
        {"clear and home", "xxxx\x1b[2J\x1b[Hy", {"y", "", "", ""}},
        {"erase to line end", "abcdef\r\x1b[2C\x1b[K", {"ab", "", "", ""}},
        {"cursor position", "\x1b[3;4Hz", {"", "", "   z", ""}},
        {"position clamped", "\x1b[99;99Hz", {"", "", "", "         z"}},
        {"delete chars", "abcdef\r\x1b[2P", {"cdef", "", "", ""}},
        {"insert chars", "abc\r\x1b[2@", {"  abc", "", "", ""}},
        {"erase chars", "abcdef\r\x1b[3X", {"   def", "", "", ""}},
        {"insert line", "a\r\nb\x1b[A\x1b[L", {"", "a", "b", ""}},
        {"reverse index at top",
         "a\x1b"
         "M",
         {"", "a", "", ""}},
        {"alternate screen kept apart",
         "main\x1b[?1049hALT\x1b[2J\x1b[?1049l!",
         {"main!", "", "", ""}},
        {"titles and strings",
         "\x1b]0;title\x07o\x1b]2;t\x1b\\k\x1bPdcs\x1b\\!",
         {"ok!", "", "", ""}},
        {"charset designation", "\x1b(Bok", {"ok", "", "", ""}},
        {"utf-8 into the code page", "\xc3\xa9\xe2\x82\xac", {"\x82?", "", "", ""}},
        {"broken utf-8", "\xc3x\xff", {"?x?", "", "", ""}},
        {"save and restore",
         "ab\x1b"
         "7\r\n\x1b"
         "8c",
         {"abc", "", "", ""}},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(rows_after(row.bytes), row.rows);
    }
}

// SGR 0 restores the base 0x17 given to picture_reset, not 0x07. Row 1 is never written, so it
// keeps the base colours.
TEST(Picture, Colours) {
    ScreenPicture p;
    picture_reset(p, 2, 10, 0x17, 437);
    std::string bytes =
        "\x1b[31mR\x1b[0mN\x1b[1;44mB\x1b[7mV\x1b[0m\x1b[>4mK\x1b[38;5;2mG\x1b[92mH";
    picture_feed(p, bytes.data(), bytes.size());
    struct Row {
        int col;
        char ch;
        uint8_t attr;
    } cells[] = {
        {0, 'R', 0x14}, // red on the base blue
        {1, 'N', 0x17}, // back to the base colours
        {2, 'B', 0x1F}, // bright white on blue
        {3, 'V', 0xF1}, // reversed
        {4, 'K', 0x17}, // a private sequence changes nothing
        {5, 'G', 0x12}, // 256-colour index 2
        {6, 'H', 0x1A}, // bright green
    };
    for (const Row& c : cells) {
        SCOPED_TRACE(c.ch);
        EXPECT_EQ(cell_char(picture_cell(p, 0, c.col)), uint8_t(c.ch));
        EXPECT_EQ(cell_attr(picture_cell(p, 0, c.col)), c.attr);
    }
    EXPECT_EQ(cell_attr(picture_cell(p, 1, 0)), 0x17);
}

// The fixed seed repeats the same 300 inputs on every run, and about one byte in four comes from
// the escape-sequence set. Whatever the input, the cursor must stay on the 5-by-7 grid and the
// cell count must stay at 5 * 7 = 35.
TEST(Picture, GarbageKeepsTheCursorInside) {
    std::mt19937 rng(11);
    for (int round = 0; round < 300; round++) {
        ScreenPicture p;
        picture_reset(p, 5, 7, 0x07, 437);
        std::string junk(size_t(rng() % 400), '\0');
        for (char& c : junk)
            c = char(rng() % 4 == 0 ? "\x1b[;?0123456789HJKmhlPL@"[rng() % 23] : rng());
        picture_feed(p, junk.data(), junk.size());
        ASSERT_GE(p.row, 0);
        ASSERT_LT(p.row, 5);
        ASSERT_GE(p.col, 0);
        ASSERT_LT(p.col, 7);
        ASSERT_EQ(p.cells.size(), 35u);
    }
}

} // namespace
