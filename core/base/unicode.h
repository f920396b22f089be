// Character properties from utf8proc: display widths, grapheme clusters and
// case folding.
#pragma once
#include <cstddef>
#include <cstdint>

// Columns a character takes on a terminal: 0 (combining marks, joiners and
// other zero-width characters), 1 or 2 (East Asian wide and emoji).
int char_width(uint32_t cp);
// True for characters that must never reach the terminal as themselves:
// C0 and C1 controls, DEL, line and paragraph separators, surrogates, and
// format controls other than the joiners (bidirectional overrides included).
bool char_is_control(uint32_t cp);
// The character case folded (simple folding: one character to one), so that
// characters differing only in case fold equal: É and é, Σ σ and ς.
uint32_t fold_case(uint32_t cp);
// Grapheme cluster boundaries: true when a cluster ends between prev and next.
// state starts at 0 for each text and carries what the rules need.
bool grapheme_break(uint32_t prev, uint32_t next, int32_t& state);
// The character in its cases (itself, upper, lower and title case), each once;
// returns how many.
int case_variants(uint32_t cp, uint32_t out[4]);
