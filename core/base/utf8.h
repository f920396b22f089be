// UTF-8 decoding and encoding, and the session's text mode: UTF-8 (names,
// text and typing are UTF-8) or an 8-bit code page (one byte, one character).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int CODEPAGE_UTF8 = 1208;

// True while names and text are UTF-8 (code page 1208).
bool utf8_mode();
void set_utf8_mode(bool on);

// Appends the UTF-8 form of a code point.
void utf8_append(std::string& out, uint32_t cp);
// Writes the UTF-8 form of a code point into out (room for 4); returns its length.
int utf8_encode(uint32_t cp, char* out);
// Decodes one UTF-8 character: bytes used, 0 when the data ends inside it, -1
// when invalid (overlong forms, surrogates, values above U+10FFFF, stray bytes).
int utf8_decode(const uint8_t* s, size_t n, uint32_t& cp);
// One step through text that may hold invalid bytes: the bytes of the next
// character (at least 1 when n > 0); cp is the character, or UTF8_INVALID for
// a byte that starts no valid character (a character cut by the end included).
constexpr uint32_t UTF8_INVALID = 0xFFFFFFFF;
size_t utf8_step(const char* s, size_t n, uint32_t& cp);
// Start of the character that ends at pos (pos > 0): steps back over at most
// three continuation bytes to a lead byte that covers pos exactly.
size_t utf8_back(const char* s, size_t pos);
// True when the text ends inside a character whose bytes may still follow.
bool utf8_incomplete_end(const char* s, size_t n);
// True when the whole text is valid UTF-8.
bool utf8_valid(const char* s, size_t n);
