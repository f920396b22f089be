// The renderer with Unicode cells: double-width characters, combining marks
// and partial overwrites played back on a terminal model that handles wide
// characters as xterm does. The cursor must stay in step and no half of a
// wide character may be left showing.
#include "core/base/unicode.h"
#include "core/base/utf8.h"
#include "platform/codepage.h"
#include "platform/renderer.h"
#include "tests/term_csi_parse.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Terminal model fed the renderer's bytes: one UTF-8 string per cell in row-major order, a cursor,
// and the first error met. Cells start as "?", so a cell the renderer never paints tends to show
// up in the comparison with expected().
struct WideModel {
    int rows, cols;
    std::vector<std::string> text; // "" for the right half of a wide character
    int row = 0, col = 0;
    std::string error;

    WideModel(int r, int c) : rows(r), cols(c), text(size_t(r) * c, "?") {}

    std::string& at(int r, int c) { return text[size_t(r) * cols + c]; }

    // Writing over either half of a wide character blanks the other half.
    void clear_wide(int r, int c) {
        // A right half is an empty string. If (r,c) is one, its left half is blanked; if (r,c+1)
        // is one, it belonged to a wide character at c and is blanked too. Example: a wide
        // character in 3-4; writing at 4 blanks 3, writing at 3 blanks 4.
        if (at(r, c).empty() && c > 0) at(r, c - 1) = " ";
        if (c + 1 < cols && at(r, c + 1).empty()) at(r, c + 1) = " ";
    }

    void play(const std::string& b) {
        size_t i = 0;
        while (i < b.size()) {
            unsigned char c = uint8_t(b[i]);
            if (c == 0x1b) {
                i = sequence(b, i + 1);
                continue;
            }
            if (c == '\r') {
                col = 0, i++;
                continue;
            }
            // Line feed keeps the column, so reaching column 0 takes a carriage return or a cursor
            // move.
            if (c == '\n') {
                row++, i++;
                continue;
            }
            if (c == '\b') {
                col--, i++;
                continue;
            }
            // Any other C0 byte fails: the renderer may use only CR, LF, BS and escape sequences.
            if (c < 0x20) return fail("control byte");
            uint32_t cp;
            int n = utf8_decode(reinterpret_cast<const uint8_t*>(b.data()) + i, b.size() - i, cp);
            if (n <= 0) return fail("bad utf-8");
            int w = char_width(cp);
            // A zero-width code point joins the cell before the cursor, stepping on to the left
            // half if that cell is a right half. Example: a wide character in 2-3 and the cursor
            // at 4: k goes to 3, then to 2.
            if (w == 0) { // joins the cell before
                if (col == 0) return fail("mark with nothing before it");
                int k = col - 1;
                if (at(row, k).empty()) k--;
                at(row, k).append(b, i, size_t(n));
                i += size_t(n);
                continue;
            }
            // A character must fit whole, so width 2 at column cols-1 fails. Cursor moves by
            // themselves are not range-checked.
            if (row < 0 || row >= rows || col < 0 || col + w > cols) return fail("write outside");
            clear_wide(row, col);
            if (w == 2) clear_wide(row, col + 1);
            at(row, col) = b.substr(i, size_t(n));
            if (w == 2) at(row, col + 1) = "";
            col += w;
            i += size_t(n);
        }
    }

    void fail(const std::string& why) {
        if (error.empty()) error = why;
    }

    // Returns the index after the sequence. Private sequences and the finals m and q leave the
    // model alone; H, A, B, C and D move the cursor; any other final fails.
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
        char f = csi.final;
        // Parameter k, or 1 when it is missing or not positive: ESC [ H gives row 0, col 0, and
        // ESC [ 3 ; 5 H gives row 2, col 4.
        auto n = [&](size_t k) { return k < p.size() && p[k] > 0 ? p[k] : 1; };
        if (priv || f == 'm' || f == 'q') return i;
        if (f == 'H')
            row = n(0) - 1, col = n(1) - 1;
        else if (f == 'A')
            row -= n(0);
        else if (f == 'B')
            row += n(0);
        else if (f == 'C')
            col += n(0);
        else if (f == 'D')
            col -= n(0);
        else
            fail(std::string("final ") + f);
        return i;
    }
};

// What a grid cell must look like on the terminal.
std::string expected(const TermGrid& g, int r, int c) {
    const Cell* row = &g.front[size_t(r) * g.cols];
    Cell cell = row[c];
    // Plain cells go through code page 437, and code point 0 shows as a blank.
    if (!cell_is_unicode(cell)) {
        std::string s;
        uint32_t cp = codepage_codepoint(437, cell_char(cell));
        utf8_append(s, cp ? cp : ' ');
        return s;
    }
    // A Unicode cell shows only when its pair is whole: a head at h and a tail at h+1, equal apart
    // from the tail flag and the bits of 0xFF00. Example: 日 in 0-1, then y at 1: column 0 has no
    // tail after it, so " " is expected. A head in the last column fails h + 1 < g.cols.
    Cell head = cell & ~CELL_WIDE_TAIL;
    int h = cell_is_tail(cell) ? c - 1 : c;
    bool whole = cell_unicode_width(head) == 1 ||
                 (h >= 0 && h + 1 < g.cols && (row[h] & ~Cell(0xFF00)) == (head & ~Cell(0xFF00)) &&
                  !cell_is_tail(row[h]) &&
                  (row[h + 1] & ~Cell(0xFF00)) == ((head & ~Cell(0xFF00)) | CELL_WIDE_TAIL));
    if (!whole) return " ";
    // A tail of a whole pair expects "", the model's mark for a right half.
    if (cell_is_tail(cell)) return "";
    std::string s;
    cell_unicode_text(cell, s);
    return s;
}

TEST(TermRenderWide, WideCharactersKeepTheCursorInStep) {
    TermGrid g;
    grid_resize(g, 1, 10);
    g.cursorSize = 0;
    RenderState st;
    std::string out;
    // The first frame paints the blank grid into st; later frames send only changes, so out is
    // cleared before each.
    render_frame(g, st, CODEPAGE_UTF8, out);
    // 日 at 0-1, x at 2: one run, no move between them.
    Cell wide = make_unicode_cell(0x65E5, 0x07);
    Cell cells[3] = {wide, wide | CELL_WIDE_TAIL, make_cell('x', 0x07)};
    grid_write(g, 0, 0, cells, 3);
    out.clear();
    render_frame(g, st, CODEPAGE_UTF8, out);
    // Home, then the three bytes of the wide character and x. The tail cell sends nothing, and no
    // move is needed before x.
    EXPECT_EQ(out, "\x1b[H\xE6\x97\xA5x");
    // Its right half overwritten: the left half shows a blank.
    Cell y = make_cell('y', 0x07);
    grid_write(g, 0, 1, &y, 1);
    out.clear();
    render_frame(g, st, CODEPAGE_UTF8, out);
    // Carriage return, a blank for the head that lost its tail, then y.
    EXPECT_EQ(out, "\r y");
    // A wide character in the last column cannot show: a blank.
    Cell z = make_cell('z', 0x07);
    // z goes to the last column first, in a frame whose output is dropped, so the lone head
    // written there next is a change to draw.
    grid_write(g, 0, 9, &z, 1);
    out.clear();
    render_frame(g, st, CODEPAGE_UTF8, out);
    grid_write(g, 0, 9, cells, 1);
    out.clear();
    render_frame(g, st, CODEPAGE_UTF8, out);
    EXPECT_EQ(out.find("\xE6\x97\xA5"), std::string::npos) << out;
    EXPECT_NE(out.find(' '), std::string::npos) << out;
}

TEST(TermRenderWide, RandomWritesPlayBackWithoutHalfCharacters) {
    set_utf8_mode(true);
    std::mt19937 rng(4242);
    const uint32_t chars[] = {'a', 'b', 0xE9, 0x65E5, 0x6F22, 0x1F600, 0x301, 0xFF21};
    for (int round = 0; round < 30; round++) {
        int rows = 1 + int(rng() % 6), cols = 1 + int(rng() % 20);
        TermGrid g;
        grid_resize(g, rows, cols);
        RenderState st;
        WideModel m(rows, cols);
        for (int step = 0; step < 40; step++) {
            for (int e = 1 + int(rng() % 4); e > 0; e--) {
                std::vector<Cell> cells;
                int n = 1 + int(rng() % 6);
                for (int k = 0; k < n; k++) {
                    uint32_t cp = chars[rng() % (sizeof chars / sizeof chars[0])];
                    uint8_t attr = uint8_t(rng() % 4 == 0 ? 0x1E : 0x07);
                    if (cp < 0x80) {
                        cells.push_back(make_cell(uint8_t(cp), attr));
                    } else if (cp == 0x301) { // a letter with its mark: one cluster cell
                        cells.push_back(
                            make_unicode_cell(cell_cluster_id("e\xCC\x81", 1), attr, CELL_CLUSTER));
                    } else {
                        Cell c = make_unicode_cell(cp, attr);
                        cells.push_back(c);
                        if (char_width(cp) == 2) cells.push_back(c | CELL_WIDE_TAIL);
                    }
                }
                // Sometimes only part of a run: halves of wide characters at its ends.
                int from = int(rng() % 3 == 0 ? 1 : 0);
                // from 1 may start the run with a lone tail. c runs from -1 to cols-2, so some
                // runs begin left of the grid, and a long run can reach past the right edge.
                int r = int(rng() % rows), c = int(rng() % cols) - 1;
                grid_write(g, r, c, cells.data() + from, int(cells.size()) - from);
                if (rng() % 5 == 0) grid_fill_attr(g, r, int(rng() % cols), 0x70, 1);
            }
            g.cursorRow = int(rng() % rows), g.cursorCol = int(rng() % cols);
            g.cursorSize = 10;
            std::string out;
            render_frame(g, st, CODEPAGE_UTF8, out);
            // The model keeps what earlier frames left, as a terminal does, so each frame's
            // changes are checked on top of all the frames before it.
            m.play(out);
            ASSERT_EQ(m.error, "") << "round " << round << " step " << step;
            for (int r = 0; r < rows; r++)
                for (int c = 0; c < cols; c++)
                    ASSERT_EQ(m.at(r, c), expected(g, r, c))
                        << "round " << round << " step " << step << " cell " << r << "," << c;
            // cursorSize is 10 here, and the model's cursor must end where the grid's cursor is.
            ASSERT_EQ(m.row, g.cursorRow);
            ASSERT_EQ(m.col, g.cursorCol);
        }
    }
    set_utf8_mode(false);
}

} // namespace
