// Drawing the editor's status line, text rows and key bar.
#include "editor/display.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "config/settings.h"
#include "core/base/text_width.h"
#include "core/base/utf8.h"
#include "editor/buffer.h"
#include "terminal/screen.h"
#include "terminal/text.h"

namespace {

// Absolute columns [from, to) of line l that the block highlights; false when none.
bool highlight_span(int32_t l, const char* s, int64_t& from, int64_t& to) {
    const EditBlock& b = editor.block;
    // Lines outside the block, or any line when nothing is marked, get no highlight.
    if (!b.marked || l < b.startLine || l > b.endLine) return false;
    from = l == b.startLine ? text_width(s, b.startPos) : 0;
    // Middle lines and the last line's start use open limits (0 and INT64_MAX) that the caller
    // clamps to the visible columns.
    to = l == b.endLine ? text_width(s, b.endPos) : INT64_MAX;
    return true;
}

} // namespace

void build_display_name(const char* fileName, int width, char* out) {
    // n is the number of bytes the name may take: 34 at width 80, never under 7 and never beyond
    // the buffer less its terminator.
    int n = width / 2 - 6;
    if (n < 7) n = 7;
    if (n > DISPLAY_NAME_SIZE - 1) n = DISPLAY_NAME_SIZE - 1;
    int len = int(strlen(fileName));
    if (len <= n) {
        memcpy(out, fileName, size_t(len) + 1);
    } else if (fileName[1] == ':') {
        memcpy(out, fileName, 3);
        memcpy(out + 3, "...", 3);
        memcpy(out + 6, fileName + len - (n - 6), size_t(n - 6) + 1);
    } else if (fileName[0] == '/' || fileName[0] == '~') {
        // A host path keeps its tail.
        memcpy(out, "...", 3);
        // "..." plus the last n - 3 bytes, so the result is again n bytes long.
        memcpy(out + 3, fileName + len - (n - 3), size_t(n - 3) + 1);
    } else {
        // Other names keep their first n - 1 bytes, end with the byte 0x10 and are cut at n.
        memcpy(out, fileName, size_t(n));
        out[n - 1] = 0x10;
        out[n] = 0;
    }
}

std::string status_text() {
    const EditorState& e = editor;
    // 35 columns for the name at 80 columns, 61 at 132, in proportion between.
    int field = columns / 2 - 5;
    if (field < 1) field = 1;
    char code[16];
    int32_t len = int32_t(strlen(e.workLine));
    uint32_t cp = UTF8_INVALID;
    // In UTF-8 mode the status shows the code point of the character at the cursor; a byte that
    // does not decode, or any byte in the 8-bit modes, shows its byte value, and the line's end
    // shows EOL.
    if (e.cursorPos < len && utf8_mode())
        utf8_step(e.workLine + e.cursorPos, size_t(len - e.cursorPos), cp);
    if (cp != UTF8_INVALID) // the character's code point
        snprintf(code, sizeof code, "%u", unsigned(cp));
    else if (e.cursorPos < len)
        snprintf(code, sizeof code, "%u", unsigned(uint8_t(e.workLine[e.cursorPos])));
    else
        snprintf(code, sizeof code, "EOL");
    char text[512];
    snprintf(text, sizeof text, "Edit: %-*s %c%c%c Line %-6d Col %-4d %s", field, e.displayName,
             autoIndent ? 'I' : ' ', e.modified ? '*' : ' ', e.quotePending ? '"' : ' ',
             cursor_line() + 1, e.leftColumn + e.viewCol + 1, code);
    return text;
}

void draw_status_line() {
    set_output_window(1, 1, columns, rows);
    set_attribute(settings.colours[COLOUR_MENU]);
    put_text(1, 1, status_text().c_str());
    clear_to_line_end();
}

void draw_editor_key_bar() {
    static const char* const labels[10] = {"1Help",  "2Save",   "3SaveAs", "4Cut",    "5Copy",
                                           "6Paste", "7Search", "8PageUp", "9PageDn", "10Quit"};
    set_output_window(1, 1, columns, rows);
    draw_key_bar(1, rows, labels);
}

void select_text_area() {
    // The text area runs from row 2 to rows - 1; the bottom is never set above row 2, even on a
    // very small screen.
    set_output_window(1, 2, columns, rows - 1 > 2 ? rows - 1 : 2);
    set_attribute(settings.colours[COLOUR_FILE_VIEWER]);
}

// A UTF-8 line's characters into the row's cells from absolute column left
// on: TABs as blanks, a character that does not fit whole as blanks.
static void put_utf8_line(const char* s, int64_t left, uint8_t attr, std::vector<Cell>& cells) {
    // right is one past the last visible absolute column.
    int64_t right = left + int64_t(cells.size());
    size_t len = strlen(s);
    int64_t col = 0;
    std::vector<Cell> glyph;
    for (size_t i = 0; i < len && col < right;) {
        if (s[i] == '\t') {
            // A TAB moves to the next multiple of 8: column 5 gives (5 | 7) + 1 = 8 and column 8
            // gives 16; its cells keep the blanks the row started with.
            col = (col | 7) + 1;
            i++;
            continue;
        }
        TextChar t = text_char(s + i, len - i);
        // A character is drawn only when all of its columns lie in [left, right); a wide character
        // cut by either edge leaves blanks.
        if (col >= left && col + t.cols <= right) {
            glyph.clear();
            text_to_cells(s + i, t.bytes, attr, TEXT_PLAIN, glyph);
            // At most t.cols cells are copied, so text_to_cells cannot write beyond the
            // character's own columns.
            for (size_t k = 0; k < glyph.size() && k < size_t(t.cols); k++)
                cells[size_t(col - left) + k] = glyph[k];
        }
        col += t.cols;
        i += t.bytes;
    }
}

void draw_text_row(int32_t row) {
    const EditorState& e = editor;
    int w = columns;
    uint8_t normal = settings.colours[COLOUR_FILE_VIEWER];
    uint8_t high = settings.colours[COLOUR_HIGHLIGHT];
    // The row starts as blanks in the normal colour, which is what rows past the text and columns
    // past a line's end show.
    std::vector<Cell> cells(size_t(w), make_cell(' ', normal));
    int32_t l = e.topLine + row;
    if (l < e.lineCount) {
        const char* s = line_text(l);
        int64_t left = e.leftColumn, right = left + w;
        if (utf8_mode()) {
            put_utf8_line(s, left, normal, cells);
        } else {
            int64_t col = 0;
            for (int32_t i = 0; s[i] && col < right; i++) {
                uint8_t c = uint8_t(s[i]);
                // In the 8-bit modes each byte covers col to next; a TAB, byte 7 or byte 8 is
                // drawn as blanks instead of the byte itself.
                int64_t next = c == '\t' ? (col | 7) + 1 : col + 1;
                if (c == '\t' || c == 7 || c == 8) c = ' ';
                for (; col < next; col++)
                    if (col >= left && col < right)
                        cells[size_t(col - left)] = make_cell(c, normal);
            }
        }
        int64_t from, to;
        if (highlight_span(l, s, from, to)) {
            // The highlight is clamped to the visible columns; when it lies wholly off screen,
            // from ends at or above to and no cell changes.
            if (from < left) from = left;
            if (to > right) to = right;
            for (int64_t c = from; c < to; c++)
                cells[size_t(c - left)] = cell_with_attr(cells[size_t(c - left)], high);
        }
    }
    select_text_area();
    move_cursor(1, row + 1);
    write_cells_n(cells.data(), w);
}

void draw_text_area() {
    // Every row is drawn, so rows past the last line are cleared too.
    for (int32_t r = 0; r < text_rows(); r++)
        draw_text_row(r);
}

void draw_line_range(int32_t a, int32_t b) {
    // The swap lets callers pass the two lines in either order; lines scrolled off screen are
    // skipped.
    if (a > b) std::swap(a, b);
    for (int32_t l = a; l <= b; l++) {
        int32_t r = l - editor.topLine;
        if (r >= 0 && r < text_rows()) draw_text_row(r);
    }
}
