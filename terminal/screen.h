// Screen output: an output window, a current attribute and a remembered
// cursor over the host cell grid. Positions are window-relative and 1-based.
#pragma once
#include "platform/term.h"
#include <cstdint>
#include <vector>

struct ScreenState {
    int16_t windowLeft = 0;    // 0-based screen column
    int16_t windowTop = 0;     // 0-based screen row
    int16_t windowRight = 79;  // inclusive
    int16_t windowBottom = 24; // inclusive
    uint8_t attribute = 0x07;
    int16_t screenRows = 25;
    int16_t screenColumns = 80;
    int16_t cursorColumn = 1; // remembered, window-relative, 1-based
    int16_t cursorRow = 1;
    int16_t cursorSize = 10; // percent of the cell; 0 hidden
};

extern ScreenState screenState;
extern int16_t rows;     // rows of the current mode
extern int16_t columns;  // columns of the current mode
extern int32_t listRows; // rows given to each file panel's listing

constexpr int CENTRED = -1; // put_text column that centres the text

// Output window in 1-based inclusive screen coordinates; draws nothing.
void set_output_window(int left, int top, int right, int bottom);
// Current attribute for writes, blanks and scrolls.
void set_attribute(uint8_t attribute);
// Text at (x, y) of the window; x == CENTRED centres it; cursor ends after it.
void put_text(int x, int y, const char* text);
// Text at the hardware cursor, which moves after it.
void write_text(const char* text);
// Cells at an absolute 0-based position, clipped at the output window's right
// edge without leaving the left half of a double-width character.
void put_cells_clipped(int row, int col, const std::vector<Cell>& cells);
// Cells (ended by a zero cell) at the hardware cursor; cursor not moved.
void write_cells(const Cell* cells);
// Cells of a counted run at the hardware cursor; cursor not moved.
void write_cells_n(const Cell* cells, int n);
// Same cell n times from an absolute 0-based position.
void fill_cells(int row, int column, Cell cell, int n);
// Attribute of n cells from an absolute 0-based position, characters kept.
void fill_attribute(int row, int column, uint8_t attribute, int n);
// Hardware cursor to (x, y), remembered.
void move_cursor(int x, int y);
// Blanks from the hardware cursor to the window's right edge.
void clear_to_line_end();
// The whole window blank.
void clear_window();
// Rows from the remembered row down move one down; remembered row blank.
void insert_line();
// Rows from the remembered row down move up n; bottom n rows blank.
void scroll_up_lines(int n);
// Hardware cursor, absolute 0-based.
void get_cursor(int& column, int& row);
// 0 hides the cursor, 10 is the normal size.
void set_cursor_size(int percent);
void save_screen_state(ScreenState& out);
void restore_screen_state(const ScreenState& state);
// The function-key bar from ten labels at window position (x, y).
void draw_key_bar(int x, int y, const char* const labels[10]);
// Reads the mode into rows/columns/listRows.
void query_video_mode();
// Asks for a mode with the wanted rows (80 or 132 columns by "use132").
void set_video_mode(int wantedRows);
// List rows for a screen height and the "fullscreen" setting.
int compute_list_rows(int screenRows, bool fullscreen);
// Cells of a rectangle row (absolute 0-based) into buf.
void read_cells(int row, int column, Cell* buf, int n);
// Cells written back at an absolute 0-based position.
void write_cells_at(int row, int column, const Cell* cells, int n);
