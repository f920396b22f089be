// Memory for the line strings of the table. It lies outside the program's
// memory pool, so that a text may take as much memory as the machine has.
// A line made while editing is a heap block of its own; the lines of a file
// being read are packed into large blocks (one allocation per megabyte
// instead of one per line). line_free tells the two apart; a packed block
// is released when its last line is freed.
#pragma once
#include <cstddef>

// A string of length + 1 bytes of its own; null when memory is short.
char* line_alloc(size_t length);
// Room for a line of length + 1 bytes packed with the lines read before it;
// null when memory is short.
char* line_alloc_packed(size_t length);
// Frees a line made by either (null is ignored).
void line_free(char* line);
// A line of its own holding a copy of text; null when memory is short.
char* line_copy(const char* text);
// The packed blocks held now.
size_t line_store_pack_count();
