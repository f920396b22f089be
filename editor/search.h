// The editor's search: a case-insensitive (A-Z only; in UTF-8 mode every
// letter) forward search from the cursor to the end of the text; the match
// becomes the marked block.
#pragma once
#include <cstdint>

#include "ui/search_text.h"

// How a search compares.
struct SearchOptions {
    bool matchCase = false; // else a-z and A-Z are the same (in UTF-8 mode all letters)
    bool wholeWord = false; // the match has no word character just before or after it
};

// Finds text from (line, pos) on, folding a-z to A-Z (in UTF-8 mode every
// letter's case, and only whole characters match); false when not found.
// foundLength, when given, receives the match's bytes (in UTF-8 mode a
// letter in another case may take other bytes).
bool find_text(const char* text, int32_t line, int32_t pos, int32_t& foundLine, int32_t& foundPos,
               int32_t* foundLength = nullptr);
// find_text with the given options.
bool find_match(const char* text, const SearchOptions& options, int32_t line, int32_t pos,
                int32_t& foundLine, int32_t& foundPos, int32_t* foundLength = nullptr);
// F7 (ask true: prompts for the text), Shift-F7 and Alt-F7 (ask false: the
// next match). True when found; the match is marked and shown.
bool editor_search(bool ask);
