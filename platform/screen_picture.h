// A picture of the lines a program writes on a terminal: a small emulator
// that follows text, line ends, cursor movement, erasing, scrolling, colours
// and the alternate screen, so that the output of a command run in the same
// terminal can stand beneath the panels afterwards. Cells are those of the
// cell grid (code page character and PC attribute).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/term.h"

// The emulator's reading state between two pieces of output.
struct PictureParser {
    int state = 0;            // ground, escape, CSI, string, charset
    std::string params;       // CSI parameter bytes
    uint32_t codepoint = 0;   // UTF-8 character being put together
    int pending = 0;          // UTF-8 continuation bytes still expected
    bool escInString = false; // ESC seen inside an OSC/DCS string
};

// The screen a program writes on.
struct ScreenPicture {
    int rows = 0, cols = 0;
    std::vector<Cell> cells;      // row-major
    int row = 0, col = 0;         // cursor, 0-based
    bool wrapPending = false;     // the last column was written
    uint8_t baseAttribute = 0x07; // colours of SGR 0 and of blanks
    uint8_t fg = 7, bg = 0;
    bool bold = false, reverse = false;
    int savedRow = 0, savedCol = 0;
    bool alternate = false;      // the program switched to the alternate screen
    std::vector<Cell> mainCells; // the normal screen kept meanwhile
    int mainRow = 0, mainCol = 0;
    int codepage = 437;
    PictureParser parser;
};

// A blank picture of rows x cols in the attribute.
void picture_reset(ScreenPicture& p, int rows, int cols, uint8_t attribute, int codepage);
// Takes bytes a program wrote.
void picture_feed(ScreenPicture& p, const char* bytes, size_t n);
// The cell at a position (blank outside).
Cell picture_cell(const ScreenPicture& p, int row, int col);
// A row's characters as code page bytes.
std::string picture_row_text(const ScreenPicture& p, int row);
