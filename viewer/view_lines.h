// Display lines of the viewer, apart from the screen: where lines start
// going forward and backward, and the characters of one row, as text
// (wrapped or not) or as a hex dump.
//
// Text rules: a line ends at CR or LF; CR LF and LF CR are one line end, CR CR
// and LF LF two. TAB goes to the next multiple of 8 columns. Wrapped, a display
// line holds at most W columns. A text line with no line end for
// VIEW_LONG_LINE bytes is also broken at every offset that is a multiple of
// VIEW_LONG_LINE and has no CR or LF in the VIEW_LONG_LINE bytes before it,
// so that no movement has to scan more than about twice that far.
#pragma once
#include <cstdint>
#include <string>

#include "viewer/view_cache.h"

constexpr int64_t VIEW_LONG_LINE = 65536;
constexpr int64_t VIEW_NO_HINT = INT64_MAX; // no line start is known: the next backward move scans
constexpr int VIEW_HEX_BYTES = 16;

// How the file is shown.
struct ViewMode {
    bool hex = false;
    bool wrap = true;
    int width = 80; // W, the columns of a row
};

// One row as it is to be shown.
struct ViewRow {
    std::string text;  // the shown columns (no more than W), blanks after it
    bool more = false; // unwrapped text goes on past the right edge
    int markCount = 0; // spans of columns holding marked bytes
    int markFrom[2] = {0, 0};
    int markTo[2] = {0, 0}; // exclusive
};

// Bytes [from, to) to be marked while rows are built (a search match).
struct ViewMark {
    int64_t from = 0;
    int64_t to = 0;
};

// True for CR and LF.
inline bool is_line_end_byte(int b) {
    return b == 13 || b == 10;
}

// True when pos starts a text line because the long line before it is broken there.
bool long_line_break(ViewFile& file, int64_t pos);
// The start of the text line holding pos (0, after a line end, or a long-line break).
// hint is a text-line start known to be at or before pos, or anything greater when none is.
int64_t text_line_start(ViewFile& file, int64_t pos, int64_t hint);
// The start of the display line after the one starting at pos; size + 1 at the end of the file.
int64_t next_line_start(ViewFile& file, const ViewMode& mode, int64_t pos);
// The last display-line start before pos. hint: a text-line start before pos,
// kept to spare backward scans (updated when a scan finds a nearer one), or
// anything at or after pos (VIEW_NO_HINT) for none.
int64_t previous_line_start(ViewFile& file, const ViewMode& mode, int64_t pos, int64_t& hint);
// n display lines back from pos (stopping at 0): previous_line_start n times,
// with one forward walk per text line instead of one per step.
int64_t step_back_lines(ViewFile& file, const ViewMode& mode, int64_t pos, int n, int64_t& hint);
// The start of the display line holding pos (pos itself when it starts one).
int64_t line_start_at(ViewFile& file, const ViewMode& mode, int64_t pos, int64_t& hint);
// Builds the row of the display line at pos, skip columns scrolled off to the
// left (unwrapped text), marking the bytes of mark; returns next_line_start.
int64_t view_row(ViewFile& file, const ViewMode& mode, int64_t pos, int64_t skip, ViewRow& row,
                 const ViewMark& mark = ViewMark{});
// A row's result as the page counts it: the next start, or -1 when the file ended in it.
int64_t row_result(const ViewFile& file, int64_t next);
// Lays out rowCount rows from top (rows may be null); the new bottom: the start
// after the last row, size when the last row ends the file, or -k when the
// file's last line stands k rows above the last row.
int64_t view_page(ViewFile& file, const ViewMode& mode, int64_t top, int rowCount, int64_t skip,
                  ViewRow* rows, const ViewMark& mark = ViewMark{});
// The width in columns of the bytes from a line start to pos (TAB to multiples of 8).
int64_t column_of(ViewFile& file, int64_t lineStart, int64_t pos);
// The hex dump row of the 16 bytes at pos (offset, bytes, characters), uncut.
std::string hex_row_text(ViewFile& file, int64_t pos);
