// Measuring and cutting text in display columns. In UTF-8 mode a character is
// a grapheme cluster (a letter with its combining marks, an emoji sequence)
// taking 0-2 columns per code point; a byte that is not UTF-8 and a control
// character each take one column (they show as a replacement sign). In the
// 8-bit modes every byte is one character of one column.
#pragma once
#include <cstddef>
#include <string>

struct TextChar {
    size_t bytes = 0; // length of the character in bytes (0 only at the end)
    int cols = 0;     // display columns (at least 1 for a character)
};

// The character at the start of s[0..n).
TextChar text_char(const char* s, size_t n);
// Display columns of a text.
int text_columns(const char* s, size_t n);
int text_columns(const char* s);
int text_columns(const std::string& s);
// Bytes of the longest leading part of whole characters within cols columns;
// *used receives its columns.
size_t text_fit(const char* s, size_t n, int cols, int* used = nullptr);
// Start of the longest tail of whole characters within cols columns.
size_t text_tail(const char* s, size_t n, int cols);
// Start of the character that ends at pos, and the end of the one that starts there.
size_t text_prev(const char* s, size_t n, size_t pos);
size_t text_next(const char* s, size_t n, size_t pos);
// Columns from the start of the text to byte pos.
int text_columns_to(const char* s, size_t n, size_t pos);
// Cuts a text to at most cols columns; when cut, its last column becomes the
// marker ► (character 16 in the 8-bit modes).
void cut_with_marker(std::string& text, int cols);
// The marker shown at a cut (►) as text of the session.
const char* cut_marker();
