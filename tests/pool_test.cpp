/*
 * Tests the arena allocator in core/base/pool against its block walk, free-list view and
 * consistency check. Offsets are measured from pool.base to a block's start, 8 bytes before the
 * pointer handed out. The expectations include several rules. Memory is committed in 64 KiB units
 * from a 64 KiB-aligned base. Block sizes are the request plus 8, rounded to 8 with a minimum of
 * 16. Small blocks never cross a 64 KiB boundary. Freed neighbours merge, and the last freed block
 * is reused first. The top block shrinks after a large release. Random runs cross-check contents
 * and structure together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "core/base/pool.h"

namespace {

// Each test works on a pool of its own, never the program's.
class PoolTest : public ::testing::Test {
  protected:
    // Each test gets a fresh arena of POOL_ARENA_SIZE bytes and closes it in TearDown.
    void SetUp() override { ASSERT_TRUE(pool_open(pool, POOL_ARENA_SIZE)); }
    void TearDown() override { pool_close(pool); }

    // The payload starts 8 bytes after the block start.
    uint32_t offset_of(void* p) { return uint32_t(static_cast<char*>(p) - pool.base) - 8; }
    // The block that starts at offset, as the walk reports it.
    PoolBlockInfo block_at(uint32_t offset) {
        for (const PoolBlockInfo& b : pool_blocks(pool))
            if (b.offset == offset) return b;
        // The failure is recorded but an empty info is returned so the test can go on.
        ADD_FAILURE() << "no block at " << offset;
        return {};
    }
    void expect_sound() {
        // pool_check stores a reason in why when it finds a fault.
        const char* why = "";
        EXPECT_TRUE(pool_check(pool, &why)) << why;
    }

    Pool pool;
};

TEST_F(PoolTest, FreshPoolIsOneTopBlock) {
    // A fresh pool has one 64 KiB unit committed, held as a single free top block at offset 0,
    // which is also the only free-list entry.
    EXPECT_EQ(pool.committed, 65536u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pool.base) % 65536, 0u);
    auto blocks = pool_blocks(pool);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].size, 65536u);
    EXPECT_FALSE(blocks[0].used);
    EXPECT_EQ(pool_free_list(pool), std::vector<uint32_t>{0});
    expect_sound();
}

TEST_F(PoolTest, BlockSizes) {
    // For example, 100 + 8 = 108 rounds to 112, 9 + 8 = 17 rounds to 24, and 0 + 8 is raised to
    // 16.
    const std::pair<size_t, uint32_t> cases[] = {{0, 16},    {1, 16},       {7, 16},  {8, 16},
                                                 {9, 24},    {13, 24},      {16, 24}, {17, 32},
                                                 {100, 112}, {32760, 32768}};
    for (const auto& [n, size] : cases) {
        EXPECT_EQ(pool_block_size(n), size) << n;
        void* p = pool_alloc(pool, n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u) << n;
        PoolBlockInfo b = block_at(offset_of(p));
        EXPECT_EQ(b.size, size) << n;
        EXPECT_TRUE(b.used);
        std::memset(p, 0xAB, n);
    }
    expect_sound();
    // Anything past the arena gives size 0 and null; size_t(-1), where adding 8 would overflow,
    // must also give null.
    EXPECT_EQ(pool_block_size(POOL_ARENA_SIZE + 1), 0u);
    EXPECT_EQ(pool_alloc(pool, POOL_ARENA_SIZE + 1), nullptr);
    EXPECT_EQ(pool_alloc(pool, size_t(-1)), nullptr);
}

TEST_F(PoolTest, SmallBlockMovesPastBoundary) {
    // Fill up to 1000 bytes below the boundary with one large block.
    void* a = pool_alloc(pool, 65536 - 1000 - 8);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(offset_of(a), 0u);
    // A 2008-byte block would cross 65536, so it starts there and the 1000 bytes below are left
    // free.
    void* b = pool_alloc(pool, 2000);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(offset_of(b), 65536u);
    PoolBlockInfo gap = block_at(65536 - 1000);
    EXPECT_FALSE(gap.used);
    EXPECT_EQ(gap.size, 1000u);
    // The gap is first in the list and takes the next small request.
    EXPECT_EQ(pool_free_list(pool).front(), 65536u - 1000);
    // An 8-byte request needs a 16-byte block, which fits at the start of the gap.
    void* c = pool_alloc(pool, 8);
    EXPECT_EQ(offset_of(c), 65536u - 1000);
    expect_sound();
}

TEST_F(PoolTest, BlockEndingExactlyAtBoundaryIsMoved) {
    void* a = pool_alloc(pool, 65536 - 24 - 8);
    ASSERT_EQ(offset_of(a), 0u);
    void* b = pool_alloc(pool, 16); // block of 24 would end at the boundary
    EXPECT_EQ(offset_of(b), 65536u);
    // The 24 bytes skipped below the boundary stay free.
    EXPECT_FALSE(block_at(65536 - 24).used);
    expect_sound();
}

TEST_F(PoolTest, GapBelowSixteenBytesTakesSixteen) {
    void* a = pool_alloc(pool, 65528 - 8); // block of 65528: the top starts 8 bytes below
    ASSERT_EQ(offset_of(a), 0u);
    EXPECT_EQ(pool.committed, 131072u); // the top block was too small to be split
    void* b = pool_alloc(pool, 8);
    // The 8 bytes below the boundary are too few for a 16-byte block, so the skipped gap runs from
    // 65528 to 65544 and b starts 8 bytes past the boundary.
    EXPECT_EQ(offset_of(b), 65528u + 16);
    PoolBlockInfo gap = block_at(65528);
    EXPECT_FALSE(gap.used);
    EXPECT_EQ(gap.size, 16u);
    expect_sound();
}

TEST_F(PoolTest, LargeBlocksMayCrossBoundaries) {
    void* a = pool_alloc(pool, 65536 - 1000 - 8);
    // A 40008-byte block is not held to the boundary rule and starts in the gap at 64536.
    void* b = pool_alloc(pool, 40000);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(offset_of(b), 65536u - 1000);
    // Writing all of it shows the memory past the boundary is committed.
    std::memset(b, 1, 40000);
    pool_free(pool, a);
    pool_free(pool, b);
    expect_sound();
}

TEST_F(PoolTest, SmallRequestsNeverCrossBoundaries) {
    std::mt19937 rng(7);
    std::vector<std::pair<void*, size_t>> live;
    for (int i = 0; i < 3000; ++i) {
        // About a third of the requests go up to 32760 bytes and the rest up to 200, all within
        // the small range.
        size_t n = rng() % 3 == 0 ? rng() % 32760 + 1 : rng() % 200 + 1;
        void* p = pool_alloc(pool, n);
        ASSERT_NE(p, nullptr);
        uint32_t at = uint32_t(static_cast<char*>(p) - pool.base);
        // Offset within the unit plus the request must not pass the next boundary.
        EXPECT_LE(at % 65536 + n, 65536u) << "request " << n << " at " << at;
        live.push_back({p, n});
        if (rng() % 2 && !live.empty()) {
            size_t k = rng() % live.size();
            pool_free(pool, live[k].first);
            live.erase(live.begin() + long(k));
        }
    }
    expect_sound();
}

TEST_F(PoolTest, ThreeNeighboursMergeInAnyOrder) {
    // Starting sorted, next_permutation runs all 6 release orders.
    int order[3] = {0, 1, 2};
    do {
        void* blocks[3];
        for (void*& b : blocks)
            b = pool_alloc(pool, 100);
        void* guard = pool_alloc(pool, 100); // keeps them away from the top block
        uint32_t first = offset_of(blocks[0]);
        for (int i : order) {
            pool_free(pool, blocks[i]);
            // Checking after each release catches a half-merged state.
            expect_sound();
        }
        PoolBlockInfo merged = block_at(first);
        EXPECT_FALSE(merged.used);
        // Three 112-byte blocks merge into 336.
        EXPECT_EQ(merged.size, 3 * 112u);
        // The merged block and the top.
        EXPECT_EQ(pool_free_list(pool).size(), 2u);
        pool_free(pool, guard);
        expect_sound();
        // Releasing guard joins the merged block, guard and top into one.
        ASSERT_EQ(pool_blocks(pool).size(), 1u); // back to one top block
    } while (std::next_permutation(order, order + 3));
}

TEST_F(PoolTest, LastReleasedBlockIsReusedFirst) {
    void* a = pool_alloc(pool, 100);
    void* b = pool_alloc(pool, 100);
    void* c = pool_alloc(pool, 100);
    void* d = pool_alloc(pool, 100);
    pool_free(pool, a);
    pool_free(pool, c);
    // c was freed last, so it heads the list; 50 bytes needs 64 and fits in the 112-byte block.
    EXPECT_EQ(pool_alloc(pool, 50), c);
    EXPECT_EQ(pool_alloc(pool, 50), a);
    pool_free(pool, b);
    pool_free(pool, d);
    expect_sound();
}

TEST_F(PoolTest, BlockBelowTopMergesIntoTop) {
    void* a = pool_alloc(pool, 100);
    void* b = pool_alloc(pool, 200);
    uint32_t bOffset = offset_of(b);
    pool_free(pool, b);
    auto blocks = pool_blocks(pool);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_TRUE(blocks[0].used);
    EXPECT_EQ(blocks[1].offset, bOffset);
    // b sat just below the top, so the top now starts at b and is the only free block.
    EXPECT_EQ(pool.top, pool.base + bOffset);
    EXPECT_EQ(pool_free_list(pool), std::vector<uint32_t>{bOffset});
    pool_free(pool, a);
    expect_sound();
}

TEST_F(PoolTest, FreeingBetweenUsedAndTopMakesNewTop) {
    void* a = pool_alloc(pool, 100);
    void* b = pool_alloc(pool, 100);
    void* c = pool_alloc(pool, 100);
    pool_free(pool, a); // pushed at the head, before the top
    pool_free(pool, c); // merges into the top
    pool_free(pool, b); // joins a and the top: one block
    expect_sound();
    EXPECT_EQ(pool_blocks(pool).size(), 1u);
    EXPECT_EQ(pool_free_list(pool), std::vector<uint32_t>{0});
}

TEST_F(PoolTest, TopShrinksAfterLargeRelease) {
    void* small = pool_alloc(pool, 100);
    void* big = pool_alloc(pool, 1000000);
    ASSERT_NE(big, nullptr);
    std::memset(big, 0x5A, 1000000);
    EXPECT_GE(pool.committed, 1000000u);
    // Releasing a block of about a million bytes must give back commitment, leaving a top of one
    // to two units that ends exactly at committed.
    pool_free(pool, big);
    expect_sound();
    PoolBlockInfo top = pool_blocks(pool).back();
    EXPECT_GE(top.size, 65536u);
    EXPECT_LT(top.size, 131072u);
    EXPECT_EQ(pool.committed, top.offset + top.size);
    EXPECT_EQ(pool.committed % 65536, 0u);
    // The released range can be committed again.
    void* again = pool_alloc(pool, 1000000);
    ASSERT_NE(again, nullptr);
    // Writing the whole range shows the given-back pages are usable again.
    std::memset(again, 0x11, 1000000);
    pool_free(pool, again);
    pool_free(pool, small);
    expect_sound();
}

TEST_F(PoolTest, TopIsNeverHandedOutWhole) {
    // A request of exactly the top block's size commits more first.
    void* a = pool_alloc(pool, 65536 - 8);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(pool.committed, 131072u);
    auto blocks = pool_blocks(pool);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_FALSE(blocks[1].used);
    EXPECT_EQ(blocks[1].size, 65536u);
    expect_sound();
}

TEST_F(PoolTest, ExhaustedArenaReturnsNull) {
    Pool small;
    ASSERT_TRUE(pool_open(small, 4 * 65536));
    std::vector<void*> got;
    // 30000-byte requests are small, so each 64 KiB unit holds at most two 30008-byte blocks; the
    // loop stops at the first null.
    while (void* p = pool_alloc(small, 30000))
        got.push_back(p);
    EXPECT_GE(got.size(), 6u);
    // Commitment never exceeds the arena size given to pool_open.
    EXPECT_LE(small.committed, 4 * 65536u);
    const char* why = "";
    EXPECT_TRUE(pool_check(small, &why)) << why;
    for (void* p : got)
        pool_free(small, p);
    EXPECT_TRUE(pool_check(small, &why)) << why;
    // After freeing everything, the space can be handed out again.
    EXPECT_NE(pool_alloc(small, 30000), nullptr);
    pool_close(small);
}

TEST_F(PoolTest, RandomWorkKeepsContentsAndStructure) {
    std::mt19937 rng(12345);
    struct Live {
        unsigned char* p;
        size_t n;
        unsigned char fill;
    };
    std::vector<Live> live;
    for (int step = 0; step < 20000; ++step) {
        if (live.empty() || rng() % 100 < 55) {
            // One request in ten is up to 300000 bytes, zero included; the rest are under 600.
            size_t n = rng() % 10 == 0 ? rng() % 300000 : rng() % 600;
            auto* p = static_cast<unsigned char*>(pool_alloc(pool, n));
            ASSERT_NE(p, nullptr);
            // Each block gets its own fill byte, checked before release to catch overlapping
            // blocks.
            unsigned char fill = static_cast<unsigned char>(rng());
            std::memset(p, fill, n);
            live.push_back({p, n, fill});
        } else {
            size_t k = rng() % live.size();
            Live l = live[k];
            for (size_t i = 0; i < l.n; ++i)
                ASSERT_EQ(l.p[i], l.fill) << "overwritten block";
            pool_free(pool, l.p);
            // Swapping with the last entry removes in constant time; order does not matter.
            live[k] = live.back();
            live.pop_back();
        }
        // A full check every 500 steps keeps the run affordable.
        if (step % 500 == 0) {
            const char* why = "";
            ASSERT_TRUE(pool_check(pool, &why)) << why << " at step " << step;
        }
    }
    for (const Live& l : live)
        pool_free(pool, l.p);
    expect_sound();
    EXPECT_EQ(pool_blocks(pool).size(), 1u);
    // With all freed, one block remains and committed stays under three units, so the top shrank.
    EXPECT_LT(pool.committed, 131072u + 65536u);
}

TEST_F(PoolTest, ForeignAndDoubleReleasesAreIgnored) {
    void* a = pool_alloc(pool, 40);
    void* b = pool_alloc(pool, 40);
    int local = 0;
    // A pointer outside the pool, null, and a second release of a must all leave the pool sound.
    pool_free(pool, &local);
    pool_free(pool, nullptr);
    pool_free(pool, a);
    pool_free(pool, a);
    expect_sound();
    pool_free(pool, b);
    expect_sound();
}

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer, stray accesses to pool memory are reported.
TEST_F(PoolTest, SanitizerSeesStrayAccesses) {
    char* p = static_cast<char*>(pool_alloc(pool, 20));
    // guard keeps p's block from merging into the top after release.
    void* guard = pool_alloc(pool, 20);
    p[19] = 1; // inside the request
    // p[20] is inside the 32-byte block but past the 20-byte request, yet it must still be
    // reported; EXPECT_DEATH runs it in a child process.
    EXPECT_DEATH(p[20] = 1, "AddressSanitizer");
    pool_free(pool, p);
    EXPECT_DEATH(p[17] = 1, "AddressSanitizer");
    pool_free(pool, guard);
}
#endif

TEST(ProgramPool, InitIsIdempotentAndObjectsWork) {
    // A second pool_init must leave the program pool's base unchanged.
    pool_init();
    char* base = program_pool().base;
    pool_init();
    EXPECT_EQ(program_pool().base, base);
    struct Record {
        int a;
        double b;
        char* c;
    };
    // pool_new builds the object in the program pool and pool_delete releases it, after which the
    // pool must still check sound.
    Record* r = pool_new<Record>(Record{1, 2.5, nullptr});
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->a, 1);
    EXPECT_EQ(r->b, 2.5);
    EXPECT_GE(reinterpret_cast<char*>(r), base);
    pool_delete(r);
    EXPECT_TRUE(pool_check(program_pool()));
}

} // namespace
