// Memory for the line strings of the table, all of it from the memory pool.
// A line made while editing is a pool block of its own; the lines of a file
// being read are packed into large pool blocks (one pool call per megabyte
// instead of one per line). line_free tells the two apart; a packed block
// goes back to the pool when its last line is freed.
#pragma once
#include <cstddef>

// A pool string of length + 1 bytes of its own; null when the pool is full.
char* line_alloc(size_t length);
// Room for a line of length + 1 bytes packed with the lines read before it;
// null when the pool is full.
char* line_alloc_packed(size_t length);
// Frees a line made by either (null is ignored).
void line_free(char* line);
// A line of its own holding a copy of text; null when the pool is full.
char* line_copy(const char* text);
