// Code page tables: every byte shown and read back, the PC glyphs.
#include "platform/codepage.h"
#include "platform/term.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Decodes one UTF-8 character and fails the test if the whole string was not used, so every table
// entry must be exactly one code point.
uint32_t decode_text(const char* s) {
    uint32_t cp = 0;
    int n = utf8_decode(reinterpret_cast<const uint8_t*>(s), std::char_traits<char>::length(s), cp);
    EXPECT_EQ(size_t(n), std::char_traits<char>::length(s)) << "one character";
    return cp;
}

TEST(TermCodepage, EveryByteRoundTrips) {
    for (int page : {437, 850}) {
        // Each byte from 1 to 255 is decoded from its glyph and mapped back; byte 0 has its own
        // checks after the loop.
        for (int b = 1; b < 256; b++) {
            uint32_t cp = decode_text(codepage_to_utf8(page, uint8_t(b)));
            int back = codepoint_to_codepage(page, cp);
            // 850 has the paragraph and section signs of 0x14/0x15 as real
            // characters too; typed, they give those (0xF4, 0xF5).
            if (page == 850 && (b == 0x14 || b == 0x15))
                EXPECT_EQ(back, b + 0xE0) << std::hex << b;
            else
                EXPECT_EQ(back, b) << page << " byte " << std::hex << b;
        }
        // 0x00 has no glyph: a blank is shown.
        EXPECT_STREQ(codepage_to_utf8(page, 0), " ");
        EXPECT_EQ(codepoint_to_codepage(page, 0), 0);
    }
}

TEST(TermCodepage, PcGlyphsAndBoxDrawing) {
    const char* low = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
    std::string shown;
    // The glyphs for bytes 1 to 31 are joined and compared as one string, so one wrong or missing
    // entry shifts everything after it.
    for (int b = 1; b < 32; b++)
        shown += codepage_to_utf8(437, uint8_t(b));
    EXPECT_EQ(shown, low);
    EXPECT_STREQ(codepage_to_utf8(437, 0x7F), "⌂");
    EXPECT_STREQ(codepage_to_utf8(437, 0xC9), "╔");
    EXPECT_STREQ(codepage_to_utf8(437, 0xCD), "═");
    EXPECT_STREQ(codepage_to_utf8(437, 0xB3), "│");
    EXPECT_STREQ(codepage_to_utf8(437, 0xDA), "┌");
    EXPECT_STREQ(codepage_to_utf8(437, 0xE1), "ß");
    EXPECT_STREQ(codepage_to_utf8(850, 0x9B), "ø");
    EXPECT_STREQ(codepage_to_utf8(850, 0xB5), "Á");
    EXPECT_STREQ(codepage_to_utf8(437, 'A'), "A");
}

TEST(TermCodepage, ReverseLookupOfTypedText) {
    EXPECT_EQ(codepoint_to_codepage(437, 0x00E9), 0x82); // é
    // A code point with no byte in the page gives -1, and a character can have a byte in 850 but
    // not in 437.
    EXPECT_EQ(codepoint_to_codepage(437, 0x20AC), -1);   // € has no byte
    EXPECT_EQ(codepoint_to_codepage(437, 0x00D8), -1);   // Ø only in 850
    EXPECT_EQ(codepoint_to_codepage(850, 0x00D8), 0x9D);
    EXPECT_EQ(codepoint_to_codepage(437, 0x03B2), 0xE1); // β typed for ß
    EXPECT_EQ(codepoint_to_codepage(437, 'q'), 'q');
}

TEST(TermCodepage, TitleTextDropsControls) {
    // ESC and BEL are dropped from title text, the printable bytes between them stay, and 0x82
    // becomes é.
    EXPECT_EQ(codepage_text_to_utf8(437, "a\x1b]0;x\x07\x82"), "a]0;xé");
}

// utf8_decode returns 0 when the bytes end inside a character, and -1 for an invalid form such as
// an overlong encoding or a surrogate. Once a character is complete, it returns the number of
// bytes used.
TEST(TermCodepage, Utf8DecodeEdges) {
    uint32_t cp;
    const uint8_t cut[] = {0xE2, 0x94};
    EXPECT_EQ(utf8_decode(cut, 2, cp), 0);
    const uint8_t overlong[] = {0xC0, 0x80};
    EXPECT_EQ(utf8_decode(overlong, 2, cp), -1);
    const uint8_t surrogate[] = {0xED, 0xA0, 0x80};
    EXPECT_EQ(utf8_decode(surrogate, 3, cp), -1);
    const uint8_t four[] = {0xF0, 0x9F, 0x98, 0x80};
    EXPECT_EQ(utf8_decode(four, 4, cp), 4);
    EXPECT_EQ(cp, 0x1F600u);
}

} // namespace
