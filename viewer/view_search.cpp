// The viewer's forward search.
#include "viewer/view_search.h"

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

} // namespace

int64_t viewer_find(ViewFile& f, int64_t from, const char* text, bool (*stop)()) {
    if (from < 0) from = 0;
    if (from >= f.size) return VIEW_SEARCH_NOT_FOUND;
    size_t m = std::strlen(text);
    if (m == 0) return from;

    std::vector<uint8_t> pattern(m);
    for (size_t i = 0; i < m; i++)
        pattern[i] = fold.up[uint8_t(text[i])];
    // Horspool: how far the window may move when its last byte folds to c.
    size_t shift[256];
    for (size_t& s : shift)
        s = m;
    for (size_t i = 0; i + 1 < m; i++)
        shift[pattern[i]] = m - 1 - i;
    for (int c = 'a'; c <= 'z'; c++)
        shift[c] = shift[c - 32];
    const uint8_t last = pattern[m - 1];

    // The buffer keeps the last m - 1 bytes of a block before the next one,
    // so that matches across block boundaries are found.
    std::vector<uint8_t> buf(VIEW_SEARCH_BLOCK + m);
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
            uint8_t c = fold.up[b[j + m - 1]];
            if (c == last) {
                size_t k = m - 1;
                while (k > 0 && fold.up[b[j + k - 1]] == pattern[k - 1])
                    k--;
                if (k == 0) return base + int64_t(j);
            }
            j += shift[b[j + m - 1]];
        }
        kept = n < m - 1 ? n : m - 1;
        std::memmove(buf.data(), buf.data() + n - kept, kept);
        base = pos - int64_t(kept);
    }
    return VIEW_SEARCH_NOT_FOUND;
}
