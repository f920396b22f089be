// The terminal emulator behind ScreenPicture. It takes the xterm/VT100
// sequences programs commonly write; anything else is read and ignored:
//   ESC [ params final   CSI: cursor moves (A-H, G, d, f), erase (J, K, X),
//                        lines and characters (L, M, @, P), scroll (S, T),
//                        save/restore (s, u), SGR (m), private modes 47/1047/1049
//   ESC ] ... BEL | ST   OSC strings; ESC P/X/^/_ ... ST likewise
//   ESC ( c              character set designations (one more byte)
//   ESC 7 / 8 / D / E / M / c   save, restore, index, next line, reverse index, reset
#include "platform/screen_picture.h"

#include "core/base/unicode.h"
#include "core/base/utf8.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Parser states kept in PictureParser::state. ESCAPE follows a 0x1B byte and CSI follows ESC [.
// STRING swallows OSC/DCS-like strings until BEL or ESC \, and CHARSET swallows exactly one byte.
enum : int { GROUND, ESCAPE, CSI, STRING, CHARSET };

// ANSI colour numbers to PC colour numbers (red and blue swap places).
const uint8_t ansiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Packs a PC attribute: background in the high nibble, foreground in the low nibble, with bold as
// the bright bit 8. Reverse swaps the two before packing. Example: fg 2, bold, bg 1 gives 0x1A;
// with reverse it gives 0xA1.
uint8_t attribute_of(const ScreenPicture& p) {
    uint8_t f = uint8_t(p.fg | (p.bold ? 8 : 0)), b = p.bg;
    if (p.reverse) std::swap(f, b);
    return uint8_t((b << 4) | (f & 0x0F));
}

// Erased cells take the current colours, not baseAttribute.
Cell blank(const ScreenPicture& p) {
    return make_cell(' ', attribute_of(p));
}

// No bounds check: callers must keep row and col inside the grid.
Cell& at(ScreenPicture& p, int row, int col) {
    return p.cells[size_t(row) * size_t(p.cols) + size_t(col)];
}

// Also cancels a deferred wrap, so any explicit cursor move starts writing at the new spot.
void clamp_cursor(ScreenPicture& p) {
    p.row = std::clamp(p.row, 0, p.rows - 1);
    p.col = std::clamp(p.col, 0, p.cols - 1);
    p.wrapPending = false;
}

// Columns are clipped to [0, cols); from >= to writes nothing.
void fill(ScreenPicture& p, int row, int from, int to) {
    for (int c = std::max(0, from); c < std::min(to, p.cols); c++)
        at(p, row, c) = blank(p);
}

// Rows first..last move up by n; the rows freed at the bottom are blank.
void scroll_up(ScreenPicture& p, int first, int n) {
    // n is capped at the rows from first to the bottom; e.g. 24 rows, first 20, n 10 gives 4. The
    // rotate lifts rows first+n.. up to first, and the n rows it carries to the bottom are then
    // blanked.
    n = std::min(n, p.rows - first);
    if (n <= 0) return;
    auto begin = p.cells.begin() + ptrdiff_t(first) * p.cols;
    std::rotate(begin, begin + ptrdiff_t(n) * p.cols, p.cells.end());
    for (int r = p.rows - n; r < p.rows; r++)
        fill(p, r, 0, p.cols);
}

// Rows first..last move down by n; the rows freed at first are blank.
void scroll_down(ScreenPicture& p, int first, int n) {
    n = std::min(n, p.rows - first);
    if (n <= 0) return;
    auto begin = p.cells.begin() + ptrdiff_t(first) * p.cols;
    // Rotates the last n rows up to first, pushing the rows between down, then blanks the n rows
    // now at first.
    std::rotate(begin, p.cells.end() - ptrdiff_t(n) * p.cols, p.cells.end());
    for (int r = first; r < first + n; r++)
        fill(p, r, 0, p.cols);
}

// At the bottom row the whole screen scrolls instead of the cursor moving.
void line_feed(ScreenPicture& p) {
    p.wrapPending = false;
    if (p.row + 1 < p.rows)
        p.row++;
    else
        scroll_up(p, 0, 1);
}

// Deferred wrap: writing the last column sets wrapPending instead of moving. Only the next
// printable character goes to column 0 of the next line; e.g. with 80 columns, a character at col
// 79 stays there until another one comes.
void put_char(ScreenPicture& p, uint8_t ch) {
    if (p.wrapPending) {
        p.col = 0;
        line_feed(p);
    }
    at(p, p.row, p.col) = make_cell(ch, attribute_of(p));
    if (p.col + 1 < p.cols)
        p.col++;
    else
        p.wrapPending = true;
}

// A character beyond ASCII in a UTF-8 session: one or two cells (marks that
// would join another character are left out of the picture).
void put_unicode(ScreenPicture& p, uint32_t cp) {
    // Control code points are shown as U+FFFD; zero-width ones put nothing.
    if (char_is_control(cp)) cp = 0xFFFD;
    int w = char_width(cp);
    if (w == 0) return;
    // A wide character that would start in the last column wraps first, so both halves sit on one
    // row.
    if (p.wrapPending || (w == 2 && p.col + 1 >= p.cols)) {
        p.col = 0;
        line_feed(p);
    }
    Cell head = make_unicode_cell(cp, attribute_of(p));
    at(p, p.row, p.col) = head;
    // The tail cell repeats the head with CELL_WIDE_TAIL, and col steps onto it so the advance
    // below passes both cells.
    if (w == 2) at(p, p.row, ++p.col) = head | CELL_WIDE_TAIL;
    if (p.col + 1 < p.cols)
        p.col++;
    else
        p.wrapPending = true;
}

void put_codepoint(ScreenPicture& p, uint32_t cp) {
    // Non-ASCII becomes a Unicode cell only in UTF-8 sessions. Otherwise it is mapped to the code
    // page, and '?' is used when the mapping returns a negative value.
    if (cp >= 0x80 && p.codepage == CODEPAGE_UTF8) return put_unicode(p, cp);
    int ch = cp < 0x80 ? int(cp) : codepoint_to_codepage(p.codepage, cp);
    put_char(p, uint8_t(ch < 0 ? '?' : ch));
}

// Repeated requests for the current screen do nothing. Entering saves the main cells and cursor,
// then clears with baseAttribute. Leaving restores them, so whatever was on the alternate screen
// is dropped.
void switch_screen(ScreenPicture& p, bool alternate) {
    if (alternate == p.alternate) return;
    if (alternate) {
        p.mainCells = p.cells;
        p.mainRow = p.row;
        p.mainCol = p.col;
        std::fill(p.cells.begin(), p.cells.end(), make_cell(' ', p.baseAttribute));
    } else {
        p.cells = p.mainCells;
        p.row = p.mainRow;
        p.col = p.mainCol;
    }
    p.alternate = alternate;
    p.wrapPending = false;
}

// Parameters are taken in order and unknown ones are skipped. ESC [ m arrives here as {0} from
// run_csi, so it resets.
void select_graphics(ScreenPicture& p, const std::vector<int>& v) {
    for (size_t i = 0; i < v.size(); i++) {
        int n = v[i];
        if (n == 0) {
            p.fg = p.baseAttribute & 7;
            p.bg = p.baseAttribute >> 4;
            p.bold = (p.baseAttribute & 8) != 0;
            p.reverse = false;
        } else if (n == 1)
            p.bold = true;
        else if (n == 22)
            p.bold = false;
        else if (n == 7)
            p.reverse = true;
        else if (n == 27)
            p.reverse = false;
        else if (n >= 30 && n <= 37)
            p.fg = ansiToPc[n - 30];
        else if (n == 39)
            p.fg = p.baseAttribute & 7;
        else if (n >= 40 && n <= 47)
            p.bg = ansiToPc[n - 40];
        else if (n == 49)
            p.bg = p.baseAttribute >> 4;
        else if (n >= 90 && n <= 97)
            p.fg = uint8_t(ansiToPc[n - 90]), p.bold = true;
        else if (n >= 100 && n <= 107)
            p.bg = uint8_t(ansiToPc[n - 100] | 8);
        else if ((n == 38 || n == 48) && i + 1 < v.size()) {
            // 256 colours: the first 16 are kept, the rest left as they were.
            int index = v[i + 1] == 5 && i + 2 < v.size() ? v[i + 2] : -1;
            // Skips the sub-parameters: 5;N takes two more, 2;R;G;B four more, anything else one.
            // Direct-colour values change nothing.
            i += v[i + 1] == 5 ? 2 : v[i + 1] == 2 ? 4 : 1;
            if (index >= 0 && index < 16) {
                // The low three bits go through ansiToPc and bit 8 stays as bright; e.g. index 9
                // gives 4|8 = 12. For the foreground the bright bit becomes bold.
                uint8_t c = uint8_t(ansiToPc[index & 7] | (index & 8));
                if (n == 38)
                    p.fg = c & 7, p.bold = (c & 8) != 0;
                else
                    p.bg = c;
            }
        }
    }
}

void run_csi(ScreenPicture& p, char final) {
    // A leading < = > or ? marks a private sequence; those act only for h and l.
    bool priv = !p.parser.params.empty() && strchr("<=>?", p.parser.params[0]) != nullptr;
    if (priv && final != 'h' && final != 'l') return;
    std::vector<int> v;
    std::string text = p.parser.params.substr(priv ? 1 : 0);
    size_t i = 0;
    // Splits on ';' and ':'. Each field is cut to 6 characters before atoi, and empty fields give
    // 0. The loop runs at least once, so empty text yields {0}; "12;;3" yields {12,0,3}.
    do {
        size_t end = text.find_first_of(";:", i);
        if (end == std::string::npos) end = text.size();
        v.push_back(atoi(text.substr(i, std::min<size_t>(end - i, 6)).c_str()));
        i = end + 1;
    } while (i <= text.size());
    // Missing or zero parameters take the default, so ESC [ 0 A still moves one row.
    auto arg = [&](size_t k, int dflt) { return k < v.size() && v[k] > 0 ? v[k] : dflt; };
    int n = arg(0, 1);
    switch (final) {
    case 'A':
        p.row -= n;
        break;
    case 'B':
        p.row += n;
        break;
    case 'C':
        p.col += n;
        break;
    case 'D':
        p.col -= n;
        break;
    case 'E':
        p.row += n, p.col = 0;
        break;
    case 'F':
        p.row -= n, p.col = 0;
        break;
    case 'G':
        p.col = n - 1;
        break;
    case 'd':
        p.row = n - 1;
        break;
    case 'H':
    case 'f':
        // Converts the 1-based row;col to 0-based; clamp_cursor below pulls values off the grid
        // back to the edges.
        p.row = arg(0, 1) - 1, p.col = arg(1, 1) - 1;
        break;
    case 'J': {
        // Reads v[0] raw rather than through arg, so 0 means "from cursor". Mode 1 includes the
        // cursor cell, and any mode other than 0 or 1 clears the whole screen.
        int mode = v.empty() ? 0 : v[0];
        if (mode == 0) {
            fill(p, p.row, p.col, p.cols);
            for (int r = p.row + 1; r < p.rows; r++)
                fill(p, r, 0, p.cols);
        } else if (mode == 1) {
            for (int r = 0; r < p.row; r++)
                fill(p, r, 0, p.cols);
            fill(p, p.row, 0, p.col + 1);
        } else {
            for (int r = 0; r < p.rows; r++)
                fill(p, r, 0, p.cols);
        }
        // Erasing keeps the cursor and wrapPending as they were, so the clamp is skipped.
        return;
    }
    case 'K': {
        int mode = v.empty() ? 0 : v[0];
        if (mode == 0)
            fill(p, p.row, p.col, p.cols);
        else if (mode == 1)
            fill(p, p.row, 0, p.col + 1);
        else
            fill(p, p.row, 0, p.cols);
        return;
    }
    case 'X':
        // Blanks n cells from the cursor without moving it; fill clips at the row end.
        fill(p, p.row, p.col, p.col + n);
        return;
    case 'L':
        // Insert and delete line work from the cursor row to the bottom of the whole screen.
        scroll_down(p, p.row, n);
        return;
    case 'M':
        scroll_up(p, p.row, n);
        return;
    case 'S':
        scroll_up(p, 0, n);
        return;
    case 'T':
        scroll_down(p, 0, n);
        return;
    case '@':
    case 'P': {
        // Works within the cursor row only, with n capped at the cells from the cursor to the row
        // end. P rotates left and blanks the freed right end; @ rotates right and blanks from the
        // cursor.
        auto begin = p.cells.begin() + ptrdiff_t(p.row) * p.cols;
        auto cursor = begin + p.col, end = begin + p.cols;
        n = std::min(n, int(end - cursor));
        if (final == 'P') {
            std::rotate(cursor, cursor + n, end);
            fill(p, p.row, p.cols - n, p.cols);
        } else {
            std::rotate(cursor, end - n, end);
            fill(p, p.row, p.col, p.col + n);
        }
        return;
    }
    case 's':
        // Shares the saved position with ESC 7/8; only the position is kept, not colours.
        p.savedRow = p.row, p.savedCol = p.col;
        return;
    case 'u':
        p.row = p.savedRow, p.col = p.savedCol;
        break;
    case 'm':
        select_graphics(p, v);
        return;
    case 'h':
    case 'l':
        // Of the private modes only 47, 1047 and 1049 act, and all three do the same screen
        // switch.
        if (priv)
            for (int mode : v)
                if (mode == 47 || mode == 1047 || mode == 1049) switch_screen(p, final == 'h');
        return;
    default:
        return;
    }
    // Reached only by the cursor-moving cases; e.g. ESC [ 99 B on 24 rows leaves row 23.
    clamp_cursor(p);
}

void run_escape(ScreenPicture& p, char c) {
    PictureParser& s = p.parser;
    // Ground is set first, so any byte not listed below simply ends the escape.
    s.state = GROUND;
    switch (c) {
    case '[':
        s.state = CSI;
        s.params.clear();
        break;
    case ']':
    case 'P':
    case 'X':
    case '^':
    case '_':
        s.state = STRING;
        s.escInString = false;
        break;
    case '(':
    case ')':
    case '*':
    case '+':
        s.state = CHARSET;
        break;
    case '7':
        p.savedRow = p.row, p.savedCol = p.col;
        break;
    case '8':
        p.row = p.savedRow, p.col = p.savedCol;
        clamp_cursor(p);
        break;
    case 'D':
        line_feed(p);
        break;
    case 'E':
        p.col = 0;
        line_feed(p);
        break;
    case 'M':
        p.wrapPending = false;
        if (p.row > 0)
            p.row--;
        else
            scroll_down(p, 0, 1);
        break;
    // Full reset: back to the main screen, which is cleared only when it was already showing; the
    // cursor goes home and colours stay.
    case 'c': {
        bool wasAlternate = p.alternate;
        switch_screen(p, false);
        if (!wasAlternate)
            std::fill(p.cells.begin(), p.cells.end(), make_cell(' ', p.baseAttribute));
        p.row = p.col = 0;
        break;
    }
    default:
        break;
    }
}

// Order matters: the escape states take the byte first, then a pending UTF-8 sequence, then lead
// bytes, then controls and text.
void feed_byte(ScreenPicture& p, uint8_t b) {
    PictureParser& s = p.parser;
    switch (s.state) {
    case ESCAPE:
        run_escape(p, char(b));
        return;
    case CSI:
        // Final bytes 0x40 to 0x7E run the sequence. ESC abandons it for a new escape. Control
        // bytes are ignored, and parameter bytes past 64 are dropped.
        if (b >= 0x40 && b <= 0x7E) {
            s.state = GROUND;
            run_csi(p, char(b));
        } else if (b == 0x1B) {
            s.state = ESCAPE;
        } else if (b >= 0x20 && s.params.size() < 64) {
            s.params += char(b);
        }
        return;
    case STRING:
        // Ends on BEL or on '\' right after ESC; escInString remembers whether the previous byte
        // was ESC.
        if (b == 0x07 || (s.escInString && b == '\\')) s.state = GROUND;
        s.escInString = b == 0x1B;
        return;
    case CHARSET:
        s.state = GROUND;
        return;
    default:
        break;
    }
    // A byte that is not a continuation cuts the sequence short: '?' is put, then the byte is
    // handled normally.
    if (s.pending > 0) {
        if ((b & 0xC0) == 0x80) {
            s.codepoint = (s.codepoint << 6) | (b & 0x3F);
            if (--s.pending == 0) put_codepoint(p, s.codepoint);
            return;
        }
        s.pending = 0;
        put_char(p, '?');
    }
    // C0 to DF expect 1 continuation, E0 to EF expect 2, and F0 to F7 expect 3. The mask keeps 5,
    // 4 or 3 payload bits. Example: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    if (b >= 0xC0 && b < 0xF8) {
        s.pending = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
        s.codepoint = b & (0x3F >> s.pending);
        return;
    }
    // Stray continuation bytes and F8 to FF show as '?'.
    if (b >= 0x80) {
        put_char(p, '?');
        return;
    }
    switch (b) {
    case 0x1B:
        s.state = ESCAPE;
        return;
    case '\r':
        p.col = 0;
        p.wrapPending = false;
        return;
    case '\n':
    case 0x0B:
    case 0x0C:
        line_feed(p);
        return;
    case '\b':
        if (p.col > 0) p.col--;
        p.wrapPending = false;
        return;
    case '\t':
        // Next multiple of 8, held at the last column; e.g. col 5 goes to 8 and col 77 of 80 goes
        // to 79.
        p.col = std::min(p.cols - 1, (p.col / 8 + 1) * 8);
        return;
    default:
        // Other C0 controls and DEL are dropped.
        if (b >= 0x20 && b != 0x7F) put_char(p, b);
        return;
    }
}

} // namespace

// Sizes are raised to at least 1. Default construction also clears the parser, saved cursor and
// alternate screen.
void picture_reset(ScreenPicture& p, int rows, int cols, uint8_t attribute, int codepage) {
    p = ScreenPicture();
    p.rows = std::max(1, rows);
    p.cols = std::max(1, cols);
    p.baseAttribute = attribute;
    p.fg = attribute & 7;
    p.bg = attribute >> 4;
    p.bold = (attribute & 8) != 0;
    p.codepage = codepage;
    p.cells.assign(size_t(p.rows) * size_t(p.cols), make_cell(' ', attribute));
}

void picture_feed(ScreenPicture& p, const char* bytes, size_t n) {
    // A picture that was never reset has no cells and ignores input.
    if (p.cells.empty()) return;
    for (size_t i = 0; i < n; i++)
        feed_byte(p, uint8_t(bytes[i]));
}

// Positions off the grid read as a blank in baseAttribute.
Cell picture_cell(const ScreenPicture& p, int row, int col) {
    if (row < 0 || row >= p.rows || col < 0 || col >= p.cols)
        return make_cell(' ', p.baseAttribute);
    return p.cells[size_t(row) * size_t(p.cols) + size_t(col)];
}

// Builds the row through picture_cell, so a row off the grid gives cols blanks.
std::string picture_row_text(const ScreenPicture& p, int row) {
    std::string s;
    for (int c = 0; c < p.cols; c++)
        s += char(cell_char(picture_cell(p, row, c)));
    return s;
}
