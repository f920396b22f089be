// The program's memory pool: one reserved address range committed in 64 KB
// steps, first-fit blocks with boundary tags, neighbours merged on release.
// Blocks of up to 32 KB never straddle a 64 KB boundary. Block sizes are
// multiples of 8 (at least 16), so every pointer handed out is 8-byte aligned.
//
// The program's own buffers (strings, entries, lines) come from here through
// pool_alloc/pool_free (or pool_new/pool_delete for objects); the global
// operator new is left to the standard library.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

constexpr size_t POOL_ARENA_SIZE =
    0x80000000u; // bytes of address space reserved for the program's pool (committed as used)
constexpr uint32_t POOL_STEP = 65536; // commit/decommit unit and boundary spacing

// One pool: the reserved range, the committed part and the free list. The
// program uses one (pool_init/pool_alloc/pool_free); tests make their own.
struct Pool {
    char* base = nullptr;   // start of the reserved range, 64 KB aligned
    uint32_t reserved = 0;  // bytes of address space reserved
    uint32_t committed = 0; // bytes committed from base, a multiple of 64 KB
    char* head = nullptr;   // first block of the free list
    char* top = nullptr;    // the free block ending at the committed end
    uint32_t spareMax = 0;  // no free block but the top one is larger (a bound, not exact)
};

// What a walk over the blocks reports about one block.
struct PoolBlockInfo {
    uint32_t offset = 0; // of the header from the pool's base
    uint32_t size = 0;   // header included
    bool used = false;
};

// Sets up the program's pool (a second call does nothing). On failure writes
// "\nMemory allocation error\n" to standard output and exits with status 4.
void pool_init();
// A block whose usable part holds at least n bytes; null when the pool is exhausted.
void* pool_alloc(size_t n);
// Releases a block from pool_alloc; null is ignored.
void pool_free(void* p);
// The program's pool (set up on first use when pool_init was not called).
Pool& program_pool();

// Reserves arenaSize bytes and commits the first 64 KB as the top block; false on failure.
bool pool_open(Pool& pool, size_t arenaSize);
// Gives the whole range back to the system (for pools made by tests).
void pool_close(Pool& pool);
// pool_alloc on a given pool.
void* pool_alloc(Pool& pool, size_t n);
// pool_free on a given pool.
void pool_free(Pool& pool, void* p);

// Block size the pool uses for a request of n bytes (0 when too large).
uint32_t pool_block_size(size_t n);
// Every block from the base to the committed end, in address order.
std::vector<PoolBlockInfo> pool_blocks(const Pool& pool);
// Offsets of the free blocks in free-list order (the top block last).
std::vector<uint32_t> pool_free_list(const Pool& pool);
// Checks tiling, boundary tags, list links and the top block; false with a reason.
bool pool_check(const Pool& pool, const char** why = nullptr);

// Creates an object in the program's pool; null when the pool is full.
template <class T, class... Args> T* pool_new(Args&&... args) {
    static_assert(alignof(T) <= 8, "pool blocks are 8-byte aligned");
    void* p = pool_alloc(sizeof(T));
    return p ? new (p) T(std::forward<Args>(args)...) : nullptr;
}
// Destroys an object made by pool_new and releases its block.
template <class T> void pool_delete(T* obj) {
    if (!obj) return;
    obj->~T();
    pool_free(obj);
}
