// Comparisons with their tie-breaks, sorting, and filter patterns.
#include "panels/sort.h"

#include <algorithm>
#include <cstring>

#include "core/base/pool.h"
#include "core/base/strings.h"
#include "core/base/utf8.h"

namespace {

int upper(char c) {
    // Only ASCII lowercase is raised. Other bytes stay as signed values, so in non-UTF-8 mode a
    // byte such as 0xE9 gives -23 and sorts before every ASCII character.
    signed char s = static_cast<signed char>(c);
    return (s >= 'a' && s <= 'z') ? s - 32 : s;
}

const char* extension_of(const char* name) {
    // Takes the text after the last dot, so "a.tar.gz" gives "gz" and a name with no dot gives "".
    const char* dot = strrchr(name, '.');
    return dot ? dot + 1 : "";
}

// Names equal but for the case of letters (possible on the host) are told
// apart by their bytes, so that only one entry ever compares equal to another.
int by_name(const FileEntry& a, const FileEntry& b) {
    int r = compare_names(a.name, b.name);
    if (r) return r;
    r = strcmp(a.name, b.name);
    // Reduces strcmp's result to -1, 0 or 1.
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int by_extension(const FileEntry& a, const FileEntry& b) {
    int r = compare_names(extension_of(a.name), extension_of(b.name));
    return r ? r : by_name(a, b);
}

int by_time(const FileEntry& a, const FileEntry& b) {
    // A later date, then a later time, comes first, so the newest entries lead.
    if (a.date != b.date) return a.date > b.date ? -1 : 1;
    if (a.time != b.time) return a.time > b.time ? -1 : 1;
    return by_name(a, b);
}

int by_size(const FileEntry& a, const FileEntry& b) {
    // Larger entries come first.
    if (a.size != b.size) return a.size > b.size ? -1 : 1;
    return by_name(a, b);
}

int by_nothing(const FileEntry&, const FileEntry&) {
    return 0;
}

} // namespace

int compare_names(const char* a, const char* b) {
    bool utf8 = utf8_mode();
    const char* startA = a;
    for (;;) {
        // Identical bytes stay identical under any reading, so they are skipped without decoding.
        if (*a == *b) { // the same bytes compare equal however they are read
            if (*a == 0) return 0;
            a++, b++;
            continue;
        }
        // Steps back over continuation bytes to the lead byte of the differing character. For
        // example, C3 A9 against C3 A8 differ at the second byte, so both pointers return to C3.
        if (utf8) // the characters that differ start where both texts still agree
            while (a > startA && (static_cast<unsigned char>(*a) & 0xC0) == 0x80)
                a--, b--;
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (!utf8 || (x < 0x80 && y < 0x80)) {
            int ca = upper(*a), cb = upper(*b);
            if (ca != cb) return ca < cb ? -1 : 1;
            a++, b++;
            continue;
        }
        // Characters beyond ASCII compare case-folded, after ASCII.
        uint32_t ca = x < 0x80 ? uint32_t(upper(*a++)) : next_folded(a);
        uint32_t cb = y < 0x80 ? uint32_t(upper(*b++)) : next_folded(b);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
}

int compare_entries(int mode, const FileEntry& a, const FileEntry& b) {
    using Compare = int (*)(const FileEntry&, const FileEntry&);
    // Indexed by sort mode: the reversed modes share the comparisons.
    static const Compare table[10] = {by_name, by_extension, by_time, by_size, by_nothing,
                                      by_name, by_extension, by_time, by_size, by_nothing};
    // Class decides first, and the reversed modes do not negate it, so directories ('A') precede
    // files ('B') and hidden files ('C') in every mode.
    if (a.sortClass != b.sortClass) return a.sortClass < b.sortClass ? -1 : 1;
    // A negative mode falls back to by_name. Any mode of 5 or more is negated.
    Compare compare = mode >= 0 && mode < 10 ? table[mode] : by_name;
    return mode >= 5 ? -compare(a, b) : compare(a, b);
}

void sort_panel(Panel& p) {
    if (p.sort == SORT_UNSORTED || p.sort == SORT_RUNSORTED) return;
    // A leading ".." stays in first place unless the path is three characters or shorter, as a
    // root like "C:\" is.
    int first = strlen(p.path) > 3 && p.count > 0 && strcmp(p.entries[0]->name, "..") == 0 ? 1 : 0;
    if (p.count - first < 2) return;
    int mode = p.sort;
    // The byte tie-break in by_name gives std::sort a strict ordering.
    std::sort(p.entries + first, p.entries + p.count,
              [mode](const FileEntry* a, const FileEntry* b) {
                  return compare_entries(mode, *a, *b) < 0;
              });
}

void set_filter(Panel& p, const char* text) {
    // The old patterns go back to the pool before the new ones are parsed.
    for (int i = 0; i < p.filterCount; i++) {
        pool_free(p.filterPatterns[i]);
        p.filterPatterns[i] = nullptr;
    }
    for (bool& e : p.filterExclude)
        e = false;
    p.filterCount = 0;
    const char* s = text ? text : "";
    for (;;) {
        const char* end = s;
        // Splits the text at blanks. A leading '!' marks a pattern as excluding; for example, "*.c
        // !*.o" gives "*.c" and an excluding "*.o".
        while (*end && !is_blank(*end))
            end++;
        std::string pattern(s, size_t(end - s));
        bool exclude = !pattern.empty() && pattern[0] == '!';
        if (exclude) pattern.erase(0, 1);
        char* copy = duplicate_string(pattern.c_str());
        // If a copy cannot be made, parsing stops and the patterns already stored are kept.
        if (!copy) break;
        p.filterPatterns[p.filterCount] = copy;
        p.filterExclude[p.filterCount] = exclude;
        p.filterCount++;
        bool blank = is_blank(*end);
        while (is_blank(*end))
            end++;
        s = end;
        // Stops at the end of the text or when MAX_FILTERS patterns are stored.
        if (!blank || p.filterCount >= MAX_FILTERS) break;
    }
}

std::string filter_text(const Panel& p) {
    std::string text;
    for (int i = 0; i < p.filterCount; i++) {
        if (i) text += ' ';
        if (p.filterExclude[i]) text += '!';
        text += p.filterPatterns[i] ? p.filterPatterns[i] : "";
    }
    return text;
}

bool filter_accepts(const Panel& p, const char* name) {
    // The first matching pattern decides, and a name that matches none is rejected. With "!*.o *",
    // "x.o" is rejected and "x.c" is accepted.
    for (int i = 0; i < p.filterCount; i++)
        if (wildcard_match(p.filterPatterns[i], name)) return !p.filterExclude[i];
    return false;
}

const char* sort_mode_name(int mode) {
    // Index 9 also writes "unsorted", so the reversed unsorted mode is saved under the same word
    // as mode 4.
    static const char* const names[10] = {"name",  "extension",  "time",  "size",  "unsorted",
                                          "rname", "rextension", "rtime", "rsize", "unsorted"};
    return mode >= 0 && mode < 10 ? names[mode] : "name";
}
