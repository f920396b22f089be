// Our own code page tables: the PC glyphs of 0x01-0x1F and 0x7F, the upper
// halves of 437 and 850, and the reverse lookup for typed and pasted text.
#include "platform/codepage.h"
#include "platform/term.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

// 0x00-0x1F as the PC shows them; 0x00 has no glyph.
constexpr uint16_t LOW_GLYPHS[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr uint16_t GLYPH_7F = 0x2302; // house

// Indexed by the byte minus 0x80; high_half selects this table or HIGH_850.
constexpr uint16_t HIGH_437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, //
};

constexpr uint16_t HIGH_850[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, //
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, //
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, // E0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, //
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8, // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0, //
};

// Look-alikes a keyboard or a paste may bring, taken as the table's glyph.
struct Alias {
    uint16_t cp;
    uint8_t ch;
};
// Aliases are added after the table's own glyphs, so add never lets one replace a code point
// already mapped.
constexpr Alias ALIASES_437[] = {
    {0x03B2, 0xE1}, // beta -> sharp s
    {0x03BC, 0xE6}, // mu -> micro
    {0x2126, 0xEA}, // ohm -> omega
    {0x2211, 0xE4}, // n-ary sum -> sigma
    {0x2205, 0xED}, // empty set -> phi
};
constexpr Alias ALIASES_850[] = {
    {0x03B2, 0xE1},
    {0x03BC, 0xE6},
};

// Any code page other than 850 falls back to 437.
const uint16_t* high_half(int codepage) {
    return codepage == 850 ? HIGH_850 : HIGH_437;
}

struct Table {
    // Five bytes fit the longest UTF-8 sequence plus a NUL, and the zero-initialised arrays keep
    // each one terminated.
    std::array<std::array<char, 5>, 256> utf8{};       // shown text of each byte
    std::vector<std::pair<uint32_t, uint8_t>> reverse; // code point -> byte, sorted
};

Table build_table(int codepage) {
    Table t;
    for (int b = 0; b < 256; b++) {
        std::string s;
        uint32_t cp = codepage_codepoint(codepage, uint8_t(b));
        // Byte 0 has no glyph and is shown as a space.
        utf8_append(s, cp == 0 ? 0x20 : cp);
        std::copy(s.begin(), s.end(), t.utf8[b].begin());
    }
    // Upper half first: where a glyph of 0x01-0x1F is also a real character
    // of the code page (850's paragraph and section signs), typing it gives
    // the character.
    auto add = [&](uint32_t cp, uint8_t b) {
        // The first byte given for a code point is kept and later ones are ignored.
        for (auto& e : t.reverse)
            if (e.first == cp) return;
        t.reverse.push_back({cp, b});
    };
    for (int b = 0x80; b < 256; b++)
        add(high_half(codepage)[b - 0x80], uint8_t(b));
    for (int b = 1; b < 32; b++)
        add(LOW_GLYPHS[b], uint8_t(b));
    add(GLYPH_7F, 0x7F);
    if (codepage == 850)
        for (const Alias& a : ALIASES_850)
            add(a.cp, a.ch);
    else
        for (const Alias& a : ALIASES_437)
            add(a.cp, a.ch);
    // Pairs sort by code point, which lets codepoint_to_codepage use lower_bound.
    std::sort(t.reverse.begin(), t.reverse.end());
    return t;
}

const Table& table_for(int codepage) {
    // Both tables are built once, on first use.
    static const Table t437 = build_table(437);
    static const Table t850 = build_table(850);
    return codepage == 850 ? t850 : t437;
}

} // namespace

bool codepage_known(int codepage) {
    return codepage == 437 || codepage == 850;
}

uint32_t codepage_codepoint(int codepage, uint8_t ch) {
    // Byte 0 gives 0, because LOW_GLYPHS has no glyph for it.
    if (ch < 0x20) return LOW_GLYPHS[ch];
    if (ch == 0x7F) return GLYPH_7F;
    if (ch < 0x80) return ch;
    return high_half(codepage)[ch - 0x80];
}

const char* codepage_to_utf8(int codepage, uint8_t ch) {
    return table_for(codepage).utf8[ch].data();
}

int codepoint_to_codepage(int codepage, uint32_t cp) {
    // Code points below 0x80 pass through as themselves, control characters included; for example,
    // 0x0A gives 10.
    if (cp < 0x80) return int(cp);
    const auto& rev = table_for(codepage).reverse;
    // Pairing with byte 0 places the search at the first entry for cp.
    auto it = std::lower_bound(rev.begin(), rev.end(), std::make_pair(cp, uint8_t(0)));
    if (it != rev.end() && it->first == cp) return it->second;
    // -1 means the code page has no byte for the code point.
    return -1;
}

void utf8_append(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Returns the sequence length, -1 for an invalid sequence, or 0 when n is 0 or the sequence is cut
// short.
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
        // A sequence cut off by n returns 0, as for empty input, which sets it apart from an
        // invalid one.
        if (size_t(i) >= n) return 0;
        if ((s[i] & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    // Rejects overlong forms, values past 0x10FFFF and surrogates; for example, E0 80 80 decodes
    // to 0, which is below 0x800, so -1 is returned.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    return len;
}

std::string codepage_text_to_utf8(int codepage, const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        // Control bytes and 0x7F are dropped instead of being given their PC glyphs, so only
        // printable characters are converted.
        if (c < 0x20 || c == 0x7F) continue;
        utf8_append(out, codepage_codepoint(codepage, c));
    }
    return out;
}
