/*
 * Text helpers for wildcard matching, prefix tests that ignore case, number formatting,
 * shortening, trimming and in-place edits. Wildcard matching runs one backtracking walk over
 * either raw bytes or decoded code points. It takes code points only in UTF-8 mode when some byte
 * is 0x80 or above. The byte path builds a 256-entry table for each set, and the code-point path
 * scans the set's items instead. In UTF-8 mode the char* shortener hands the work to the
 * std::string one, which measures columns through the text_width helpers. The char* editors that
 * grow a text rely on the caller's buffer having room.
 */
#include "core/base/strings.h"

#include <cstring>

#include "core/base/pool.h"
#include "core/base/text_width.h"
#include "core/base/unicode.h"
#include "core/base/utf8.h"

#include <vector>

namespace {

// Lowers only A..Z; every other byte, including 0x80 and up, comes back unchanged.
unsigned char lower_letter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c | 0x20 : c;
}

// Builds the set of "[list]" (list = [first, end)) and tells whether it holds c.
bool set_contains(const char* first, const char* end, unsigned char c) {
    // One flag per byte value; a leading "^" starts from all set and removes items, otherwise from
    // none and adds them.
    bool set[256];
    bool adding = true;
    const char* i = first;
    if (i < end && *i == '^') {
        std::memset(set, 1, sizeof set);
        adding = false;
        ++i;
    } else {
        std::memset(set, 0, sizeof set);
    }
    const char* listStart = i;
    while (i < end) {
        unsigned char from = lower_letter(static_cast<unsigned char>(*i));
        // A later "^" flips between adding and removing for the items after it, so "[a-z^m]" holds
        // a..z except m.
        if (from == '^') {
            adding = !adding;
            ++i;
            continue;
        }
        unsigned to = from;
        if (from == '-' && i == listStart) {
            // "-x" at the start ranges from code 0; "-" alone up to 255
            from = 0;
            to = (i + 1 < end) ? lower_letter(static_cast<unsigned char>(i[1])) : 255;
            i += (i + 1 < end) ? 2 : 1;
        } else if (i + 1 < end && i[1] == '-') {
            to = (i + 2 < end) ? lower_letter(static_cast<unsigned char>(i[2])) : 255;
            i += (i + 2 < end) ? 3 : 2;
        } else {
            ++i;
        }
        // A range whose end is below its start, such as "z-a", changes nothing.
        for (unsigned k = from; k <= to; ++k)
            set[k] = adding;
    }
    // Items and c are both lowered, so "[A-Z]" and "[a-z]" hold the same letters.
    return set[lower_letter(c)];
}

// Matches one pattern token at p against the name character c (not NUL).
// Returns the pattern position after the token, or null when it does not match.
// Equal characters come first: a "[" in the name is taken by a "[" in the
// pattern as itself.
const char* match_token(const char* p, unsigned char c) {
    // Setting bit 0x20 on both sides makes A..Z equal to a..z.
    if ((static_cast<unsigned char>(*p) | 0x20) == (c | 0x20)) return p + 1;
    if (*p == '?') return p + 1;
    if (*p == '[') {
        // A "[" with no later "]" matches only a "[" in the name, through the test above.
        const char* close = std::strchr(p + 1, ']');
        if (close) return set_contains(p + 1, close, c) ? close + 1 : nullptr;
    }
    return nullptr;
}

// Walk with one resume point: the last "*" and the name position it stands
// for. Every other token takes exactly one character, so retrying only the
// last star finds a match whenever retrying all of them would. The texts end
// with 0; match(p, c) gives the pattern after a token matching c, or null.
template <typename C, typename Match> bool wildcard_walk(const C* p, const C* n, Match match) {
    const C* starP = nullptr;
    const C* starN = nullptr;
    for (;;) {
        // A run of stars counts as one; a star ending the pattern matches any rest of the name.
        if (*p == '*') {
            while (*p == '*')
                ++p;
            if (!*p) return true;
            starP = p;
            starN = n;
            continue;
        }
        // Once the pattern has ended, it succeeds only if the name has ended too.
        if (!*p) {
            if (!*n) return true;
        } else if (*n) {
            if (const C* next = match(p, *n)) {
                p = next;
                ++n;
                continue;
            }
        }
        // On a mismatch the last star takes one more name character and the tokens after it are
        // retried: "*.txt" on "a.b.txt" fails at "a" and at "b", then the star takes "a.b" and
        // ".txt" matches.
        if (!starP || !*starN) return false;
        p = starP;
        n = ++starN;
    }
}

// UTF-8 mode: pattern and name as characters (a byte that is not UTF-8 as
// 0x110000 + the byte, matched only by itself or "?").
constexpr uint32_t RAW_BYTE = 0x110000;

// The characters of s, ended by 0, in out (room for strlen(s) + 1).
void decode_chars(const char* s, size_t n, uint32_t* out) {
    for (size_t i = 0; i < n;) {
        uint32_t cp;
        // One entry per decoded step; an invalid byte maps above every code point, so it equals no
        // real character.
        size_t used = utf8_step(s + i, n - i, cp);
        *out++ = cp == UTF8_INVALID ? RAW_BYTE + uint8_t(s[i]) : cp;
        i += used;
    }
    *out = 0;
}

uint32_t lower_char(uint32_t c) {
    // ASCII lowers A..Z only, raw bytes stay as they are, and other code points go through
    // fold_case.
    return c < 0x80 ? lower_letter(uint8_t(c)) : c >= RAW_BYTE ? c : fold_case(c);
}

bool same_char(uint32_t a, uint32_t b) {
    // Fast path for two ASCII characters, using the same 0x20 test as the byte matcher.
    if (a < 0x80 && b < 0x80) return (a | 0x20) == (b | 0x20);
    return a == b || lower_char(a) == lower_char(b);
}

// The set of "[list]" for a character: the last item that holds it decides.
bool set_contains_char(const uint32_t* first, const uint32_t* end, uint32_t c) {
    const uint32_t* i = first;
    // result is the outcome so far; with a leading "^" it starts true and the items remove c.
    bool adding = true, result = false;
    if (i < end && *i == '^') {
        result = true;
        adding = false;
        ++i;
    }
    const uint32_t* listStart = i;
    uint32_t lc = lower_char(c);
    // A trailing "-" runs up to TOP, covering every code point and raw byte.
    constexpr uint32_t TOP = 0xFFFFFFFF;
    while (i < end) {
        uint32_t from = lower_char(*i);
        if (from == '^') {
            adding = !adding;
            ++i;
            continue;
        }
        uint32_t to = from;
        if (from == '-' && i == listStart) {
            from = 0;
            to = (i + 1 < end) ? lower_char(i[1]) : TOP;
            i += (i + 1 < end) ? 2 : 1;
        } else if (i + 1 < end && i[1] == '-') {
            to = (i + 2 < end) ? lower_char(i[2]) : TOP;
            i += (i + 2 < end) ? 3 : 2;
        } else {
            ++i;
        }
        // Each item covering c overwrites result, so the last one decides: "[^a-z]" gives false
        // for "q".
        if (lc >= from && lc <= to) result = adding;
    }
    return result;
}

const uint32_t* match_char_token(const uint32_t* p, uint32_t c) {
    if (same_char(*p, c)) return p + 1;
    if (*p == '?') return p + 1;
    if (*p == '[') {
        // The "]" is searched within the decoded pattern, stopping at its terminating 0.
        const uint32_t* close = p + 1;
        while (*close && *close != ']')
            ++close;
        if (*close) return set_contains_char(p + 1, close, c) ? close + 1 : nullptr;
    }
    return nullptr;
}

bool has_high_bytes(const char* s) {
    for (; *s; ++s)
        if (static_cast<unsigned char>(*s) >= 0x80) return true;
    return false;
}

} // namespace

uint32_t next_folded(const char*& s) {
    unsigned char b = static_cast<unsigned char>(*s);
    // Outside UTF-8 mode, and for ASCII, one byte is one character.
    if (b < 0x80 || !utf8_mode()) {
        ++s;
        return lower_letter(b);
    }
    uint32_t cp;
    // strnlen stops at the NUL and at four bytes, so the step is given no more bytes than remain.
    size_t used = utf8_step(s, strnlen(s, 4), cp);
    s += used;
    return cp == UTF8_INVALID ? RAW_BYTE + b : fold_case(cp);
}

bool starts_with_nocase(const char* text, const char* prefix) {
    while (*prefix) {
        if (!*text) return false;
        const char* before = prefix;
        uint32_t p = next_folded(prefix);
        // A prefix that ends inside a character compares its bytes.
        if (p >= RAW_BYTE && !*prefix) return std::strncmp(text, before, std::strlen(before)) == 0;
        // Compares case-folded characters, so in UTF-8 mode letters beyond ASCII match across case
        // too.
        if (next_folded(text) != p) return false;
    }
    return true;
}

bool wildcard_match(const char* pattern, const char* name) {
    // An empty pattern matches only an empty name.
    if (!*pattern) return !*name;
    // Pure ASCII input takes the byte walk even in UTF-8 mode, since decoding would give the same
    // characters.
    if (utf8_mode() && (has_high_bytes(pattern) || has_high_bytes(name))) {
        size_t lp = std::strlen(pattern), ln = std::strlen(name);
        // Stack room for 600 entries covers any pair whose lengths add up to 598 bytes; longer
        // input uses the vector.
        uint32_t small[2 * 300];
        std::vector<uint32_t> big;
        uint32_t* p = small;
        if (lp + ln + 2 > sizeof small / sizeof small[0]) {
            big.resize(lp + ln + 2);
            p = big.data();
        }
        // The name's characters follow the pattern's terminator in the same buffer.
        uint32_t* n = p + lp + 1;
        decode_chars(pattern, lp, p);
        decode_chars(name, ln, n);
        return wildcard_walk(p, n, match_char_token);
    }
    return wildcard_walk(pattern, name, [](const char* p, char c) {
        return match_token(p, static_cast<unsigned char>(c));
    });
}

char* format_number(uint64_t value, char* out, int width) {
    static const char suffixes[] = "KMGTPE";
    // power(k) is 10 to the k, capped at 19 factors, and 0 for negative k.
    auto power = [](int k) -> uint64_t {
        if (k < 0) return 0;
        uint64_t p = 1;
        for (int i = 0; i < k && i < 19; ++i)
            p *= 10;
        return p;
    };
    // d is the number of digits that fit width with room for separators: width 8 gives 6, so
    // 12345678 exceeds 10^6, is divided once to 12056 and shows as "12,056K".
    int d = width - width / 4;
    if (d > 19) d = 19;
    // Only values above 32 bits may step past M.
    bool wide = value > 4294967295ULL;
    int suffix = -1;
    if (value > power(d)) {
        value /= 1024;
        suffix = 0;
        // The second step compares with 10^(d-1), one digit fewer than the first test.
        if (value > power(d - 1)) {
            value /= 1024;
            suffix = 1;
            // Beyond 32 bits: further steps while the digits still do not fit.
            while (wide && value > power(d - 1) && value >= 1024 && suffix < 5) {
                value /= 1024;
                ++suffix;
            }
        }
    }
    char digits[24];
    int nd = 0;
    do {
        digits[nd++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    char* o = out;
    for (int i = nd - 1; i >= 0; --i) {
        *o++ = digits[i];
        // A comma follows each digit whose place is a multiple of three: 1234567 gives
        // "1,234,567".
        if (i > 0 && i % 3 == 0) *o++ = ',';
    }
    if (suffix >= 0) *o++ = suffixes[suffix];
    *o = 0;
    return out;
}

std::string format_number(uint64_t value, int width) {
    char buf[FORMAT_NUMBER_SIZE];
    return format_number(value, buf, width);
}

void shorten_text(char* text, int n) {
    if (utf8_mode()) {
        // The marker is three bytes: never longer than the text was.
        size_t len = std::strlen(text);
        std::string t = text;
        // Tries n columns, then fewer, until the result is no longer than the original bytes, so
        // it can be copied back into the same buffer.
        for (int cols = n; cols > 0; cols--) {
            t = text;
            shorten_text(t, cols);
            if (t.size() <= len) break;
        }
        // If no column count fits, the text becomes empty.
        if (t.size() > len) t.clear();
        std::memcpy(text, t.c_str(), t.size() + 1);
        return;
    }
    if (n < 0) n = 0;
    size_t len = std::strlen(text);
    if (len <= size_t(n)) return;
    // A drive path keeps its first three characters, "..." and its last n - 6:
    // "C:\abc\defgh\x.txt" at n = 10 becomes "C:\....txt".
    if (text[0] && text[1] == ':' && n >= 6) {
        size_t tail = size_t(n) - 6;
        std::memcpy(text + 3, "...", 3);
        std::memmove(text + 6, text + len - tail, tail);
        text[n] = 0;
        return;
    }
    text[n] = 0;
    // Character 16 replaces the last kept character as the cut marker.
    if (n > 0) text[n - 1] = 16;
}

void shorten_text(std::string& text, int n) {
    if (n < 0) n = 0;
    if (utf8_mode()) {
        if (text_columns(text) <= n) return;
        if (text.size() > 1 && text[1] == ':' && n >= 6) {
            // text_tail gives the byte offset where the last n - 6 columns begin.
            size_t tail = text_tail(text.data(), text.size(), n - 6);
            text = text.substr(0, 3) + "..." + text.substr(tail);
            return;
        }
        // Other text is cut to n - 1 columns plus the marker.
        cut_with_marker(text, n);
        return;
    }
    if (text.size() <= size_t(n)) return;
    if (text[1] == ':' && n >= 6) {
        text = text.substr(0, 3) + "..." + text.substr(text.size() - (size_t(n) - 6));
        return;
    }
    text.resize(size_t(n));
    if (n > 0) text[size_t(n) - 1] = 16;
}

void trim_blanks(char* text) {
    char* start = text;
    while (is_blank(*start))
        ++start;
    size_t len = std::strlen(start);
    while (len > 0 && is_blank(start[len - 1]))
        --len;
    // memmove, because the kept part may overlap its new place at the start.
    std::memmove(text, start, len);
    text[len] = 0;
}

void trim_blanks(std::string& text) {
    size_t start = 0;
    while (start < text.size() && is_blank(text[start]))
        ++start;
    size_t end = text.size();
    while (end > start && is_blank(text[end - 1]))
        --end;
    text = text.substr(start, end - start);
}

char* duplicate_string(const char* text) {
    // A null text gives a pool copy of the empty string.
    if (!text) text = "";
    size_t len = std::strlen(text);
    char* copy = static_cast<char*>(pool_alloc(len + 1));
    if (copy) std::memcpy(copy, text, len + 1);
    return copy;
}

void replace_text(char* text, const char* insertion, int position, int n) {
    size_t len = std::strlen(text);
    // The position is clamped to 0..length, and the cut to what remains after it.
    size_t pos = position < 0 ? 0 : size_t(position);
    if (pos > len) pos = len;
    size_t cut = n < 0 ? 0 : size_t(n);
    if (cut > len - pos) cut = len - pos;
    size_t ins = std::strlen(insertion);
    // Shifts the tail, NUL included, by the length difference before writing the insertion:
    // "abcdef" with "XY" at 2 cutting 1 gives "abXYdef".
    std::memmove(text + pos + ins, text + pos + cut, len - pos - cut + 1);
    std::memcpy(text + pos, insertion, ins);
}

void add_backslash(char* path) {
    size_t len = std::strlen(path);
    // An empty path gets a backslash too.
    if (len == 0 || path[len - 1] != '\\') {
        path[len] = '\\';
        path[len + 1] = 0;
    }
}

void add_backslash(std::string& path) {
    if (path.empty() || path.back() != '\\') path += '\\';
}

bool is_dot_name(const char* path) {
    // A path without a backslash is checked whole.
    const char* last = std::strrchr(path, '\\');
    const char* name = last ? last + 1 : path;
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}
