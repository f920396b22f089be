// Line strings of their own and packed ones.
#include "editor/line_store.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t PACK_SIZE = size_t(1) << 20;
constexpr size_t SMALLEST_PACK = 65536;

// One block holding packed lines.
struct Pack {
    char* base = nullptr;
    size_t size = 0;
    size_t used = 0;
    int64_t live = 0; // lines in it not yet freed
};

std::vector<Pack> packs; // sorted by base
Pack* filling = nullptr; // the pack lines are being added to

// The pack holding p, or null.
std::vector<Pack>::iterator pack_of(const char* p) {
    auto it = std::upper_bound(packs.begin(), packs.end(), p,
                               [](const char* q, const Pack& k) { return q < k.base; });
    if (it == packs.begin()) return packs.end();
    --it;
    return p < it->base + it->size ? it : packs.end();
}

// Starts a new pack with room for at least need bytes; false when memory is short.
bool new_pack(size_t need) {
    const size_t sizes[] = {std::max(PACK_SIZE, need), PACK_SIZE / 4, SMALLEST_PACK, need};
    for (size_t size : sizes) {
        if (size < need) continue;
        char* base = static_cast<char*>(std::malloc(size));
        if (!base) continue;
        auto it = std::upper_bound(packs.begin(), packs.end(), base,
                                   [](const char* q, const Pack& p) { return q < p.base; });
        filling = &*packs.insert(it, Pack{base, size, 0, 0});
        return true;
    }
    return false;
}

} // namespace

char* line_alloc(size_t length) {
    return static_cast<char*>(std::malloc(length + 1));
}

char* line_alloc_packed(size_t length) {
    size_t need = length + 1;
    if (!filling || filling->used + need > filling->size) {
        if (!new_pack(need)) return nullptr;
    }
    char* p = filling->base + filling->used;
    filling->used += need;
    filling->live++;
    return p;
}

void line_free(char* line) {
    if (!line) return;
    auto it = pack_of(line);
    if (it == packs.end()) {
        std::free(line);
        return;
    }
    if (--it->live > 0) return;
    bool wasFilling = filling == &*it;
    std::free(it->base);
    // Erasing moves the packs after it: find the one being filled again.
    char* fillingBase = filling && !wasFilling ? filling->base : nullptr;
    packs.erase(it);
    filling = nullptr;
    if (fillingBase) filling = &*pack_of(fillingBase);
}

char* line_copy(const char* text) {
    size_t n = strlen(text);
    char* s = line_alloc(n);
    if (s) memcpy(s, text, n + 1);
    return s;
}

size_t line_store_pack_count() {
    return packs.size();
}
