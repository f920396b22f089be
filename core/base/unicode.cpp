// Thin layer over utf8proc.
#include "core/base/unicode.h"

#include <utf8proc.h>

// Code points above U+10FFFF never reach utf8proc and count as one column; a negative width from
// utf8proc becomes 0 and anything above 2 becomes 2, so callers only ever see 0, 1 or 2.
int char_width(uint32_t cp) {
    if (cp > 0x10FFFF) return 1;
    int w = utf8proc_charwidth(utf8proc_int32_t(cp));
    return w < 0 ? 0 : w > 2 ? 2 : w;
}

// The two range checks settle C0 and C1 controls, DEL, surrogates and out-of-range values before
// utf8proc is asked. ZWNJ and ZWJ are let through ahead of the category test, which would
// otherwise class them as format controls.
bool char_is_control(uint32_t cp) {
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return true;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return true;
    if (cp == 0x200C || cp == 0x200D) return false;
    switch (utf8proc_category(utf8proc_int32_t(cp))) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_CS:
        return true;
    default:
        return false;
    }
}

uint32_t fold_case(uint32_t cp) {
    if (cp < 0x80) return cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
    if (cp > 0x10FFFF) return cp;
    // Upper first, then lower: final sigma and the other letters with two
    // lower forms fold together.
    utf8proc_int32_t u = utf8proc_toupper(utf8proc_int32_t(cp));
    return uint32_t(utf8proc_tolower(u));
}

bool grapheme_break(uint32_t prev, uint32_t next, int32_t& state) {
    return utf8proc_grapheme_break_stateful(utf8proc_int32_t(prev), utf8proc_int32_t(next), &state);
}

// add skips values already stored, so out holds at most four distinct entries. For 'a', 'A' comes
// from upper and from title case and is stored once, giving n = 2.
int case_variants(uint32_t cp, uint32_t out[4]) {
    int n = 0;
    auto add = [&](uint32_t v) {
        for (int i = 0; i < n; i++)
            if (out[i] == v) return;
        out[n++] = v;
    };
    add(cp);
    // Values above U+10FFFF are never passed to utf8proc and come back alone, with n = 1.
    if (cp <= 0x10FFFF) {
        utf8proc_int32_t c = utf8proc_int32_t(cp);
        add(uint32_t(utf8proc_toupper(c)));
        add(uint32_t(utf8proc_tolower(c)));
        add(uint32_t(utf8proc_totitle(c)));
    }
    return n;
}
