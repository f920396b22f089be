// The viewer's forward search.
#include "viewer/view_search.h"

#include "core/base/unicode.h"
#include "core/base/utf8.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

// a-z to A-Z, every other byte as it is.
struct FoldTable {
    uint8_t up[256];
    FoldTable() {
        for (int c = 0; c < 256; c++)
            up[c] = uint8_t(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
};
const FoldTable fold;

// UTF-8 sessions, a text with characters beyond ASCII: each byte of the
// text stands for the set of bytes its character's other cases have there
// (cases of another length are left out); a window that fits the sets is
// then compared character by character, case-folded.
struct CaseSets {
    std::vector<std::array<bool, 256>> sets;
    std::vector<uint32_t> folded; // the text's characters, folded
};

bool build_case_sets(const char* text, size_t m, CaseSets& cs) {
    cs.sets.assign(m, std::array<bool, 256>{});
    for (size_t i = 0; i < m;) {
        uint32_t cp;
        size_t len = utf8_step(text + i, m - i, cp);
        if (cp == UTF8_INVALID) {
            cs.sets[i][uint8_t(text[i])] = true;
            cs.folded.push_back(0x110000 + uint8_t(text[i]));
            i += len;
            continue;
        }
        cs.folded.push_back(fold_case(cp));
        uint32_t variants[4];
        int n = case_variants(cp, variants);
        for (int v = 0; v < n; v++) {
            char bytes[4];
            if (size_t(utf8_encode(variants[v], bytes)) != len) continue;
            for (size_t k = 0; k < len; k++)
                cs.sets[i + k][uint8_t(bytes[k])] = true;
        }
        i += len;
    }
    return true;
}

// The window at b (room for the text's bytes at least) holds the text, case-folded.
bool folded_match(const uint8_t* b, size_t room, const CaseSets& cs) {
    const char* s = reinterpret_cast<const char*>(b);
    size_t i = 0;
    for (uint32_t want : cs.folded) {
        if (i >= room) return false;
        uint32_t cp;
        size_t len = utf8_step(s + i, room - i, cp);
        uint32_t got = cp == UTF8_INVALID ? 0x110000 + b[i] : fold_case(cp);
        if (got != want) return false;
        i += len;
    }
    return true;
}

using ByteSets = std::vector<std::array<bool, 256>>;

// Horspool over byte sets: the window matches when each of its bytes is in
// the set of its position (and accept, when given, agrees: it sees the window
// and the buffered bytes after it, extra of them at least where the file has them).
int64_t find_sets(ViewFile& f, int64_t from, const ByteSets& sets, size_t extra,
                  bool (*accept)(const uint8_t*, size_t, const void*), const void* ctx,
                  bool (*stop)()) {
    size_t m = sets.size();
    // How far the window may move when its last byte is c.
    size_t shift[256];
    for (size_t& s : shift)
        s = m;
    for (size_t i = 0; i + 1 < m; i++)
        for (int c = 0; c < 256; c++)
            if (sets[i][size_t(c)]) shift[c] = m - 1 - i;
    const std::array<bool, 256>& last = sets[m - 1];
    // The buffer keeps the last bytes of a block before the next one, so
    // that matches across block boundaries are found.
    size_t keep = m - 1 + extra;
    std::vector<uint8_t> buf(VIEW_SEARCH_BLOCK + keep);
    size_t kept = 0;     // bytes carried over at the buffer's start
    int64_t base = from; // file offset of buf[0]
    int64_t pos = from;  // next byte to read
    while (pos < f.size) {
        if (stop && stop()) return VIEW_SEARCH_STOPPED;
        size_t got = view_read(f, pos, buf.data() + kept, VIEW_SEARCH_BLOCK);
        if (got == 0) break;
        pos += int64_t(got);
        size_t n = kept + got;
        const uint8_t* b = buf.data();
        for (size_t j = 0; j + m <= n;) {
            if (last[b[j + m - 1]]) {
                size_t k = m - 1;
                while (k > 0 && sets[k - 1][b[j + k - 1]])
                    k--;
                if (k == 0 && (!accept || accept(b + j, n - j, ctx))) return base + int64_t(j);
            }
            j += shift[b[j + m - 1]];
        }
        kept = n < keep ? n : keep;
        std::memmove(buf.data(), buf.data() + n - kept, kept);
        base = pos - int64_t(kept);
    }
    return VIEW_SEARCH_NOT_FOUND;
}

bool has_high_bytes(const char* s) {
    for (; *s; s++)
        if (uint8_t(*s) >= 0x80) return true;
    return false;
}

} // namespace

int64_t viewer_find(ViewFile& f, int64_t from, const char* text, bool (*stop)()) {
    if (from < 0) from = 0;
    if (from >= f.size) return VIEW_SEARCH_NOT_FOUND;
    size_t m = std::strlen(text);
    if (m == 0) return from;
    if (utf8_mode() && has_high_bytes(text)) {
        CaseSets cs;
        build_case_sets(text, m, cs);
        return find_sets(
            f, from, cs.sets, 4,
            [](const uint8_t* b, size_t room, const void* ctx) {
                return folded_match(b, room, *static_cast<const CaseSets*>(ctx));
            },
            &cs, stop);
    }
    ByteSets sets(m, std::array<bool, 256>{});
    for (size_t i = 0; i < m; i++)
        for (int c = 0; c < 256; c++)
            sets[i][size_t(c)] = fold.up[c] == fold.up[uint8_t(text[i])];
    return find_sets(f, from, sets, 0, nullptr, nullptr, stop);
}
