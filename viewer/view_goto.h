// F5 in the viewer: where a line number or a byte offset lies in the file.
#pragma once
#include <cstdint>

#include "viewer/view_cache.h"

// What the user asked for.
struct GotoTarget {
    bool offset = false; // a byte offset, else a line number (1-based)
    int64_t value = 0;
};

// Parses the answer: "0x" and hex digits give an offset, decimal digits a
// line number (an offset in hex mode). False when it is neither.
bool parse_goto(const char* text, bool hexMode, GotoTarget& target);
// The offset where text line number (1-based) starts: lines end at CR, LF,
// CR LF or LF CR. -1 when the file has fewer lines; stop (asked between
// blocks; may be null) ends the scan early with -2.
int64_t text_line_offset(ViewFile& file, int64_t number, bool (*stop)());
