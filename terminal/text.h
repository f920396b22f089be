// Showing names and text: the one set of functions that turns text into
// screen cells by display columns. In UTF-8 mode text is UTF-8: a character
// takes one or two cells, combining marks join the cell before them, and a
// byte that is not UTF-8 or a control character shows as the replacement
// sign U+FFFD. In the 8-bit modes every byte is a cell, as put_text draws it.
// The text itself is never changed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/term.h"

enum TextFlags : unsigned {
    TEXT_PLAIN = 0,
    TEXT_NAME = 1,      // a file name: its '/' bytes (a host backslash) show as '\'
    TEXT_CUT_PLAIN = 2, // a field cut without the ► marker
    TEXT_MARKERS = 4,   // bytes 1-31 and 127 are the program's markers (code page glyphs)
};

// True when put_text's text is UTF-8 of the session rather than code page
// bytes: in UTF-8 mode, text with characters beyond ASCII that is valid UTF-8
// throughout (the program's own frame and marker bytes never are).
bool text_is_utf8(const char* s, size_t n);
// Cuts or pads a text for put_text to exactly cols columns (whole characters,
// blanks after; in the 8-bit modes bytes, as std::string::resize).
void pad_to_columns(std::string& text, int cols);
// Columns put_text takes for a text (its bytes, or its characters' columns when UTF-8).
int put_text_columns(const char* s);

// Appends the cells of the program's own text: code page bytes (frames and
// markers), drawn as put_text draws them in every mode.
void program_cells(const char* s, uint8_t attr, std::vector<Cell>& out);

// A file name as text to show inside a message (never to use as a name):
// '/' bytes as '\', and in UTF-8 mode every byte that is not UTF-8 and every
// control character as U+FFFD, so that the message shows as the panels do.
std::string shown_name(const char* name);

// Appends the cells of a text; returns the columns added.
int text_to_cells(const char* s, size_t n, uint8_t attr, unsigned flags, std::vector<Cell>& out);
// Appends a field of exactly width columns: the text padded with blanks, or,
// when it is wider, as much as fits before a ► in the last column.
void field_cells(const char* s, size_t n, int width, uint8_t attr, unsigned flags,
                 std::vector<Cell>& out);
// Puts a cell in the last column of a field (the ░ of a hidden entry),
// blanking the other half of a double-width character it lands on.
void set_last_cell(std::vector<Cell>& cells, Cell c);

// Text at (x, y) of the output window in the current attribute, x == CENTRED
// centres it by columns; clipped at the window's right edge (never half a
// character); the cursor ends after it, as put_text.
void put_string(int x, int y, const char* text, unsigned flags = TEXT_PLAIN);
// The same at the hardware cursor, which moves after it.
void write_string(const char* text, unsigned flags = TEXT_PLAIN);
// A field of width columns (field_cells) at (x, y) / at the hardware cursor.
void put_field(int x, int y, const char* text, int width, unsigned flags = TEXT_PLAIN);
void write_field(const char* text, int width, unsigned flags = TEXT_PLAIN);
// Cells at the hardware cursor, clipped at the window's right edge without
// cutting a character; the cursor moves after them.
void write_cells_clipped(const std::vector<Cell>& cells);
