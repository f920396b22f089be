// The editor's screen: status line on row 1, text rows 2..H-1, key bar on row H.
#pragma once
#include <cstdint>
#include <string>

// displayName: fileName shortened for a screen width columns wide.
void build_display_name(const char* fileName, int width, char* out);
// The status line's text for the current state.
std::string status_text();
// Draws the status line in the Menu colour.
void draw_status_line();
// Draws the editor's key bar on the bottom row.
void draw_editor_key_bar();
// Makes the text area the output window, in the File Viewer colour.
void select_text_area();
// Draws one text row (0-based) from the line it shows, with the block's highlight.
void draw_text_row(int32_t row);
// Draws every text row from topLine.
void draw_text_area();
// Draws the rows of lines a to b (either order) that are on screen.
void draw_line_range(int32_t a, int32_t b);
