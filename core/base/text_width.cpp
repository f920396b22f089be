// Columns of text: byte per column in the 8-bit modes, grapheme clusters and
// utf8proc widths in UTF-8 mode.
#include "core/base/text_width.h"

#include <cstring>

#include "core/base/unicode.h"
#include "core/base/utf8.h"

namespace {

// Columns a code point's glyph takes (controls show as one replacement sign).
int glyph_cols(uint32_t cp) {
    if (cp == UTF8_INVALID || char_is_control(cp)) return 1;
    return char_width(cp);
}

} // namespace

TextChar text_char(const char* s, size_t n) {
    TextChar t;
    if (n == 0) return t;
    uint8_t b = uint8_t(s[0]);
    if (!utf8_mode() || (b >= 0x20 && b < 0x7F && (n == 1 || uint8_t(s[1]) < 0x80))) {
        t.bytes = 1;
        t.cols = 1;
        return t;
    }
    uint32_t cp;
    size_t used = utf8_step(s, n, cp);
    t.bytes = used;
    t.cols = glyph_cols(cp);
    if (cp == UTF8_INVALID || char_is_control(cp)) return t;
    int32_t state = 0;
    uint32_t prev = cp;
    while (t.bytes < n) {
        uint32_t next;
        size_t len = utf8_step(s + t.bytes, n - t.bytes, next);
        if (next == UTF8_INVALID || grapheme_break(prev, next, state)) break;
        t.bytes += len;
        t.cols += glyph_cols(next);
        prev = next;
    }
    if (t.cols == 0) t.cols = 1; // marks with nothing to join show on their own
    return t;
}

int text_columns(const char* s, size_t n) {
    if (!utf8_mode()) return int(n);
    int cols = 0;
    for (size_t i = 0; i < n;) {
        TextChar t = text_char(s + i, n - i);
        i += t.bytes;
        cols += t.cols;
    }
    return cols;
}

int text_columns(const char* s) {
    return text_columns(s, strlen(s));
}

int text_columns(const std::string& s) {
    return text_columns(s.data(), s.size());
}

size_t text_fit(const char* s, size_t n, int cols, int* used) {
    size_t i = 0;
    int c = 0;
    if (!utf8_mode()) {
        i = cols <= 0 ? 0 : size_t(cols) < n ? size_t(cols) : n;
        c = int(i);
    } else {
        while (i < n) {
            TextChar t = text_char(s + i, n - i);
            if (c + t.cols > cols) break;
            c += t.cols;
            i += t.bytes;
        }
    }
    if (used) *used = c;
    return i;
}

size_t text_tail(const char* s, size_t n, int cols) {
    if (cols <= 0) return n;
    if (!utf8_mode()) return n > size_t(cols) ? n - size_t(cols) : 0;
    // Walk forward once, keeping the starts of characters, then take the tail.
    int total = text_columns(s, n);
    size_t i = 0;
    while (i < n && total > cols) {
        TextChar t = text_char(s + i, n - i);
        i += t.bytes;
        total -= t.cols;
    }
    return i;
}

size_t text_next(const char* s, size_t n, size_t pos) {
    if (pos >= n) return n;
    return pos + text_char(s + pos, n - pos).bytes;
}

size_t text_prev(const char* s, size_t n, size_t pos) {
    if (pos == 0) return 0;
    if (!utf8_mode()) return pos - 1;
    // Clusters are found from the front: step from the start of a line of
    // characters a bounded way back (never more than needed in practice).
    size_t from = pos > 256 ? pos - 256 : 0;
    while (from > 0 && (uint8_t(s[from]) & 0xC0) == 0x80)
        from--;
    size_t last = from;
    for (size_t i = from; i < pos;) {
        last = i;
        size_t step = text_char(s + i, pos - i).bytes;
        i += step ? step : 1;
    }
    (void)n;
    return last;
}

int text_columns_to(const char* s, size_t n, size_t pos) {
    return text_columns(s, pos < n ? pos : n);
}

const char* cut_marker() {
    return utf8_mode() ? "\xE2\x96\xBA" : "\x10";
}

void cut_with_marker(std::string& text, int cols) {
    if (cols <= 0) {
        text.clear();
        return;
    }
    if (text_columns(text) <= cols) return;
    text.resize(text_fit(text.data(), text.size(), cols - 1));
    text += cut_marker();
}
