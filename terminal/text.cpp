// Text to cells, by display columns.
#include "terminal/text.h"

#include <cstring>

#include "core/base/text_width.h"
#include "core/base/unicode.h"
#include "core/base/utf8.h"
#include "terminal/screen.h"

namespace {

// Shown for invalid bytes and control characters.
constexpr uint32_t REPLACEMENT = 0xFFFD;
constexpr uint32_t DOTTED_CIRCLE = 0x25CC; // base for marks that join nothing
constexpr uint8_t MARKER_CUT = 0x10;       // ►

// One glyph: a code point of width 1 or 2 with the zero-width ones joining it.
void push_glyph(const std::string& text, uint32_t first, int points, int width, uint8_t attr,
                std::vector<Cell>& out) {
    Cell head;
    if (points == 1) {
        // A single code point is stored directly. A cluster of several is stored as an id from
        // cell_cluster_id with CELL_CLUSTER.
        head = make_unicode_cell(first, attr);
    } else {
        head = make_unicode_cell(cell_cluster_id(text, width), attr, CELL_CLUSTER);
    }
    out.push_back(head);
    // A wide glyph takes two cells. The second carries CELL_WIDE_TAIL, which clipping and
    // set_last_cell test for.
    if (width == 2) out.push_back(head | CELL_WIDE_TAIL);
}

// Cells of one character (grapheme cluster) of a UTF-8 text.
void cluster_cells(const char* s, size_t n, uint8_t attr, unsigned flags, std::vector<Cell>& out) {
    // glyph collects the UTF-8 bytes of the cluster in progress; flush emits it and starts empty.
    std::string glyph;
    uint32_t first = 0;
    int points = 0, width = 0;
    auto flush = [&] {
        if (points) push_glyph(glyph, first, points, width, attr, out);
        glyph.clear();
        points = width = 0;
    };
    for (size_t i = 0; i < n;) {
        uint32_t cp;
        i += utf8_step(s + i, n - i, cp);
        // With TEXT_MARKERS, control bytes below 0x20 and 0x7F stay raw cells, each ending the
        // glyph in progress.
        if ((flags & TEXT_MARKERS) && (cp < 0x20 || cp == 0x7F)) {
            flush();
            out.push_back(make_cell(uint8_t(cp), attr));
            continue;
        }
        if (cp == UTF8_INVALID || char_is_control(cp)) {
            flush();
            out.push_back(make_unicode_cell(REPLACEMENT, attr));
            continue;
        }
        if (cp == '/' && (flags & TEXT_NAME)) cp = '\\';
        int w = char_width(cp);
        if (w == 0) {
            if (!points) { // nothing to join: show the marks on a dotted circle
                utf8_append(glyph, DOTTED_CIRCLE);
                first = DOTTED_CIRCLE;
                points = width = 1;
            }
            // Four bytes is the longest code point. Marks that would pass CLUSTER_MAX_BYTES are
            // dropped, though still consumed.
            if (glyph.size() + 4 <= CLUSTER_MAX_BYTES) {
                utf8_append(glyph, cp);
                points++;
            }
            continue;
        }
        flush();
        utf8_append(glyph, cp);
        first = cp;
        points = 1;
        width = w;
    }
    flush();
}

} // namespace

// '/' becomes '\'. Outside UTF-8 mode, other bytes are copied as they are. In UTF-8 mode, invalid
// sequences and control characters become U+FFFD, and everything else is copied byte for byte.
std::string shown_name(const char* name) {
    std::string out;
    size_t n = strlen(name);
    for (size_t i = 0; i < n;) {
        if (name[i] == '/') {
            out += '\\';
            i++;
            continue;
        }
        if (!utf8_mode()) {
            out += name[i++];
            continue;
        }
        uint32_t cp;
        size_t used = utf8_step(name + i, n - i, cp);
        if (cp == UTF8_INVALID || char_is_control(cp))
            utf8_append(out, REPLACEMENT);
        else
            out.append(name + i, used);
        i += used;
    }
    return out;
}

// Plain ASCII returns false, since the byte path gives the same cells. The scan stops at the first
// high byte, and only then is validity checked.
bool text_is_utf8(const char* s, size_t n) {
    if (!utf8_mode()) return false;
    bool high = false;
    for (size_t i = 0; i < n && !high; i++)
        high = uint8_t(s[i]) >= 0x80;
    return high && utf8_valid(s, n);
}

void pad_to_columns(std::string& text, int cols) {
    if (cols < 0) cols = 0;
    // Byte path: cut or padded to cols bytes.
    if (!text_is_utf8(text.data(), text.size())) {
        text.resize(size_t(cols), ' ');
        return;
    }
    int used = 0;
    // Cuts to the whole characters fitting in cols, then pads with spaces. A wide character that
    // would cross the edge is left out and its column becomes a space.
    text.resize(text_fit(text.data(), text.size(), cols, &used));
    text.append(size_t(cols - used), ' ');
}

int put_text_columns(const char* s) {
    size_t n = strlen(s);
    // Columns for UTF-8 text, bytes otherwise.
    return text_is_utf8(s, n) ? text_columns(s, n) : int(n);
}

int text_to_cells(const char* s, size_t n, uint8_t attr, unsigned flags, std::vector<Cell>& out) {
    size_t before = out.size();
    if (!utf8_mode()) {
        for (size_t i = 0; i < n; i++) {
            char c = s[i];
            if (c == '/' && (flags & TEXT_NAME)) c = '\\';
            out.push_back(make_cell(uint8_t(c), attr));
        }
        // Outside UTF-8 mode, one cell per byte, so the count is n.
        return int(n);
    }
    for (size_t i = 0; i < n;) {
        uint8_t b = uint8_t(s[i]);
        // Fast path for a printable ASCII byte. It is taken only when no high byte follows, since
        // a following mark could join it into a cluster.
        if (b >= 0x20 && b < 0x7F && (i + 1 == n || uint8_t(s[i + 1]) < 0x80)) {
            out.push_back(make_cell(b == '/' && (flags & TEXT_NAME) ? '\\' : b, attr));
            i++;
            continue;
        }
        TextChar t = text_char(s + i, n - i);
        size_t from = out.size();
        cluster_cells(s + i, t.bytes, attr, flags, out);
        // Keep the cells to the columns the text is measured in.
        while (int(out.size() - from) < t.cols)
            out.push_back(make_cell(' ', attr));
        i += t.bytes;
    }
    // Returns the count of cells appended, not the total size of out.
    return int(out.size() - before);
}

void program_cells(const char* s, uint8_t attr, std::vector<Cell>& out) {
    // Bytes go straight into cells, with no UTF-8 decoding and no '/' change.
    for (; *s; s++)
        out.push_back(make_cell(uint8_t(*s), attr));
}

void set_last_cell(std::vector<Cell>& cells, Cell c) {
    if (cells.empty()) return;
    // Replacing a wide tail would leave half a character, so its head is blanked, keeping its
    // attribute.
    if (cell_is_tail(cells.back()) && cells.size() >= 2)
        cells[cells.size() - 2] = make_cell(' ', cell_attr(cells[cells.size() - 2]));
    cells.back() = c;
}

// Always appends exactly width cells. Text that fits is padded with spaces. Longer text is cut
// without a marker when TEXT_CUT_PLAIN is set. Otherwise it is cut to width - 1 columns followed
// by MARKER_CUT.
void field_cells(const char* s, size_t n, int width, uint8_t attr, unsigned flags,
                 std::vector<Cell>& out) {
    if (width <= 0) return;
    int used = 0;
    size_t fit = text_fit(s, n, width, &used);
    if (fit < n && (flags & TEXT_CUT_PLAIN)) {
        text_to_cells(s, fit, attr, flags, out);
        out.insert(out.end(), size_t(width - used), make_cell(' ', attr));
        return;
    }
    if (fit < n) { // cut: whole characters within width - 1, then ►
        // For example, with width 8 and 12 ASCII columns, 7 characters are kept and the marker
        // takes column 8.
        fit = text_fit(s, n, width - 1, &used);
        text_to_cells(s, fit, attr, flags, out);
        out.insert(out.end(), size_t(width - 1 - used), make_cell(' ', attr));
        out.push_back(make_cell(MARKER_CUT, attr));
        return;
    }
    text_to_cells(s, fit, attr, flags, out);
    out.insert(out.end(), size_t(width - used), make_cell(' ', attr));
}

void put_string(int x, int y, const char* text, unsigned flags) {
    std::vector<Cell> cells;
    text_to_cells(text, strlen(text), screenState.attribute, flags, cells);
    int len = int(cells.size());
    int width = screenState.windowRight - screenState.windowLeft + 1;
    // Same placement as put_text, but the text always goes through text_to_cells with the caller's
    // flags.
    if (x == CENTRED || x == 255) x = width / 2 - (len + 1) / 2 + 1;
    int row = screenState.windowTop + y - 1;
    int col = screenState.windowLeft + x - 1;
    put_cells_clipped(row, col, cells);
    term_set_cursor(row, col + len);
}

void write_string(const char* text, unsigned flags) {
    std::vector<Cell> cells;
    text_to_cells(text, strlen(text), screenState.attribute, flags, cells);
    write_cells_clipped(cells);
}

void put_field(int x, int y, const char* text, int width, unsigned flags) {
    // Moves only the hardware cursor; the remembered cursor of move_cursor is not changed.
    term_set_cursor(screenState.windowTop + y - 1, screenState.windowLeft + x - 1);
    write_field(text, width, flags);
}

void write_field(const char* text, int width, unsigned flags) {
    std::vector<Cell> cells;
    field_cells(text, strlen(text), width, screenState.attribute, flags, cells);
    write_cells_clipped(cells);
}

void write_cells_clipped(const std::vector<Cell>& cells) {
    int row, col;
    term_get_cursor(row, col);
    put_cells_clipped(row, col, cells);
    // The cursor advances by all cells, even those clipped away.
    term_set_cursor(row, col + int(cells.size()));
}
