// Our own UTF-8 coder; the tables of characters are utf8proc's (core/unicode).
#include "core/base/utf8.h"

namespace {
// Session-wide text mode behind utf8_mode; it is false, meaning 8-bit, until set_utf8_mode turns
// it on.
bool utf8Session = false;
} // namespace

bool utf8_mode() {
    return utf8Session;
}

void set_utf8_mode(bool on) {
    utf8Session = on;
}

// The form is chosen by the value alone. For example, U+00E9 is below 0x800, so it gives
// 0xC0|(0xE9>>6) = C3 and 0x80|(0xE9&0x3F) = A9. Every value from 0x10000 up takes the four-byte
// form.
int utf8_encode(uint32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = char(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = char(0xC0 | (cp >> 6));
        out[1] = char(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = char(0xE0 | (cp >> 12));
        out[1] = char(0x80 | ((cp >> 6) & 0x3F));
        out[2] = char(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (cp >> 18));
    out[1] = char(0x80 | ((cp >> 12) & 0x3F));
    out[2] = char(0x80 | ((cp >> 6) & 0x3F));
    out[3] = char(0x80 | (cp & 0x3F));
    return 4;
}

void utf8_append(std::string& out, uint32_t cp) {
    char buf[4];
    out.append(buf, size_t(utf8_encode(cp, buf)));
}

// Lead bytes C0, C1 and F5–FF are rejected at once. The min test then catches the remaining
// overlong three- and four-byte forms: E0 80 80 decodes to 0, which is below 0x800, so it returns
// -1.
int utf8_decode(const uint8_t* s, size_t n, uint32_t& cp) {
    if (n == 0) return 0;
    uint8_t b = s[0];
    int len;
    uint32_t min;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        len = 2, min = 0x80, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3, min = 0x800, cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4, min = 0x10000, cp = b & 0x07;
    } else {
        return -1;
    }
    for (int i = 1; i < len; i++) {
        // If the data ends before a bad continuation byte is seen, the result is 0 (incomplete). A
        // bad byte found first gives -1.
        if (size_t(i) >= n) return 0;
        if ((s[i] & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    return len;
}

size_t utf8_step(const char* s, size_t n, uint32_t& cp) {
    if (n == 0) {
        cp = UTF8_INVALID;
        return 0;
    }
    int used = utf8_decode(reinterpret_cast<const uint8_t*>(s), n, cp);
    // Invalid and cut-short sequences both advance by one byte, so a scan always moves forward and
    // tries again at the next byte.
    if (used <= 0) {
        cp = UTF8_INVALID;
        return 1;
    }
    return size_t(used);
}

// Looks back at most four bytes for the first byte that is not a continuation. That byte is
// accepted only if it decodes to exactly k bytes ending at pos; otherwise the step is one byte,
// matching utf8_step. Example: "é" (C3 A9) with pos 2 finds C3 at k = 2, decodes 2 bytes and
// returns 0.
size_t utf8_back(const char* s, size_t pos) {
    if (pos == 0) return 0;
    for (size_t k = 1; k <= 4 && k <= pos; k++) {
        uint8_t b = uint8_t(s[pos - k]);
        if ((b & 0xC0) != 0x80) {
            uint32_t cp;
            if (utf8_step(s + pos - k, k, cp) == k && cp != UTF8_INVALID) return pos - k;
            break;
        }
    }
    return pos - 1;
}

bool utf8_valid(const char* s, size_t n) {
    for (size_t i = 0; i < n;) {
        uint32_t cp;
        i += utf8_step(s + i, n - i, cp);
        if (cp == UTF8_INVALID) return false;
    }
    return true;
}

// Only the last three bytes are examined. A lead byte at C2 or above whose decode returns 0 means
// more bytes could complete it. ASCII, a lead below C2 or an invalid tail gives false. Example:
// "a" E2 82 finds E2 at k = 2, decode returns 0, so the result is true.
bool utf8_incomplete_end(const char* s, size_t n) {
    for (size_t k = 1; k <= 3 && k <= n; k++) {
        uint8_t b = uint8_t(s[n - k]);
        if ((b & 0xC0) == 0x80) continue;
        uint32_t cp;
        return b >= 0xC2 && utf8_decode(reinterpret_cast<const uint8_t*>(s + n - k), k, cp) == 0;
    }
    return false;
}
