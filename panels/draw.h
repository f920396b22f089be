// Putting a panel on the screen: frame, title, entries, status line, cursor bar.
#pragma once
#include <cstdint>

#include "panels/panel.h"

// The wide layout (132 columns) needs an inner width of 64; narrower panels
// use the narrow layout, clipped where they are narrower still.
bool panel_wide_layout();
// Column pitch of the brief style.
int brief_pitch();
// Columns a panel's list has beyond the 80- or 132-column layout it stretches
// (0 at exactly 80 and 132 columns and below).
int layout_extra(int innerWidth);
// Top frame line with the path as title in the given colour.
void draw_frame_title(Panel& p, uint8_t titleColour, bool roomForClock);
// The whole interior, separator and bottom lines; recomputes pageSize.
void draw_panel(Panel& p);
// One entry at the current output position; colour 0 chooses automatically.
void draw_entry(const FileEntry& e, int style, uint8_t colour, bool wideLayout, int innerWidth);
// Output position on the current entry's cell.
void position_at_cursor(Panel& p);
// Current entry with or without the cursor bar, then the status line.
void highlight_cursor(Panel* panels, int i, bool on);
// Status line of a showing files panel.
void draw_status_line(Panel& p);
// Text of the time column (6 characters).
void format_entry_time(uint16_t time, int timemode, char out[8]);
// Text of the date column in the country's order.
void format_entry_date(uint16_t date, char out[16]);
// Text of the size column (8 or 10 characters).
void format_entry_size(const FileEntry& e, bool wideLayout, char out[24]);
// Full path of the current tree entry (tree style), else empty.
extern void (*tree_entry_path_hook)(Panel& p, int index, char* out, int size);
