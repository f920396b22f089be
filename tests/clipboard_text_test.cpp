// Clipboard text: line splitting and the code page conversion both ways.
#include "clipboard/clip_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Lines = std::vector<std::string>;

namespace {

// Builds strings that contain NUL bytes, which constructing from a plain const char* would cut
// off.
std::string bytes(const char* s, size_t n) {
    return std::string(s, n);
}

} // namespace

TEST(ClipboardText, SplitsAtEveryLineEndForm) {
    struct Case {
        std::string text;
        Lines lines;
    };
    // A \r\n or a \n\r pair is one line end, and any other \r or \n is a line end on its own:
    // "a\r\rb" has two, "a\n\rb" has one. A line end at the very end gives a final empty line, the
    // empty text is one empty line, and NUL bytes are kept.
    const Case cases[] = {
        {"", {""}},
        {"abc", {"abc"}},
        {"x\r\ny\r\n", {"x", "y", ""}},
        {"a\nb", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\n\rb", {"a", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\r\n\nb", {"a", "", "b"}},
        {"\n", {"", ""}},
        {"\r\n\r", {"", "", ""}},
        {"a\nb\r", {"a", "b", ""}},
        {bytes("a\0b\nc", 5), {bytes("a\0b", 3), "c"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(split_clip_text(c.text.data(), c.text.size()), c.lines)
            << "text \"" << c.text << "\"";
}

TEST(ClipboardText, CodePageBytesBecomeWhatTheScreenShows) {
    struct Case {
        int codepage;
        std::string bytes;
        std::string utf8;
    };
    // Bytes become the characters the screen shows for them. Control bytes become their glyphs,
    // except tab, which stays itself, and the upper half depends on the code page.
    const Case cases[] = {
        {437, "abc ~", "abc ~"},
        {437, "\t", "\t"},
        {437, "\x01\x10\x1e", "\u263a\u25ba\u25b2"},
        {437, "\x7f", "\u2302"},
        {437,
         "Gr\x81\xe1"
         "e",
         "Gr\u00fc\u00dfe"},
        {437, "\xb0\xc9\xcd\xbb", "\u2591\u2554\u2550\u2557"},
        {850, "\x9b\xb5", "\u00f8\u00c1"},
        {850, "\xcd", "\u2550"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(code_page_to_utf8(c.bytes.data(), c.bytes.size(), c.codepage), c.utf8)
            << c.codepage << " \"" << c.bytes << "\"";
}

TEST(ClipboardText, DesktopTextBecomesCodePageBytes) {
    struct Case {
        int codepage;
        std::string utf8;
        std::string bytes;
    };
    // Control characters and tab keep their byte, and NUL is dropped. A character with no byte in
    // the code page becomes a single '?'. Each byte of invalid UTF-8 (stray, cut off, overlong or
    // surrogate) becomes its own '?'.
    const Case cases[] = {
        {437, "plain", "plain"},
        {437, "\u00e9\u00fc\u00df", "\x82\x81\xe1"},
        {437, "\u263a\u2302", "\x01\x7f"},
        {437, "tab\there", "tab\there"},
        {437, "\x1b[31m", "\x1b[31m"}, // control characters keep their byte
        {437, bytes("a\0b", 3), "ab"}, // NUL is dropped
        {437, "\u20ac", "?"},          // no euro in 437
        {437, "\U0001F600", "?"},      // one character, one '?'
        {437, "\u00c1", "?"},          // only in 850
        {850, "\u00c1", "\xb5"},
        {850, "\u00ae", "\xa9"},
        {437, "\xff", "?"},           // not UTF-8
        {437, "a\xc3", "a?"},         // cut inside a character
        {437, "\xc0\x80", "??"},      // overlong NUL
        {437, "\xed\xa0\x80", "???"}, // surrogate
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8_to_code_page(c.utf8.data(), c.utf8.size(), c.codepage), c.bytes)
            << c.codepage << " \"" << c.utf8 << "\"";
}

TEST(ClipboardText, EveryByteOfCodePage437ComesBackUnchanged) {
    // Byte 0 is left out because NUL is dropped on the way back. For every other byte the UTF-8
    // must hold no CR or LF, so a converted byte can never split a line.
    for (int b = 1; b < 256; b++) {
        char c = char(b);
        std::string utf8 = code_page_to_utf8(&c, 1, 437);
        EXPECT_EQ(utf8.find_first_of("\r\n"), std::string::npos) << "byte " << b;
        EXPECT_EQ(utf8_to_code_page(utf8.data(), utf8.size(), 437), std::string(1, c))
            << "byte " << b;
    }
}

TEST(ClipboardText, CodePage850KeepsEveryCharacter) {
    // 850 holds the pilcrow and section sign as characters of its own (0xF4,
    // 0xF5); the glyphs of 0x14 and 0x15 come back as those.
    for (int b = 1; b < 256; b++) {
        char c = char(b);
        std::string utf8 = code_page_to_utf8(&c, 1, 850);
        std::string back = utf8_to_code_page(utf8.data(), utf8.size(), 850);
        // Every byte other than 0x14 and 0x15 must come back as itself.
        std::string want(1, b == 0x14 ? '\xf4' : b == 0x15 ? '\xf5' : c);
        EXPECT_EQ(back, want) << "byte " << b;
    }
}

TEST(ClipboardText, LinesJoinWithoutTrailingLineEnd) {
    struct Case {
        Lines lines;
        std::string text;
    };
    // Lines join with \n and no trailing line end. So two empty lines give a single "\n", a last
    // empty line gives a trailing "\n", and no lines give the empty text.
    const Case cases[] = {
        {{}, ""},         {{"abc"}, "abc"},           {{"ab", "cd"}, "ab\ncd"},
        {{"", ""}, "\n"}, {{"x", "y", ""}, "x\ny\n"}, {{"\xb0", "\x81"}, "\u2591\n\u00fc"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> ptrs;
        for (const std::string& l : c.lines)
            ptrs.push_back(l.c_str());
        EXPECT_EQ(join_clip_lines(ptrs.data(), int32_t(ptrs.size()), 437), c.text);
    }
}

TEST(ClipboardText, LinesSurviveTheWayThereAndBack) {
    std::string all;
    // One line holds every byte from 1 to 255, control bytes and tab included. Joining and
    // splitting again must give back the same five lines.
    for (int b = 1; b < 256; b++)
        all += char(b);
    Lines lines = {"first", all, "", "  indented\tand tabbed", "last"};
    std::vector<const char*> ptrs;
    for (const std::string& l : lines)
        ptrs.push_back(l.c_str());
    std::string text = join_clip_lines(ptrs.data(), int32_t(ptrs.size()), 437);
    EXPECT_EQ(desktop_text_to_lines(text.data(), text.size(), 437), lines);
}

TEST(ClipboardText, DesktopLinesDropNulAndKeepTheirCount) {
    // The NUL bytes inside lines are dropped, while the final CRLF still gives the empty third
    // line.
    std::string text("a\0b\r\nc\0\r\n", 9);
    EXPECT_EQ(desktop_text_to_lines(text.data(), text.size(), 437), (Lines{"ab", "c", ""}));
}
