// The editor's search and replace: a prompt for the text, its replacement
// and the options, then each match from the cursor on is shown and the user
// replaces it, replaces it and all after it, skips it or stops. The whole
// command is one undo step.
#pragma once
#include <cstdint>
#include <functional>

#include "editor/search.h"

// The answers to "replace this match?".
enum ReplaceAnswer { REPLACE_ONE = 'r', REPLACE_ALL = 'a', REPLACE_SKIP = 's', REPLACE_STOP = 27 };

// The replacement text and the options; they persist between editing sessions.
extern char replaceText[SEARCH_TEXT_SIZE];
extern SearchOptions replaceOptions;

// Replaces the matches of find from the cursor to the end of the text, asking
// ask (shown with the match marked at the cursor) for each until it answers
// REPLACE_ALL. Returns the number of replacements; the cursor stands after
// the last one. tooLong is set when a replacement would have made a line
// longer than a line may be (replacing stops there).
int32_t replace_matches(const char* find, const char* replacement, const SearchOptions& options,
                        const std::function<int()>& ask, bool& tooLong);
// Ctrl-F7, Alt-R: the prompt, then replace_matches with the question on screen.
void editor_replace();
