// Cursor movement, tagging, quick search, panels on/off, swap and drives.
#pragma once
#include "panels/panel.h"
#include "terminal/input.h"

// The shared group-select pattern, initially "*".
extern char groupPattern[260];

// Moves the cursor by delta entries, scrolling as needed.
void move_panel_cursor(Panel& p, int delta);
void page_up(Panel& p);
void page_down(Panel& p);
void column_left(Panel& p);
void column_right(Panel& p);
// Cursor to the first entry named so (without case); keeps it on the page.
void place_cursor_on_name(Panel& p, const char* name);
// how: +1 tag, -1 untag, 0 toggle.
void set_tag(Panel& p, int index, int how);
// how: +1 tag all, -1 untag all, 0 invert.
void tag_all(Panel& p, int how);
// how: +1 Select, -1 Unselect, by a pattern asked for.
void group_select(Panel& p, int how);
// Tags what each panel has that the other lacks or holds older.
void compare_directories();
// Quick search with character c (0 searches again by step); true when outKey
// must be handled by the main loop.
bool quick_search(int c, Panel& p, KeyCode& outKey, InputEvent& event, int step);
// Mouse auto-scroll upwards (row 0) or downwards; tagValue 0 tags nothing.
void auto_scroll(Panel& p, int row, int tagValue);
// Ctrl-O: the panels of the array ps off, or those that were on back.
void panels_on_off(Panel* ps);
// Ctrl-U.
void swap_panels();
// Drive dialog for side s.
void choose_drive(int side);
// Moves panel side of the array ps to drive letter d (mode 0 dialog, 1
// typed); -1 when abandoned.
int set_drive(Panel* ps, int side, char driveLetter, int mode);
