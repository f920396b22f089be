// Code page and line end conversion of clipboard text.
#include "clipboard/clip_text.h"

#include "core/base/utf8.h"
#include "platform/codepage.h"
#include "platform/term.h"

// In a UTF-8 session the bytes are copied unchanged except that NULs are dropped. Other code pages
// keep printable ASCII and TAB, drop NUL, and send every other byte (controls, 0x7F, high bytes)
// through codepage_to_utf8 for its glyph.
std::string code_page_to_utf8(const char* text, size_t length, int codepage) {
    if (codepage == CODEPAGE_UTF8) { // UTF-8 sessions: the text as it is, but for NULs
        std::string out;
        for (size_t i = 0; i < length; i++)
            if (text[i] != 0) out += text[i];
        return out;
    }
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F)
            out += char(c);
        else if (c == '\t')
            out += '\t';
        else if (c != 0)
            out += codepage_to_utf8(codepage, c);
    }
    return out;
}

std::string utf8_to_code_page(const char* text, size_t length, int codepage) {
    // In a UTF-8 session the text is not validated; it is only stripped of NULs.
    if (codepage == CODEPAGE_UTF8) return code_page_to_utf8(text, length, codepage);
    const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
    std::string out;
    out.reserve(length);
    size_t i = 0;
    while (i < length) {
        uint32_t cp = 0;
        int used = utf8_decode(s + i, length - i, cp);
        // For a byte that does not start a valid sequence, one '?' is written and decoding resumes
        // at the next byte.
        if (used <= 0) {
            out += '?';
            i++;
            continue;
        }
        i += size_t(used);
        if (cp == 0) continue;
        // Code points below 0x80 stay as their own byte; a lookup result of zero or less means the
        // code page lacks the character and gives '?'.
        int b = cp < 0x80 ? int(cp) : codepoint_to_codepage(codepage, cp);
        out += b > 0 ? char(b) : '?';
    }
    return out;
}

std::string join_clip_lines(const char* const* lines, int32_t count, int codepage) {
    std::string out;
    for (int32_t i = 0; i < count; i++) {
        // The LF goes only between lines, so a count of zero gives an empty string, and a null
        // line pointer counts as an empty line.
        if (i > 0) out += '\n';
        const char* line = lines[i] ? lines[i] : "";
        out += code_page_to_utf8(line, std::char_traits<char>::length(line), codepage);
    }
    return out;
}

std::vector<std::string> split_clip_text(const char* text, size_t length) {
    // This starts with one empty line, so empty text gives a single empty line rather than none.
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < length; i++) {
        char c = text[i];
        if (c != '\r' && c != '\n') {
            lines.back() += c;
            continue;
        }
        // CR LF and LF CR each count as one break, but two like bytes do not: "a\r\rb" gives "a",
        // "", "b".
        char pair = c == '\r' ? '\n' : '\r';
        if (i + 1 < length && text[i + 1] == pair) i++;
        lines.emplace_back();
    }
    return lines;
}

std::vector<std::string> desktop_text_to_lines(const char* text, size_t length, int codepage) {
    std::vector<std::string> lines = split_clip_text(text, length);
    for (std::string& line : lines)
        line = utf8_to_code_page(line.data(), line.size(), codepage);
    return lines;
}
