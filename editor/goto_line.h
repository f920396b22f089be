// Ctrl-G in the editor: the cursor goes to the start of a line given by number.
#pragma once
#include <cstdint>

// Parses a line number (1-based, blanks around it allowed); false when the text is no number.
bool parse_line_number(const char* text, int64_t& number);
// Puts the cursor at the start of line number (1-based, clamped to the text).
void go_to_line(int64_t number);
// Asks for the line number and goes there.
void go_to_line_command();
