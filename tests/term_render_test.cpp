// The renderer: frames checked byte for byte in small cases and, for random
// changes, played back on a small terminal model that must end up showing the grid.
#include "platform/codepage.h"
#include "platform/renderer.h"
#include "tests/term_csi_parse.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// PC attribute nibble -> SGR code, written out independently of the renderer.
constexpr int FG_CODE[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

// A terminal that understands what the renderer may send; anything else fails.
struct Model {
    // Screen size; writes and cursor positions are checked against it.
    int rows, cols;
    // One entry per cell, row-major; '?' marks cells never written, so they never match a real
    // grid.
    std::vector<uint32_t> text;
    std::vector<int> fg, bg;
    // A colour of -1 means reset or never set; shape holds the last cursor-shape parameter.
    int row = 0, col = 0, curFg = -1, curBg = -1, shape = 0;
    bool visible = true;
    std::string error;

    Model(int r, int c)
        : rows(r), cols(c), text(size_t(r) * c, '?'), fg(text.size(), -1), bg(text.size(), -1) {}

    void fail(const std::string& why) {
        // Keeps only the first error, the cause rather than what followed from it.
        if (error.empty()) error = why;
    }

    void play(const std::string& bytes) {
        size_t i = 0;
        while (i < bytes.size()) {
            unsigned char c = uint8_t(bytes[i]);
            if (c == 0x1b) {
                // Everything after ESC is handed to sequence, which returns the index past the
                // sequence.
                i = sequence(bytes, i + 1);
            } else if (c == '\r') {
                relative_ok(), col = 0, i++;
            } else if (c == '\n') {
                relative_ok();
                // A line feed on the last row would scroll a real screen, which the grid cannot
                // show.
                if (row >= rows - 1) fail("line feed on the last row");
                row++, i++;
            } else if (c == '\b') {
                relative_ok(), col--, i++;
            } else if (c < 0x20) {
                fail("control byte"), i++;
            } else {
                uint32_t cp = 0;
                int n = utf8_decode(reinterpret_cast<const uint8_t*>(bytes.data()) + i,
                                    bytes.size() - i, cp);
                // Undecodable bytes stop playback of the rest.
                if (n <= 0) return fail("bad utf-8");
                i += size_t(n);
                if (row < 0 || row >= rows || col < 0 || col >= cols) return fail("write outside");
                size_t k = size_t(row) * cols + col;
                text[k] = cp, fg[k] = curFg, bg[k] = curBg;
                col++; // at the right edge the position is undefined until set again
            }
        }
    }

    void relative_ok() {
        // After a write in the last column the position is undefined, so relative moves and CR, LF
        // and BS from there are errors.
        if (col >= cols) fail("relative move from the right edge");
    }

    size_t sequence(const std::string& b, size_t i) {
        CsiParts csi;
        std::string error;
        i = parse_csi(b, i, csi, error);
        if (!error.empty()) {
            fail(error);
            return i;
        }
        bool priv = csi.priv;
        const std::vector<int>& p = csi.params;
        const std::string& inter = csi.inter;
        char f = csi.final;
        // Missing or zero parameters count as 1, as CSI cursor moves treat them.
        auto n = [&](size_t k) { return k < p.size() && p[k] > 0 ? p[k] : 1; };
        if (priv) {
            if (f == 'h' && p[0] == 25)
                visible = true;
            else if (f == 'l' && p[0] == 25)
                visible = false;
            else
                fail("private mode");
        } else if (f == 'H') {
            // CSI H is 1-based: "\x1b[2;5H" puts row 1, column 4.
            row = n(0) - 1, col = n(1) - 1;
        } else if (f == 'A' || f == 'B' || f == 'C' || f == 'D') {
            relative_ok();
            int k = n(0);
            if (f == 'A') row -= k;
            if (f == 'B') row += k;
            if (f == 'C') col += k;
            if (f == 'D') col -= k;
        } else if (f == 'm') {
            for (int x : p) {
                // 0 or below resets both colours, so "0;37;40" ends as foreground 37 and
                // background 40.
                if (x <= 0)
                    curFg = curBg = -1;
                else if ((x >= 30 && x <= 37) || (x >= 90 && x <= 97))
                    curFg = x;
                else if ((x >= 40 && x <= 47) || (x >= 100 && x <= 107))
                    curBg = x;
                else
                    fail("SGR " + std::to_string(x));
            }
        } else if (f == 'q' && inter == " ") {
            shape = p[0];
        } else {
            fail(std::string("final ") + f);
        }
        // col == cols is allowed: it is where writing the last column leaves the cursor.
        if (row < 0 || row >= rows || col < 0 || col > cols) fail("cursor left the screen");
        return i;
    }

    // Empty when the model shows the grid's front.
    std::string differs(const TermGrid& g, int codepage) const {
        for (int r = 0; r < rows; r++)
            for (int c = 0; c < cols; c++) {
                size_t k = size_t(r) * cols + c;
                Cell cell = g.front[k];
                // Each cell's byte goes through the code page; a code point of 0 is expected as a
                // blank.
                uint32_t want = codepage_codepoint(codepage, cell_char(cell));
                if (want == 0) want = ' ';
                int a = cell_attr(cell);
                // Low nibble is foreground, high nibble background plus 10: attribute 0x1E wants
                // 93 on 44.
                if (text[k] != want || fg[k] != FG_CODE[a & 15] || bg[k] != FG_CODE[a >> 4] + 10)
                    return "cell " + std::to_string(r) + "," + std::to_string(c);
            }
        return "";
    }
};

TermGrid make_grid(int rows, int cols) {
    TermGrid g;
    grid_resize(g, rows, cols);
    // Cursor hidden, so frames end with the hide sequence unless a test shows it.
    g.cursorSize = 0;
    return g;
}

std::string frame(TermGrid& g, RenderState& st, int codepage = 437) {
    std::string out;
    render_frame(g, st, codepage, out);
    return out;
}

Cell C(char ch, uint8_t attr = 0x07) {
    return make_cell(uint8_t(ch), attr);
}

void put(TermGrid& g, int row, int col, const std::string& text, uint8_t attr = 0x07) {
    std::vector<Cell> cells;
    for (char ch : text)
        cells.push_back(C(ch, attr));
    grid_write(g, row, col, cells.data(), int(cells.size()));
}

TEST(TermRender, FirstFrameSendsEveryCellThenNothing) {
    TermGrid g = make_grid(3, 4);
    RenderState st;
    std::string first = frame(g, st);
    // First frame: home, full colour reset, each row of blanks reached by absolute move, cursor
    // hidden.
    EXPECT_EQ(first, "\x1b[H\x1b[0;37;40m    \x1b[2H    \x1b[3H    \x1b[?25l");
    EXPECT_EQ(frame(g, st), "");
}

TEST(TermRender, ChangedRunOnlyAndNoSgrForTheSameAttribute) {
    TermGrid g = make_grid(5, 20);
    RenderState st;
    frame(g, st);
    put(g, 1, 4, "ABC");
    // Row 1, column 4 becomes the 1-based "2;5"; the attribute already in force needs no SGR.
    EXPECT_EQ(frame(g, st), "\x1b[2;5HABC");
    // Writing what is already there sends nothing.
    put(g, 1, 4, "ABC");
    EXPECT_EQ(frame(g, st), "");
    // Continuing right after the last run needs no move.
    put(g, 1, 7, "D");
    EXPECT_EQ(frame(g, st), "D");
}

TEST(TermRender, SgrOnlyWhereTheAttributeDiffers) {
    TermGrid g = make_grid(2, 10);
    RenderState st;
    frame(g, st);
    put(g, 0, 0, "X", 0x1E); // yellow on blue
    put(g, 0, 1, "Y", 0x1E);
    put(g, 0, 2, "Z", 0x4E); // background only: red
    put(g, 0, 3, "W", 0x4F); // foreground only: white
    // X and Y share an attribute; Z changes only the background (44 to 41), W only the foreground
    // (93 to 97).
    EXPECT_EQ(frame(g, st), "\x1b[H\x1b[93;44mXY\x1b[41mZ\x1b[97mW");
}

TEST(TermRender, PcColourOrderMapsToAnsi) {
    for (int a = 0; a < 16; a++) {
        std::string out;
        // Equal previous and next attributes send nothing, hence no output for a == 0.
        render_sgr(out, 0x00, a | (a << 4));
        std::string want =
            "\x1b[" + std::to_string(FG_CODE[a]) + ";" + std::to_string(FG_CODE[a] + 10) + "m";
        if (a == 0) want = "";
        EXPECT_EQ(out, want) << a;
    }
    std::string out;
    // With no previous attribute, -1, a full reset comes first.
    render_sgr(out, -1, 0x07);
    EXPECT_EQ(out, "\x1b[0;37;40m");
}

TEST(TermRender, ShortGapIsRewrittenLongGapIsSkipped) {
    TermGrid g = make_grid(2, 40);
    RenderState st;
    put(g, 0, 0, std::string(40, '.'));
    frame(g, st);
    put(g, 0, 2, "a");
    put(g, 0, 4, "b");  // one unchanged cell between: cheaper to send it again
    put(g, 0, 30, "c"); // far: a cursor move
    // 'a' at column 2, the unchanged '.' is sent again, 'b' at 4; the cursor then sits at 5, so
    // column 30 is 25 to the right.
    EXPECT_EQ(frame(g, st), "\x1b[1;3Ha.b\x1b[25Cc");
}

TEST(TermRender, CursorShapeAndVisibility) {
    TermGrid g = make_grid(3, 10);
    RenderState st;
    frame(g, st);
    g.cursorRow = 2, g.cursorCol = 3, g.cursorSize = 10;
    // Cursor size 10 maps to shape 3 and size 100 to shape 1; moving from column 3 to 5 is "2C".
    EXPECT_EQ(frame(g, st), "\x1b[3;4H\x1b[3 q\x1b[?25h");
    g.cursorSize = 100;
    EXPECT_EQ(frame(g, st), "\x1b[1 q");
    g.cursorCol = 5;
    EXPECT_EQ(frame(g, st), "\x1b[2C");
    g.cursorSize = 0;
    EXPECT_EQ(frame(g, st), "\x1b[?25l");
    g.cursorSize = 10, g.cursorRow = 9; // outside the grid: hidden
    // Already hidden, so the off-grid cursor sends nothing.
    EXPECT_EQ(frame(g, st), "");
}

TEST(TermRender, GlyphsOfTheCodePage) {
    TermGrid g = make_grid(1, 3);
    RenderState st;
    frame(g, st);
    Cell cells[3] = {make_cell(0x10, 7), make_cell(0xC9, 7), make_cell(0x00, 7)};
    grid_write(g, 0, 0, cells, 3);
    // Code page 437 bytes 0x10 and 0xC9 come out as their glyphs ► and ╔.
    EXPECT_EQ(frame(g, st), "\x1b[H►╔ "); // 0x00 shows as a blank
    EXPECT_EQ(frame(g, st), "");
}

TEST(TermRender, FullRedrawAfterResize) {
    TermGrid g = make_grid(3, 5);
    RenderState st;
    put(g, 0, 0, "hello");
    put(g, 2, 0, "world", 0x1F);
    frame(g, st);
    grid_resize(g, 2, 3); // smaller: what fits stays
    std::string out = frame(g, st);
    // After shrinking to 2x3 only "hel" fits; the whole grid is resent from a colour reset and
    // "world" is gone.
    EXPECT_EQ(out, "\x1b[H\x1b[0;37;40mhel\x1b[2H   \x1b[?25l");
    Model m(2, 3);
    m.play(out);
    EXPECT_EQ(m.error, "");
    EXPECT_EQ(m.differs(g, 437), "");
}

TEST(TermRender, GridWritesAreClipped) {
    TermGrid g = make_grid(2, 4);
    put(g, 0, -2, "abcdef");
    put(g, 1, 3, "xyz");
    put(g, 5, 0, "zz");
    put(g, -1, 0, "zz");
    grid_fill(g, 1, -10, C('f'), 11);
    Cell row0[6], row1[4];
    grid_read(g, 0, -1, row0, 6);
    grid_read(g, 1, 0, row1, 4);
    std::string got0, got1;
    for (Cell c : row0)
        got0 += char(cell_char(c));
    for (Cell c : row1)
        got1 += char(cell_char(c));
    // "abcdef" at column -2 keeps "cdef"; reads outside give blanks at both ends.
    EXPECT_EQ(got0, " cdef ");
    // "xyz" at column 3 keeps only 'x'; the fill from -10 for 11 cells reaches only column 0.
    EXPECT_EQ(got1, "f  x");
    EXPECT_EQ(row0[0], BLANK_CELL);
    grid_fill_attr(g, 0, 1, 0x1F, 10);
    // Attribute fills keep characters and start at column 1, so column 0 keeps 0x07.
    EXPECT_EQ(g.front[1], make_cell('d', 0x1F));
    EXPECT_EQ(g.front[0], make_cell('c', 0x07));
}

TEST(TermRender, ScrollMovesRowsInsideTheRectangle) {
    TermGrid g = make_grid(4, 3);
    for (int r = 0; r < 4; r++)
        put(g, r, 0, std::string(3, char('a' + r)));
    // Rows 1–3, columns 1–2 move up one; the freed bottom row of that rectangle is filled with
    // '-'.
    grid_scroll(g, 1, 1, 3, 2, 1, C('-'));
    auto row = [&](int r) {
        std::string s;
        for (int c = 0; c < 3; c++)
            s += char(cell_char(g.front[size_t(r) * 3 + c]));
        return s;
    };
    EXPECT_EQ(row(0), "aaa");
    EXPECT_EQ(row(1), "bcc");
    EXPECT_EQ(row(2), "cdd");
    EXPECT_EQ(row(3), "d--");
    // A negative count moves the whole grid down two rows, filling the top with '+'.
    grid_scroll(g, 0, 0, 3, 2, -2, C('+'));
    EXPECT_EQ(row(0), "+++");
    EXPECT_EQ(row(2), "aaa");
    EXPECT_EQ(row(3), "bcc");
}

TEST(TermRender, RandomChangesPlayBackToTheGrid) {
    // Fixed seed, so a failing round and step can be replayed.
    std::mt19937 rng(12345);
    for (int round = 0; round < 20; round++) {
        int rows = 1 + int(rng() % 12), cols = 1 + int(rng() % 30);
        TermGrid g = make_grid(rows, cols);
        RenderState st;
        Model m(rows, cols);
        for (int step = 0; step < 30; step++) {
            int edits = 1 + int(rng() % 6);
            for (int e = 0; e < edits; e++) {
                // Starting columns reach two left of the grid, so fills also test clipping.
                int r = int(rng() % rows), c = int(rng() % cols) - 2, n = 1 + int(rng() % 8);
                uint8_t attr = uint8_t(rng() % 4 == 0 ? rng() : 0x07);
                uint8_t ch = uint8_t(rng() % 3 == 0 ? rng() : 'a' + rng() % 3);
                grid_fill(g, r, c, make_cell(ch, attr), n);
            }
            if (rng() % 10 == 0) {
                rows = 1 + int(rng() % 12), cols = 1 + int(rng() % 30);
                grid_resize(g, rows, cols);
                // A resize brings a full redraw, so a fresh model must end up the same.
                m = Model(rows, cols);
            }
            g.cursorRow = int(rng() % rows), g.cursorCol = int(rng() % cols);
            g.cursorSize = rng() % 3 == 0 ? 0 : 10;
            m.play(frame(g, st));
            ASSERT_EQ(m.error, "") << "round " << round << " step " << step;
            ASSERT_EQ(m.differs(g, 437), "") << "round " << round << " step " << step;
            // A shown cursor must end at its cell; a cursor of size 0 must be hidden.
            if (g.cursorSize) {
                ASSERT_EQ(m.row, g.cursorRow);
                ASSERT_EQ(m.col, g.cursorCol);
                ASSERT_TRUE(m.visible);
            } else {
                ASSERT_FALSE(m.visible);
            }
        }
    }
}

} // namespace
