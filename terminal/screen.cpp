// Screen output over the host cell grid.
#include "terminal/screen.h"
#include "terminal/text.h"

#include <cstring>
#include <vector>

// Startup defaults for 25 rows by 80 columns; listRows 19 equals compute_list_rows(25, true).
ScreenState screenState;
int16_t rows = 25;
int16_t columns = 80;
int32_t listRows = 19;

namespace {

// Bounds are inclusive, hence the +1. For example, 0..79 gives 80.
int window_width() {
    return screenState.windowRight - screenState.windowLeft + 1;
}

} // namespace

// Only the right edge is clipped. For example, with windowRight 79, col 77 and 5 cells, room is 3
// and three cells are written; room below 0 writes nothing.
void put_cells_clipped(int row, int col, const std::vector<Cell>& all) {
    int len = int(all.size());
    int room = screenState.windowRight - col + 1;
    if (len > room) len = room < 0 ? 0 : room;
    if (len <= 0) return;
    std::vector<Cell> cells(all.begin(), all.begin() + len);
    // Never the left half of a double-width character at the edge.
    if (len < int(all.size()) && cell_is_tail(all[size_t(len)]))
        cells.back() = make_cell(' ', cell_attr(cells.back()));
    term_write_cells(row, col, cells.data(), len);
}

namespace {

// The cells of put_text's text: code page bytes, or UTF-8 text in UTF-8 mode.
std::vector<Cell> text_run(const char* text) {
    size_t n = strlen(text);
    std::vector<Cell> cells;
    // UTF-8 decoding is used only when text_is_utf8 accepts the text. Any other text is one cell
    // per byte.
    if (text_is_utf8(text, n)) {
        text_to_cells(text, n, screenState.attribute, TEXT_MARKERS, cells);
        return cells;
    }
    cells.resize(n);
    for (size_t i = 0; i < n; i++)
        cells[i] = make_cell(uint8_t(text[i]), screenState.attribute);
    return cells;
}

} // namespace

// Converts 1-based inclusive input to 0-based. For example, (1, 1, 80, 25) becomes 0, 0, 79, 24.
void set_output_window(int left, int top, int right, int bottom) {
    screenState.windowLeft = int16_t(left - 1);
    screenState.windowTop = int16_t(top - 1);
    screenState.windowRight = int16_t(right - 1);
    screenState.windowBottom = int16_t(bottom - 1);
}

void set_attribute(uint8_t attribute) {
    screenState.attribute = attribute;
}

void put_text(int x, int y, const char* text) {
    std::vector<Cell> cells = text_run(text);
    int len = int(cells.size());
    // 255 also centres. With a window 80 wide and 10 cells, x = 40 - 5 + 1 = 36.
    if (x == CENTRED || x == 255) x = window_width() / 2 - (len + 1) / 2 + 1;
    int row = screenState.windowTop + y - 1;
    int col = screenState.windowLeft + x - 1;
    put_cells_clipped(row, col, cells);
    // The cursor goes after the full text even when clipping wrote fewer cells.
    term_set_cursor(row, col + len);
}

void write_text(const char* text) {
    int row, col;
    term_get_cursor(row, col);
    std::vector<Cell> cells = text_run(text);
    put_cells_clipped(row, col, cells);
    term_set_cursor(row, col + int(cells.size()));
}

void write_cells(const Cell* cells) {
    int n = 0;
    // The run ends at the first zero cell, which is not written.
    while (cells[n] != 0)
        n++;
    write_cells_n(cells, n);
}

void write_cells_n(const Cell* cells, int n) {
    int row, col;
    term_get_cursor(row, col);
    term_write_cells(row, col, cells, n);
}

void fill_cells(int row, int column, Cell cell, int n) {
    term_fill(row, column, cell, n);
}

void fill_attribute(int row, int column, uint8_t attribute, int n) {
    term_fill_attr(row, column, attribute, n);
}

void move_cursor(int x, int y) {
    screenState.cursorColumn = int16_t(x);
    screenState.cursorRow = int16_t(y);
    // The remembered position stays window-relative; only the hardware cursor gets absolute
    // coordinates.
    term_set_cursor(screenState.windowTop + y - 1, screenState.windowLeft + x - 1);
}

void clear_to_line_end() {
    int row, col;
    term_get_cursor(row, col);
    int n = screenState.windowRight - col + 1;
    // If the cursor is past the window's right edge, nothing is blanked.
    if (n > 0) term_fill(row, col, make_cell(' ', screenState.attribute), n);
}

void clear_window() {
    Cell blank = make_cell(' ', screenState.attribute);
    for (int r = screenState.windowTop; r <= screenState.windowBottom; r++)
        term_fill(r, screenState.windowLeft, blank, window_width());
}

namespace {

// Moves rows [from, to] of the window by delta rows (positive down).
void copy_row(int src, int dst) {
    // Copies one window-wide row from src to dst by reading it from the terminal and writing it
    // back.
    int w = window_width();
    std::vector<Cell> buf(w);
    term_read_cells(src, screenState.windowLeft, buf.data(), w);
    term_write_cells(dst, screenState.windowLeft, buf.data(), w);
}

} // namespace

// Uses the remembered cursor row, not the hardware cursor. Rows are copied from the bottom up so
// each one is read before being overwritten. The bottom row's old content is lost.
void insert_line() {
    int first = screenState.windowTop + screenState.cursorRow - 1;
    int last = screenState.windowBottom;
    if (first > last) return;
    for (int r = last; r > first; r--)
        copy_row(r - 1, r);
    term_fill(first, screenState.windowLeft, make_cell(' ', screenState.attribute), window_width());
}

void scroll_up_lines(int n) {
    int first = screenState.windowTop + screenState.cursorRow - 1;
    int last = screenState.windowBottom;
    if (first > last || n <= 0) return;
    // Rows are copied top-down for the same reason as in insert_line.
    for (int r = first; r + n <= last; r++)
        copy_row(r + n, r);
    // Clamped so a large n blanks only rows from first down. For example, first 5, last 10, n 3:
    // rows 5..7 take 8..10 and rows 8..10 are blanked. With n 10, nothing is copied and rows 5..10
    // are blanked.
    int blankFrom = last - n + 1 < first ? first : last - n + 1;
    for (int r = blankFrom; r <= last; r++)
        term_fill(r, screenState.windowLeft, make_cell(' ', screenState.attribute), window_width());
}

void get_cursor(int& column, int& row) {
    // The argument order differs: column first here, row first in term_get_cursor.
    term_get_cursor(row, column);
}

void set_cursor_size(int percent) {
    screenState.cursorSize = int16_t(percent);
    term_set_cursor_size(percent);
}

void save_screen_state(ScreenState& out) {
    out = screenState;
}

void restore_screen_state(const ScreenState& state) {
    screenState = state;
    // Copying the struct does not move the hardware cursor or change its size, so both are applied
    // again.
    move_cursor(state.cursorColumn, state.cursorRow);
    set_cursor_size(state.cursorSize);
}

void read_cells(int row, int column, Cell* buf, int n) {
    term_read_cells(row, column, buf, n);
}

void write_cells_at(int row, int column, const Cell* cells, int n) {
    term_write_cells(row, column, cells, n);
}

int compute_list_rows(int screenRows, bool fullscreen) {
    // For example, 25 rows gives 19 in fullscreen, or 25 - 14 = 11 otherwise.
    return fullscreen ? screenRows - 6 : screenRows - (screenRows / 2 + 2);
}
