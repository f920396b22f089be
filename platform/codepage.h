// Code page tables of the session (437, 850) and the UTF-8 helpers the
// terminal layer needs to turn code page bytes into terminal text and back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/utf8.h"

// True for a code page that has a table here.
bool codepage_known(int codepage);
// Code point shown for a byte (0x00 has none and shows as a blank).
uint32_t codepage_codepoint(int codepage, uint8_t ch);
// Code page text -> UTF-8, control characters left out (for titles).
std::string codepage_text_to_utf8(int codepage, const std::string& text);
