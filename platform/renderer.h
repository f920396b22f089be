// The renderer: a pure function from the cell grid (and what the terminal
// is known to show) to the bytes that bring the terminal up to date. It is
// the only code that writes cell contents, SGR and cursor sequences.
#pragma once
#include "platform/termgrid.h"

#include <string>

// What the terminal is known to show besides its cells.
struct RenderState {
    int row = -1;           // cursor row; -1 unknown
    int col = -1;           // cursor column; -1 unknown
    int attr = -1;          // PC attribute of the SGR in effect; -1 unknown
    int cursorShape = -1;   // cursor style last sent (DECSCUSR); -1 unknown
    int cursorVisible = -1; // 0 hidden, 1 shown, -1 unknown
};

// Appends the bytes that make the terminal show the grid's front and cursor:
// only cells that differ from the back, the cheapest cursor moves, SGR only
// where the attribute changes. Afterwards back equals front and damage is cleared.
void render_frame(TermGrid& g, RenderState& st, int codepage, std::string& out);
// Appends the SGR that turns attribute oldAttr (-1 unknown) into newAttr; nothing when equal.
void render_sgr(std::string& out, int oldAttr, int newAttr);
// Appends the shortest sequence that moves the cursor from st's position to (row, col).
void render_move(std::string& out, RenderState& st, int row, int col);
// Cursor style for a cursor size in per cent: 3 blinking underline, 1 blinking block, 0 hidden.
int render_cursor_shape(int percent);
