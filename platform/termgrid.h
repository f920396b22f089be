// The cell grid standing for the video buffer: what we want shown (front),
// what the terminal shows (back) and a damage range per row. Drawing only
// changes the front; the renderer sends the difference.
#pragma once
#include "platform/term.h"

#include <vector>

struct TermGrid {
    int rows = 0;
    int cols = 0;
    std::vector<Cell> front;   // wanted, rows * cols
    std::vector<Cell> back;    // shown by the terminal when backValid
    std::vector<int> damageLo; // per row: first column changed since the last frame
    std::vector<int> damageHi; // per row: one past the last changed one (lo >= hi: none)
    bool backValid = false;    // false: the terminal's cells are unknown, send all
    int cursorRow = 0;
    int cursorCol = 0;
    int cursorSize = 10; // per cent of the cell, 0 hidden
};

constexpr Cell BLANK_CELL = 0x0720; // space, light grey on black

// New size; keeps what fits of the front, the next frame redraws everything.
void grid_resize(TermGrid& g, int rows, int cols);
// Forget what the terminal shows: the next frame redraws everything.
void grid_invalidate(TermGrid& g);
// Writes n cells from (row, col), clipped to the grid.
void grid_write(TermGrid& g, int row, int col, const Cell* cells, int n);
// Writes one cell n times from (row, col), clipped.
void grid_fill(TermGrid& g, int row, int col, Cell cell, int n);
// Sets the attribute of n cells from (row, col), characters kept, clipped.
void grid_fill_attr(TermGrid& g, int row, int col, uint8_t attr, int n);
// Reads n cells from (row, col); cells outside the grid read as BLANK_CELL.
void grid_read(const TermGrid& g, int row, int col, Cell* out, int n);
// Moves the rectangle's rows up by n (down when n < 0), filling freed rows with fill;
// |n| >= the height clears the rectangle. Inclusive 0-based bounds, clipped.
void grid_scroll(TermGrid& g, int top, int left, int bottom, int right, int n, Cell fill);
