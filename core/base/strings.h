// String and path helpers shared by all modules. They work on NUL-terminated
// 8-bit strings in the session's code page; letters are A..Z and a..z, blanks
// are the characters 9 to 13 and 32.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Room a format_number buffer needs (20 digits, 6 separators, suffix, NUL).
constexpr int FORMAT_NUMBER_SIZE = 32;

// True for the blank characters 9..13 and 32.
inline bool is_blank(char c) {
    return c == ' ' || (c >= 9 && c <= 13);
}

// Pattern with *, ? and [sets] against a name; letters match without regard to case.
bool wildcard_match(const char* pattern, const char* name);
// The same for std::string arguments.
inline bool wildcard_match(const std::string& pattern, const std::string& name) {
    return wildcard_match(pattern.c_str(), name.c_str());
}

// Next character of a text for comparing without regard to case (advances
// s): the byte with A..Z lowered, or in UTF-8 mode the case-folded character
// (a byte that is not UTF-8 gives 0x110000 + the byte).
uint32_t next_folded(const char*& s);
// True when text starts with prefix, letters compared without regard to case.
bool starts_with_nocase(const char* text, const char* prefix);

// Decimal with "," every three digits; K/M (G/T/P/E beyond 32 bits) when the
// digits would not fit width. out needs FORMAT_NUMBER_SIZE bytes; returns out.
char* format_number(uint64_t value, char* out, int width);
// The same, returning the text.
std::string format_number(uint64_t value, int width);

// Shortens a text to at most n characters: a path keeps "X:\", "..." and its
// tail; other text is cut and ends with character 16.
void shorten_text(char* text, int n);
// The same on a std::string.
void shorten_text(std::string& text, int n);

// Removes blanks at both ends (the text moves to the start of its buffer).
void trim_blanks(char* text);
// The same on a std::string.
void trim_blanks(std::string& text);

// A copy from the memory pool (release with pool_free); null when the pool is full.
char* duplicate_string(const char* text);

// Replaces n characters at position by the whole insertion; the caller
// guarantees room for the grown text. position/n beyond the end are clipped.
void replace_text(char* text, const char* insertion, int position, int n);

// Appends "\" unless the path ends with one; needs room for one more character.
void add_backslash(char* path);
// The same on a std::string.
void add_backslash(std::string& path);

// True when the part after the last "\" is "." or "..".
bool is_dot_name(const char* path);
