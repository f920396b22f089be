// Display lines of the viewer.
#include "viewer/view_lines.h"

#include <cstdio>
#include <vector>

#include "core/base/unicode.h"
#include "core/base/utf8.h"

namespace {

// Unwrapped rows scan text lines this far at most (the long-line break).
constexpr int64_t K = VIEW_LONG_LINE;

int other_line_end(int b) {
    return b == 13 ? 10 : 13;
}

// True when [from, to) holds no CR or LF.
bool no_line_end(ViewFile& f, int64_t from, int64_t to) {
    for (int64_t i = from; i < to; i++)
        if (is_line_end_byte(viewer_byte_at(f, i))) return false;
    return true;
}

// long_line_break, told that [cleanFrom, pos) already holds no CR or LF.
bool long_line_break_from(ViewFile& f, int64_t pos, int64_t cleanFrom) {
    if (pos <= 0 || pos % K != 0) return false;
    int b = viewer_byte_at(f, pos);
    if (b < 0 || is_line_end_byte(b)) return false; // the line ends there anyway
    if (pos - K >= cleanFrom) return true;
    if (f.longLineAt != pos) {
        f.longLineResult = no_line_end(f, pos - K, cleanFrom);
        f.longLineAt = pos;
    }
    return f.longLineResult;
}

// True when the line-end byte at x ends its line end (it does not open a
// CR LF or LF CR pair). Pairs are taken from the left, so within a run of
// alternating CR and LF the parity from the run's start decides. A run
// starts after a byte that is no line end or equals its neighbour; hint, a
// known line start, also starts one.
bool ends_line_end(ViewFile& f, int64_t x, int64_t hint) {
    int b = viewer_byte_at(f, x);
    if (viewer_byte_at(f, x + 1) != other_line_end(b)) return true;
    int64_t s = x;
    while (s > 0 && s != hint) {
        int before = viewer_byte_at(f, s - 1);
        if (!is_line_end_byte(before) || before == viewer_byte_at(f, s)) break;
        s--;
    }
    return (x - s) % 2 == 1;
}

// Puts columns [from, to) of character ch into the row's visible part.
void put_columns(ViewRow& row, int64_t skip, int width, int64_t from, int64_t to, char ch) {
    if (from < skip) from = skip;
    if (to > skip + width) to = skip + width;
    for (int64_t c = from; c < to; c++) {
        size_t i = size_t(c - skip);
        if (row.text.size() <= i) row.text.resize(i + 1, ' ');
        row.text[i] = ch;
    }
}

// Adds the visible part of columns [from, to) as a marked span.
void add_mark(ViewRow& row, int64_t skip, int width, int64_t from, int64_t to) {
    from -= skip;
    to -= skip;
    if (from < 0) from = 0;
    if (to > width) to = width;
    if (from >= to || row.markCount >= 2) return;
    row.markFrom[row.markCount] = int(from);
    row.markTo[row.markCount] = int(to);
    row.markCount++;
}

// A character of UTF-8 text at p: its bytes, columns and what shows. A byte
// that is not UTF-8 and a control character show as the replacement sign.
struct ViewChar {
    int bytes = 1;
    int cols = 1;
    uint32_t cp = ' ';
};

ViewChar utf8_char_at(ViewFile& f, int64_t p, int b) {
    ViewChar c;
    if (b < 0x80) {
        c.cp = (b == 0 || b == 7 || b == 8) ? ' ' : (b < 0x20 || b == 0x7F) ? 0xFFFD : uint32_t(b);
        return c;
    }
    uint8_t buf[4];
    int n = 0;
    for (; n < 4; n++) {
        int x = viewer_byte_at(f, p + n);
        if (x < 0) break;
        buf[n] = uint8_t(x);
    }
    uint32_t cp;
    int used = utf8_decode(buf, size_t(n), cp);
    if (used <= 0) {
        c.cp = 0xFFFD;
        return c;
    }
    c.bytes = used;
    if (char_is_control(cp)) {
        c.cp = 0xFFFD;
        return c;
    }
    c.cp = cp;
    c.cols = char_width(cp);
    return c;
}

// The columns of a UTF-8 row being built: each visible column's text, ""
// for the right half of a double-width character.
struct Utf8Row {
    std::vector<std::string> cols;
    std::vector<bool> tail;
};

void put_utf8(Utf8Row& r, int64_t skip, int width, int64_t from, int64_t to, uint32_t cp) {
    auto visible = [&](int64_t c) { return c >= skip && c < skip + width; };
    auto slot = [&](int64_t c) -> size_t {
        size_t i = size_t(c - skip);
        if (r.cols.size() <= i) {
            r.cols.resize(i + 1, " ");
            r.tail.resize(i + 1, false);
        }
        return i;
    };
    if (to - from == 2 && cp != ' ') {
        if (visible(from) && visible(from + 1)) {
            size_t i = slot(from);
            r.cols[i].clear();
            utf8_append(r.cols[i], cp);
            slot(from + 1);
            r.cols[i + 1].clear();
            r.tail[i + 1] = true;
        } else { // half of it off the row: a blank for the half that shows
            for (int64_t c = from; c < to; c++)
                if (visible(c)) r.cols[slot(c)] = " ";
        }
        return;
    }
    for (int64_t c = from; c < to; c++) {
        if (!visible(c)) continue;
        size_t i = slot(c);
        r.cols[i].clear();
        utf8_append(r.cols[i], cp);
    }
}

// A zero-width character joins the character before it (a few at most).
void join_utf8(Utf8Row& r, int64_t skip, int width, int64_t col, uint32_t cp) {
    int64_t c = col - 1;
    if (c < skip || c >= skip + width || size_t(c - skip) >= r.cols.size()) return;
    size_t i = size_t(c - skip);
    while (i > 0 && r.tail[i])
        i--;
    if (r.cols[i].size() < 24) utf8_append(r.cols[i], cp);
}

// Scans one text display line from pos; fills row when given. In UTF-8
// mode characters take their display columns; otherwise a byte is a column.
int64_t scan_text_line(ViewFile& f, const ViewMode& m, int64_t pos, int64_t skip, ViewRow* row,
                       const ViewMark& mark) {
    bool utf8 = utf8_mode();
    int64_t col = 0, p = pos;
    int64_t markStart = -1, markEnd = -1;
    int64_t result;
    Utf8Row built;
    for (;;) {
        int b = viewer_byte_at(f, p);
        if (b < 0) {
            result = f.size + 1;
            break;
        }
        if (p > pos && p % K == 0 && long_line_break_from(f, p, pos)) {
            result = p;
            break;
        }
        if (is_line_end_byte(b)) {
            result = viewer_byte_at(f, p + 1) == other_line_end(b) ? p + 2 : p + 1;
            break;
        }
        ViewChar c = utf8 && b != 9 ? utf8_char_at(f, p, b) : ViewChar{};
        int64_t next = b == 9 ? (col / 8 + 1) * 8 : col + c.cols;
        if (m.wrap && next > m.width && col > 0) {
            result = p;
            break;
        }
        if (row) {
            if (!utf8)
                put_columns(*row, skip, m.width, col, next,
                            (b == 0 || b == 7 || b == 8 || b == 9) ? ' ' : char(b));
            else if (c.cols == 0)
                join_utf8(built, skip, m.width, col, c.cp);
            else
                put_utf8(built, skip, m.width, col, next, c.cp);
            if (p >= mark.from && p < mark.to && next > col) {
                if (markStart < 0) markStart = col;
                markEnd = next;
            }
        }
        col = next;
        p += c.bytes;
    }
    if (row) {
        for (const std::string& t : built.cols)
            row->text += t;
        row->more = !m.wrap && col > skip + m.width;
        if (markStart >= 0) add_mark(*row, skip, m.width, markStart, markEnd);
    }
    return result;
}

} // namespace

bool long_line_break(ViewFile& f, int64_t pos) {
    return long_line_break_from(f, pos, pos);
}

int64_t text_line_start(ViewFile& f, int64_t q, int64_t hint) {
    if (q > f.size) q = f.size;
    for (;;) {
        if (q <= 0) return 0;
        int64_t brk = q - q % K; // the last multiple of K at or before q
        int64_t i = q - 1;
        for (; i >= 0; i--) {
            // [brk - K, q) is free of line ends: brk is a break unless a line ends there.
            if (brk > 0 && i < brk - K) {
                if (brk < q || long_line_break_from(f, brk, i + 1)) return brk;
                brk -= K;
            }
            if (is_line_end_byte(viewer_byte_at(f, i))) break;
        }
        if (i < 0) return 0;
        if (ends_line_end(f, i, hint)) return i + 1;
        q = i; // i opens the pair whose second byte is at q
    }
}

int64_t next_line_start(ViewFile& f, const ViewMode& m, int64_t pos) {
    if (m.hex) return pos + VIEW_HEX_BYTES < f.size ? pos + VIEW_HEX_BYTES : f.size;
    return scan_text_line(f, m, pos, 0, nullptr, ViewMark{});
}

// A text-line start before pos to walk forward from: the hint when it is
// near enough, else the start of the text line holding pos - 1 (the new hint).
static int64_t walk_origin(ViewFile& f, int64_t pos, int64_t& hint) {
    if (hint >= 0 && hint < pos && pos - hint <= 2 * K) return hint;
    hint = text_line_start(f, pos - 1, hint);
    return hint;
}

int64_t previous_line_start(ViewFile& f, const ViewMode& m, int64_t pos, int64_t& hint) {
    if (pos > f.size + 1) pos = f.size + 1;
    if (pos <= 1) return 0;
    if (m.hex) return pos < VIEW_HEX_BYTES ? 0 : pos - VIEW_HEX_BYTES;
    for (int64_t s = walk_origin(f, pos, hint);;) {
        int64_t n = next_line_start(f, m, s);
        if (n >= pos || n <= s) return s;
        s = n;
    }
}

int64_t step_back_lines(ViewFile& f, const ViewMode& m, int64_t pos, int n, int64_t& hint) {
    if (pos > f.size + 1) pos = f.size + 1;
    if (m.hex) {
        for (int i = 0; i < n && pos > 0; i++)
            pos = pos < VIEW_HEX_BYTES ? 0 : pos - VIEW_HEX_BYTES;
        return pos;
    }
    std::vector<int64_t> ring(size_t(n > 0 ? n : 1)); // the last n starts of one walk
    while (n > 0 && pos > 1) {
        int64_t origin = walk_origin(f, pos, hint);
        size_t count = 0;
        for (int64_t p = origin; p < pos;) {
            ring[count++ % ring.size()] = p;
            int64_t next = next_line_start(f, m, p);
            if (next <= p) break;
            p = next;
        }
        if (count >= size_t(n)) return ring[(count - size_t(n)) % ring.size()];
        n -= int(count);
        pos = origin;
    }
    return n > 0 ? 0 : pos;
}

int64_t line_start_at(ViewFile& f, const ViewMode& m, int64_t pos, int64_t& hint) {
    if (m.hex || pos <= 0) return pos < 0 ? 0 : pos;
    if (hint >= pos) hint = VIEW_NO_HINT; // pos itself is not known to start a line
    return previous_line_start(f, m, pos + 1, hint);
}

int64_t view_row(ViewFile& f, const ViewMode& m, int64_t pos, int64_t skip, ViewRow& row,
                 const ViewMark& mark) {
    row = ViewRow{};
    if (!m.hex) return scan_text_line(f, m, pos, skip, &row, mark);
    int64_t next = next_line_start(f, m, pos);
    if (pos >= f.size) return next;
    std::string text = hex_row_text(f, pos);
    int shift = int(text.size()) - 79; // offsets past 5 digits push the rest right
    int64_t n = next - pos;
    if (mark.from < pos + n && mark.to > pos) {
        int64_t a = mark.from > pos ? mark.from - pos : 0;
        int64_t z = (mark.to < pos + n ? mark.to - pos : n) - 1;
        auto hexCol = [&](int64_t i) { return 7 + shift + 3 * i + 2 * (i / 4); };
        add_mark(row, 0, m.width, hexCol(a), hexCol(z) + 2);
        add_mark(row, 0, m.width, 63 + shift + a, 63 + shift + z + 1);
    }
    if (int(text.size()) > m.width) text.resize(size_t(m.width));
    row.text = text;
    return next;
}

int64_t row_result(const ViewFile& f, int64_t next) {
    return next >= f.size ? -1 : next;
}

int64_t view_page(ViewFile& f, const ViewMode& m, int64_t top, int rowCount, int64_t skip,
                  ViewRow* rows, const ViewMark& mark) {
    int ended = 0;
    int64_t p = top;
    ViewRow scratch;
    for (int r = 0; r < rowCount; r++) {
        int64_t res = row_result(f, view_row(f, m, p, skip, rows ? rows[r] : scratch, mark));
        if (res < 0) {
            ended++;
            p = f.size;
        } else {
            p = res;
        }
    }
    return ended >= 2 ? 1 - ended : p;
}

int64_t column_of(ViewFile& f, int64_t lineStart, int64_t pos) {
    int64_t col = 0;
    if (utf8_mode()) {
        for (int64_t p = lineStart; p < pos;) {
            int b = viewer_byte_at(f, p);
            if (b < 0) break;
            ViewChar c = b == 9 ? ViewChar{} : utf8_char_at(f, p, b);
            col = b == 9 ? (col / 8 + 1) * 8 : col + c.cols;
            p += c.bytes;
        }
        return col;
    }
    for (int64_t p = lineStart; p < pos; p++)
        col = viewer_byte_at(f, p) == 9 ? (col / 8 + 1) * 8 : col + 1;
    return col;
}

std::string hex_row_text(ViewFile& f, int64_t pos) {
    char offset[24];
    std::snprintf(offset, sizeof offset, "%05llX", (unsigned long long)pos);
    int shift = int(std::string(offset).size()) - 5;
    std::string row(size_t(79 + shift), ' ');
    row.replace(0, size_t(5 + shift), offset);
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < VIEW_HEX_BYTES; i++) {
        int b = viewer_byte_at(f, pos + i);
        if (b < 0) break;
        size_t c = size_t(7 + shift + 3 * i + 2 * (i / 4));
        row[c] = digits[b >> 4];
        row[c + 1] = digits[b & 15];
        if (i % 4 == 3 && i < 15) row[c + 3] = '\xB3';
        // UTF-8 sessions show printable ASCII only: a byte is not a character there.
        bool shown = utf8_mode() ? b >= 32 && b < 127 : b >= 32;
        row[size_t(63 + shift + i)] = shown ? char(b) : '.';
    }
    return row;
}
