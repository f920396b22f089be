// The viewer's forward search: the text is compared with the file's bytes
// with only a-z folded to A-Z; in UTF-8 sessions a text with characters beyond
// ASCII is compared by characters, case-folded. The file is read in large blocks straight from
// the stream, not through the block cache.
#pragma once
#include <cstdint>

#include "viewer/view_cache.h"

constexpr int64_t VIEW_SEARCH_NOT_FOUND = -1;
constexpr int64_t VIEW_SEARCH_STOPPED = -2;
constexpr size_t VIEW_SEARCH_BLOCK = 1 << 20; // bytes read at a time

// The first offset at or after from where text matches; an empty text matches
// at from. VIEW_SEARCH_NOT_FOUND, or VIEW_SEARCH_STOPPED when stop (asked
// between blocks; may be null) said so.
int64_t viewer_find(ViewFile& file, int64_t from, const char* text, bool (*stop)());
