// Clipboard text between the editor's lines (bytes of the session's code
// page) and the desktop's text (UTF-8, lines ended by LF).
//
// Code page to desktop: each byte becomes the character the screen shows for
// it (0x01-0x1F and 0x7F their PC glyphs), except TAB, which stays a TAB.
// Desktop to code page: characters the code page holds become its bytes;
// TAB and the other control characters keep their byte; NUL is dropped;
// anything else (and bytes that are not UTF-8) becomes '?'.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One line of code page bytes as UTF-8.
std::string code_page_to_utf8(const char* text, size_t length, int codepage);
// UTF-8 text as code page bytes (no line ends expected in it).
std::string utf8_to_code_page(const char* text, size_t length, int codepage);
// The lines as one desktop text: UTF-8, joined by LF, no line end after the last.
std::string join_clip_lines(const char* const* lines, int32_t count, int codepage);
// Cuts text into lines at CR LF, LF CR, a lone CR or a lone LF; text ending in
// a line end gives an empty last line. Bytes are kept as they are.
std::vector<std::string> split_clip_text(const char* text, size_t length);
// A desktop text as editor lines in the code page.
std::vector<std::string> desktop_text_to_lines(const char* text, size_t length, int codepage);
