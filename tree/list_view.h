// A scrolling list shown a page at a time (the tree chooser, the file finder's
// results): which entry is on the first line and which carries the cursor.
#pragma once
#include <cstdint>

// count entries, height lines; top is the first shown entry, cursor an entry index.
struct ListView {
    int64_t count = 0;
    int64_t top = 0;
    int64_t cursor = 0;
    int height = 1;
};

// Up: one entry back; on the first line the list scrolls down by one.
void list_up(ListView& v);
// Down: one entry on; on the last line the list scrolls up by one.
void list_down(ListView& v);
// PgUp: a scrolled list goes back a page (not below 0); otherwise the cursor goes to the first
// line.
void list_page_up(ListView& v);
// PgDn: the list goes on a page while its top stays inside it; otherwise the cursor goes to the
// last line.
void list_page_down(ListView& v);
// Home: the first entry.
void list_home(ListView& v);
// End: the last entry, on the bottom line.
void list_end(ListView& v);
// Cursor to entry i; when it is not shown, the list scrolls so that it is on the first or last
// line.
void list_go_to(ListView& v, int64_t i);
// Cursor to entry i, shown on line height/2 when the list is scrolled, with no space after its end.
void list_centre_on(ListView& v, int64_t i);
// The last page shown, the cursor on its first line.
void list_show_last_page(ListView& v);
// Keeps top and cursor inside the list after its count changed.
void list_clamp(ListView& v);
// Up, Down, PgUp, PgDn, Home and End by the rules above; false for any other key.
bool list_move_key(ListView& v, int key);
