#include "core/base/pool.h"

#include <cstdio>
#include <cstdlib>

#include "platform/vm.h"

// Under AddressSanitizer the free parts of blocks and the slack after each
// request are poisoned, so that stray accesses to pool memory are caught.
#if defined(__SANITIZE_ADDRESS__)
#define DK_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DK_POOL_ASAN 1
#endif
#endif
#ifdef DK_POOL_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#define POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
// The leak checker scans the committed part of the range for pointers to heap
// blocks, as heap objects are held from pool blocks.
#define POOL_ROOT_ADD(p, n) __lsan_register_root_region((p), (n))
#define POOL_ROOT_REMOVE(p, n) __lsan_unregister_root_region((p), (n))
#else
#define POOL_POISON(p, n) ((void)(p), (void)(n))
#define POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#define POOL_ROOT_ADD(p, n) ((void)(p), (void)(n))
#define POOL_ROOT_REMOVE(p, n) ((void)(p), (void)(n))
#endif

// Block layout: an 8-byte header of two 32-bit words (the predecessor's size
// with its in-use bit, this block's size with its in-use bit). A free block
// keeps its list links in the next 8 bytes as 32-bit offsets from the base,
// so the smallest block stays 16 bytes with 64-bit pointers.

namespace {

constexpr uint32_t USED = 1;
constexpr uint32_t NIL = 0xFFFFFFFF;
constexpr uint32_t HEADER = 8;
constexpr uint32_t MIN_BLOCK = 16;
constexpr uint32_t SMALL_LIMIT = 32768; // blocks up to this size never cross a 64 KB boundary
constexpr uint32_t SHRINK_ABOVE = 262144;

struct Header {
    uint32_t prev; // predecessor's size | USED when it is in use; 0 for the first block
    uint32_t size; // this block's size | USED while in use
};

struct Links {
    uint32_t prev;
    uint32_t next;
};

Header* hdr(char* b) {
    return reinterpret_cast<Header*>(b);
}
const Header* hdr(const char* b) {
    return reinterpret_cast<const Header*>(b);
}
uint32_t size_of(const char* b) {
    return hdr(b)->size & ~USED;
}
Links* links(char* b) {
    return reinterpret_cast<Links*>(b + HEADER);
}
const Links* links(const char* b) {
    return reinterpret_cast<const Links*>(b + HEADER);
}

uint32_t off(const Pool& pool, const char* b) {
    return b ? uint32_t(b - pool.base) : NIL;
}
char* at(const Pool& pool, uint32_t o) {
    return o == NIL ? nullptr : pool.base + o;
}

void unlink_block(Pool& pool, char* b) {
    char* prev = at(pool, links(b)->prev);
    char* next = at(pool, links(b)->next);
    if (prev)
        links(prev)->next = links(b)->next;
    else
        pool.head = next;
    if (next) links(next)->prev = links(b)->prev;
}

void push_head(Pool& pool, char* b) {
    links(b)->prev = NIL;
    links(b)->next = off(pool, pool.head);
    if (pool.head) links(pool.head)->prev = off(pool, b);
    pool.head = b;
}

void insert_after(Pool& pool, char* a, char* b) {
    links(b)->prev = off(pool, a);
    links(b)->next = links(a)->next;
    if (char* next = at(pool, links(a)->next)) links(next)->prev = off(pool, b);
    links(a)->next = off(pool, b);
}

// b takes old's place in the list.
void take_place(Pool& pool, char* old, char* b) {
    *links(b) = *links(old);
    if (char* prev = at(pool, links(b)->prev))
        links(prev)->next = off(pool, b);
    else
        pool.head = b;
    if (char* next = at(pool, links(b)->next)) links(next)->prev = off(pool, b);
}

// Commits the next 64 KB and adds it to the top block.
bool grow(Pool& pool) {
    if (uint64_t(pool.committed) + POOL_STEP > pool.reserved) return false;
    if (!vm_commit(pool.base + pool.committed, POOL_STEP)) return false;
    pool.committed += POOL_STEP;
    hdr(pool.top)->size += POOL_STEP;
    return true;
}

// The block of a pointer handed out, or null when p cannot be one.
char* block_of(const Pool& pool, void* p) {
    char* b = static_cast<char*>(p) - HEADER;
    if (!pool.base || b < pool.base || b >= pool.base + pool.committed) return nullptr;
    if ((b - pool.base) % 8 != 0 || !(hdr(b)->size & USED)) return nullptr;
    return b;
}

Pool programPool;

} // namespace

uint32_t pool_block_size(size_t n) {
    if (n > POOL_ARENA_SIZE) return 0;
    if (n <= 8) return MIN_BLOCK;
    return uint32_t((n + 7) & ~size_t(7)) + HEADER;
}

bool pool_open(Pool& pool, size_t arenaSize) {
    arenaSize = (arenaSize + POOL_STEP - 1) / POOL_STEP * POOL_STEP;
    if (arenaSize < POOL_STEP || arenaSize > 0x80000000u) return false;
    char* base = static_cast<char*>(vm_reserve(arenaSize, POOL_STEP));
    if (!base) return false;
    if (!vm_commit(base, POOL_STEP)) {
        vm_release(base, arenaSize);
        return false;
    }
    pool.base = base;
    pool.reserved = uint32_t(arenaSize);
    pool.committed = POOL_STEP;
    hdr(base)->prev = 0;
    hdr(base)->size = POOL_STEP;
    links(base)->prev = NIL;
    links(base)->next = NIL;
    pool.head = base;
    pool.top = base;
    POOL_ROOT_ADD(base, arenaSize);
    return true;
}

void pool_close(Pool& pool) {
    if (pool.base) {
        POOL_UNPOISON(pool.base, pool.reserved);
        POOL_ROOT_REMOVE(pool.base, pool.reserved);
    }
    vm_release(pool.base, pool.reserved);
    pool = Pool{};
}

void* pool_alloc(Pool& pool, size_t n) {
    uint32_t need = pool_block_size(n);
    if (!need || !pool.base) return nullptr;
    if (pool.head == pool.top) pool.spareMax = 0;
    // First fit: where no other free block is large enough, that is the top one.
    bool walked = need <= pool.spareMax;
    char* cur = walked ? pool.head : pool.top;
    for (;;) {
        while (need > size_of(cur)) {
            if (cur == pool.top) {
                if (!grow(pool)) return nullptr;
            } else {
                cur = at(pool, links(cur)->next);
            }
        }
        uint32_t inRegion = off(pool, cur) % POOL_STEP;
        if (need > SMALL_LIMIT || inRegion + need < POOL_STEP) break;
        // The block would reach a 64 KB boundary: start it just after it.
        uint32_t gap = POOL_STEP - inRegion;
        if (gap < MIN_BLOCK) gap = MIN_BLOCK;
        if (uint64_t(need) + gap > size_of(cur)) {
            if (cur == pool.top) {
                if (!grow(pool)) return nullptr;
            } else {
                cur = at(pool, links(cur)->next);
            }
            continue;
        }
        char* nb = cur + gap;
        POOL_UNPOISON(nb, MIN_BLOCK);
        hdr(nb)->prev = gap;
        hdr(nb)->size = size_of(cur) - gap;
        hdr(cur)->size = gap;
        if (gap > pool.spareMax) pool.spareMax = gap;
        if (cur == pool.top) {
            insert_after(pool, cur, nb);
            pool.top = nb;
        } else {
            push_head(pool, nb);
            hdr(nb + size_of(nb))->prev = size_of(nb);
        }
        cur = nb;
        break;
    }
    // A walk that ended at the top block found no other block where a block of
    // this size can stand (too small, or a boundary in the way): none larger can either.
    if (walked && cur == pool.top && need - 1 < pool.spareMax) pool.spareMax = need - 1;
    if (size_of(cur) - need < MIN_BLOCK) {
        if (cur == pool.top) {
            if (!grow(pool)) return nullptr; // the top block is always split
        } else {
            need = size_of(cur);
        }
    }
    if (need < size_of(cur)) {
        char* nb = cur + need;
        POOL_UNPOISON(nb, MIN_BLOCK);
        hdr(nb)->prev = need | USED;
        hdr(nb)->size = size_of(cur) - need;
        take_place(pool, cur, nb);
        if (cur == pool.top)
            pool.top = nb;
        else
            hdr(nb + size_of(nb))->prev = size_of(nb);
        hdr(cur)->size = need | USED;
    } else {
        hdr(cur)->size |= USED;
        hdr(cur + need)->prev = hdr(cur)->size;
        unlink_block(pool, cur);
    }
    POOL_POISON(cur + HEADER, need - HEADER);
    POOL_UNPOISON(cur + HEADER, n);
    return cur + HEADER;
}

void pool_free(Pool& pool, void* p) {
    if (!p) return;
    char* blk = block_of(pool, p);
    if (!blk) return; // not a block in use: ignore rather than corrupt the lists
    POOL_UNPOISON(blk + HEADER, MIN_BLOCK - HEADER); // room for the list links
    hdr(blk)->size &= ~USED;
    char* after = blk + size_of(blk);
    uint32_t before = hdr(blk)->prev;
    if (before != 0 && !(before & USED)) {
        char* prev = blk - before;
        hdr(prev)->size += size_of(blk);
        hdr(after)->prev = hdr(prev)->size;
        blk = prev;
    } else {
        push_head(pool, blk);
    }
    if (!(hdr(after)->size & USED)) {
        hdr(blk)->size += size_of(after);
        if (after == pool.top) {
            unlink_block(pool, blk);
            take_place(pool, after, blk);
            pool.top = blk;
        } else {
            unlink_block(pool, after);
        }
    }
    POOL_POISON(blk + MIN_BLOCK, size_of(blk) - MIN_BLOCK);
    if (blk != pool.top) {
        hdr(blk + size_of(blk))->prev = size_of(blk);
        if (size_of(blk) > pool.spareMax) pool.spareMax = size_of(blk);
        return;
    }
    uint32_t size = size_of(blk);
    if (size > SHRINK_ABOVE) {
        uint32_t cut = (size - POOL_STEP) / POOL_STEP * POOL_STEP;
        hdr(blk)->size = size - cut;
        vm_decommit(blk + size - cut, cut);
        pool.committed -= cut;
    }
}

std::vector<PoolBlockInfo> pool_blocks(const Pool& pool) {
    std::vector<PoolBlockInfo> out;
    uint32_t o = 0;
    while (pool.base && o < pool.committed) {
        const char* b = pool.base + o;
        uint32_t size = size_of(b);
        out.push_back({o, size, (hdr(b)->size & USED) != 0});
        if (size == 0) break;
        o += size;
    }
    return out;
}

std::vector<uint32_t> pool_free_list(const Pool& pool) {
    std::vector<uint32_t> out;
    for (const char* b = pool.head; b && out.size() <= pool.committed / MIN_BLOCK;
         b = links(b)->next == NIL ? nullptr : pool.base + links(b)->next)
        out.push_back(uint32_t(b - pool.base));
    return out;
}

bool pool_check(const Pool& pool, const char** why) {
    auto fail = [&](const char* text) {
        if (why) *why = text;
        return false;
    };
    if (!pool.base) return fail("pool not open");
    std::vector<PoolBlockInfo> blocks = pool_blocks(pool);
    uint64_t end = 0;
    uint32_t prevWord = 0;
    size_t freeCount = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const PoolBlockInfo& b = blocks[i];
        if (b.size < MIN_BLOCK || b.size % 8 != 0) return fail("bad block size");
        if (hdr(pool.base + b.offset)->prev != prevWord) return fail("boundary tag differs");
        if (!b.used) {
            ++freeCount;
            if (i > 0 && !blocks[i - 1].used) return fail("two free blocks side by side");
        }
        prevWord = hdr(pool.base + b.offset)->size;
        end = uint64_t(b.offset) + b.size;
    }
    if (end != pool.committed) return fail("blocks do not end at the committed end");
    if (blocks.empty() || blocks.back().used) return fail("no free block at the end");
    if (pool.top != pool.base + blocks.back().offset) return fail("top is not the last block");
    if (pool.committed % POOL_STEP != 0) return fail("committed size not in 64 KB units");
    std::vector<uint32_t> list = pool_free_list(pool);
    if (list.size() != freeCount) return fail("free list length differs from free blocks");
    uint32_t prevLink = NIL;
    for (uint32_t o : list) {
        const char* b = pool.base + o;
        if (hdr(b)->size & USED) return fail("used block in the free list");
        if (links(b)->prev != prevLink) return fail("back link differs");
        prevLink = o;
    }
    if (list.empty() || pool.base + list.back() != pool.top) return fail("top is not last in list");
    return true;
}

Pool& program_pool() {
    pool_init();
    return programPool;
}

void pool_init() {
    if (programPool.base) return;
    if (!pool_open(programPool, POOL_ARENA_SIZE)) {
        std::fputs("\nMemory allocation error\n", stdout);
        std::fflush(stdout);
        std::exit(4);
    }
}

void* pool_alloc(size_t n) {
    return pool_alloc(program_pool(), n);
}

void pool_free(void* p) {
    if (p) pool_free(programPool, p);
}
