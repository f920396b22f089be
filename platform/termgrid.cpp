// Cell grid writes with clipping and per-row damage ranges.
#include "platform/termgrid.h"

#include <algorithm>

namespace {

// Widens the row's damaged column range, half-open [lo, hi); grid_resize sets lo = cols and hi =
// 0, which means nothing is damaged.
void mark(TermGrid& g, int row, int lo, int hi) {
    g.damageLo[row] = std::min(g.damageLo[row], lo);
    g.damageHi[row] = std::max(g.damageHi[row], hi);
}

// Clips a run to the grid; false when nothing of it is inside. skip is the
// number of leading items that fall left of column 0.
bool clip(const TermGrid& g, int row, int& col, int& n, int& skip) {
    // Example on 80 columns: col = -3 and n = 10 give skip = 3, n = 7, col = 0; col = 78 and n = 5
    // give n = 2.
    skip = 0;
    if (row < 0 || row >= g.rows || n <= 0) return false;
    if (col < 0) {
        skip = -col;
        n -= skip;
        col = 0;
    }
    if (col >= g.cols) return false;
    n = std::min(n, g.cols - col);
    return n > 0;
}

void set_cell(TermGrid& g, int row, int col, Cell c) {
    Cell& f = g.front[size_t(row) * g.cols + col];
    // Only cells that change are marked, so writing the same content adds no damage.
    if (f == c) return;
    f = c;
    mark(g, row, col, col + 1);
}

} // namespace

void grid_resize(TermGrid& g, int rows, int cols) {
    // The grid is at least 1 by 1; the overlapping top-left part is kept, and the new back buffer
    // is blank and invalid, so the next render sends every cell.
    rows = std::max(rows, 1);
    cols = std::max(cols, 1);
    std::vector<Cell> front(size_t(rows) * cols, BLANK_CELL);
    for (int r = 0; r < std::min(rows, g.rows); r++)
        for (int c = 0; c < std::min(cols, g.cols); c++)
            front[size_t(r) * cols + c] = g.front[size_t(r) * g.cols + c];
    g.rows = rows;
    g.cols = cols;
    g.front = std::move(front);
    g.back.assign(g.front.size(), BLANK_CELL);
    g.damageLo.assign(rows, cols);
    g.damageHi.assign(rows, 0);
    g.backValid = false;
}

void grid_invalidate(TermGrid& g) {
    g.backValid = false;
}

void grid_write(TermGrid& g, int row, int col, const Cell* cells, int n) {
    int skip;
    if (!clip(g, row, col, n, skip)) return;
    for (int i = 0; i < n; i++)
        set_cell(g, row, col + i, cells[skip + i]);
}

void grid_fill(TermGrid& g, int row, int col, Cell cell, int n) {
    int skip;
    if (!clip(g, row, col, n, skip)) return;
    for (int i = 0; i < n; i++)
        set_cell(g, row, col + i, cell);
}

void grid_fill_attr(TermGrid& g, int row, int col, uint8_t attr, int n) {
    int skip;
    if (!clip(g, row, col, n, skip)) return;
    for (int i = 0; i < n; i++) {
        // Keeps the character and its Unicode bits and changes only the attribute byte.
        Cell old = g.front[size_t(row) * g.cols + col + i];
        set_cell(g, row, col + i, cell_with_attr(old, attr));
    }
}

void grid_read(const TermGrid& g, int row, int col, Cell* out, int n) {
    for (int i = 0; i < n; i++) {
        int c = col + i;
        bool inside = row >= 0 && row < g.rows && c >= 0 && c < g.cols;
        // Cells outside the grid read as BLANK_CELL.
        out[i] = inside ? g.front[size_t(row) * g.cols + c] : BLANK_CELL;
    }
}

void grid_scroll(TermGrid& g, int top, int left, int bottom, int right, int n, Cell fill) {
    // The rectangle is clipped to the grid first; an empty rectangle or n of 0 does nothing.
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, g.rows - 1);
    right = std::min(right, g.cols - 1);
    if (top > bottom || left > right || n == 0) return;
    int height = bottom - top + 1;
    int width = right - left + 1;
    std::vector<Cell> line(width);
    if (n > 0) {
        // Going top down, each source row is read before it is overwritten. Example: top 0, bottom
        // 4, n 2: rows 0 to 2 take rows 2 to 4, rows 3 and 4 are filled; n of the height or more
        // fills every row.
        for (int r = top; r <= bottom; r++) {
            if (r + n <= bottom) {
                grid_read(g, r + n, left, line.data(), width);
                grid_write(g, r, left, line.data(), width);
            } else {
                grid_fill(g, r, left, fill, width);
            }
        }
    } else {
        // Downward moves go bottom up for the same reason, with the distance capped at the height.
        int m = std::min(-n, height);
        for (int r = bottom; r >= top; r--) {
            if (r - m >= top) {
                grid_read(g, r - m, left, line.data(), width);
                grid_write(g, r, left, line.data(), width);
            } else {
                grid_fill(g, r, left, fill, width);
            }
        }
    }
}
