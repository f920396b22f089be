// The editor's text: a table of line strings in a reserved address range,
// the working copy of the cursor's line, the column arithmetic with TABs and
// the editing operations the commands use. Operations inside one line only
// touch the working line; the table is brought up to date when the cursor
// leaves it (store_work_line).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "editor/editor.h"

// Reserves the line table, allocates the working line and makes the text one
// empty line with the view at its start; false (nothing held) when memory is short.
bool reserve_text();
// Releases every line, the working line and the table range.
void release_text();
// Commits LINE_TABLE_STEP more table entries; false at the maximum or when refused.
bool grow_line_table();
// Makes the table hold n more lines; false (reported) when it cannot.
bool reserve_lines(int32_t n);
// Appends a pool string to the end of the table (the table takes it); false when full.
bool append_line(char* line);
// The text of line i as it stands now (the working line for its own index).
const char* line_text(int32_t i);
// Frees every line and empties the table (the range stays reserved).
void clear_lines();
// Replaces lines [at, at + count) of the table by copies of lines; the old
// texts go to taken when it is given. The working line must be stored first.
// False (reported, nothing changed) when memory is short.
bool replace_lines(int32_t at, int32_t count, const std::vector<std::string>& lines,
                   std::vector<std::string>* taken);
// Puts the cursor on (line, pos), both clamped, scrolling the view when the
// line is off screen, and loads the line into the working line (whose
// contents are dropped: store it first). The whole text area is redrawn.
void place_cursor(int32_t line, int32_t pos);

// A line's characters: a byte each in the 8-bit modes; in UTF-8 mode a
// grapheme cluster (or one byte that is not UTF-8) of one or two columns.
// Positions are byte indexes at the start of a character.

// Absolute column just after the first n bytes of s (TAB to the next multiple of 8).
int32_t text_width(const char* s, int32_t n);
// Index of the character at column left + col; a TAB or a wide character
// spanning that column gives its own index and moves col back to its start.
// A short line gives its length.
int32_t column_to_index(const char* s, int32_t& col, int32_t left);
// End of the character at pos (pos itself at the end of the line).
int32_t char_end(const char* s, int32_t pos);
// Start of the character that ends at pos (0 at the start).
int32_t char_start(const char* s, int32_t pos);
// Start of the character holding byte pos (pos when a character starts there).
int32_t char_boundary(const char* s, int32_t pos);
// True for "_", digits, letters and the bytes 128 to 254.
bool is_word_char(int c);
// True when byte i of s belongs to a word: is_word_char in the 8-bit modes;
// in UTF-8 mode its character is a letter, a mark, a digit or a connector
// (a byte that is not UTF-8 as is_word_char has it).
bool word_char_at(const char* s, int32_t i);

// Writes the working line back into the table; false (reported) when memory is short.
bool store_work_line();
// Stores the working line, then loads the cursor's line and finds cursorPos
// from viewCol. When storing fails the cursor stays on the unsaved line.
bool load_work_line();

// Types c at the cursor (insert, or overwrite inside the line); a marked
// block is replaced. False when the line is full.
bool type_char(int c);
// Types the bytes of one character (UTF-8 mode) the same way; overwriting
// replaces the whole character at the cursor.
bool type_bytes(const char* bytes, int32_t n);
// Del: removes the character at the cursor, or joins the next line at the end.
void delete_char();
// Joins the next line to the working line; false when there is none or it does not fit.
bool join_next_line();
// Enter: cuts the line at the cursor into a new line below (with the
// auto-indent's spaces). Returns the indent, or -1 when refused.
int32_t split_line();
// The indent a new line gets under auto-indent (Enter at the cursor).
int32_t find_indent();
// Ctrl-Del without a block: the word right of the cursor, or joins at the end.
void delete_word_right();
// Ctrl-Backspace with cursorPos above 0: the word left of the cursor.
void delete_word_left();
// Deletes the marked block; the cursor goes to its start.
void delete_block();
// Unmarks the block (the text area is redrawn when one was marked).
void unmark_block();

// Reports a line that would outgrow the working line.
void report_line_too_long();
// Reports that the memory pool is exhausted.
void report_no_memory();
