// Code page and line end conversion of clipboard text.
#include "clipboard/clip_text.h"

#include "platform/term.h"

namespace {

// Decodes one UTF-8 character at s (n bytes left): its length, or 0 when the
// bytes there are not UTF-8.
size_t decode_utf8(const unsigned char* s, size_t n, uint32_t& cp) {
    unsigned char b = s[0];
    size_t len;
    uint32_t min;
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2, min = 0x80, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3, min = 0x800, cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4, min = 0x10000, cp = b & 0x07;
    } else {
        return 0;
    }
    if (len > n) return 0;
    for (size_t i = 1; i < len; i++) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

} // namespace

std::string code_page_to_utf8(const char* text, size_t length, int codepage) {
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
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    std::string out;
    out.reserve(length);
    size_t i = 0;
    while (i < length) {
        uint32_t cp = 0;
        size_t used = decode_utf8(s + i, length - i, cp);
        if (used == 0) {
            out += '?';
            i++;
            continue;
        }
        i += used;
        if (cp == 0) continue;
        int b = cp < 0x80 ? int(cp) : codepoint_to_codepage(codepage, cp);
        out += b > 0 ? char(b) : '?';
    }
    return out;
}

std::string join_clip_lines(const char* const* lines, int32_t count, int codepage) {
    std::string out;
    for (int32_t i = 0; i < count; i++) {
        if (i > 0) out += '\n';
        const char* line = lines[i] ? lines[i] : "";
        out += code_page_to_utf8(line, std::char_traits<char>::length(line), codepage);
    }
    return out;
}

std::vector<std::string> split_clip_text(const char* text, size_t length) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < length; i++) {
        char c = text[i];
        if (c != '\r' && c != '\n') {
            lines.back() += c;
            continue;
        }
        char pair = c == '\r' ? '\n' : '\r';
        if (i + 1 < length && text[i + 1] == pair) i++;
        lines.emplace_back();
    }
    return lines;
}

std::vector<std::string> desktop_text_to_lines(const char* text, size_t length, int codepage) {
    std::vector<std::string> lines = split_clip_text(text, length);
    for (std::string& line : lines) line = utf8_to_code_page(line.data(), line.size(), codepage);
    return lines;
}
