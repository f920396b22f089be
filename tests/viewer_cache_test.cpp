// The viewer's block cache: four blocks at most, the oldest read dropped,
// and files that shrink, fail or are no files at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/viewer_test_file.h"
#include "viewer/view_cache.h"

namespace {

// Offsets passed to the read hook, in call order; each test that reads it clears it first.
std::vector<int64_t> reads;

// Has the same signature as view_read_hook. It records the offset, seeks there and reads with
// fread, so a short read at the end of the file comes back as a short count with err still 0.
size_t logged_read(std::FILE* s, int64_t offset, void* buffer, size_t n, int& err) {
    reads.push_back(offset);
    std::fseek(s, long(offset), SEEK_SET);
    err = 0;
    return std::fread(buffer, 1, n, s);
}

// Each byte depends on its offset, so a byte taken from the wrong position usually compares
// unequal.
std::string pattern(size_t n) {
    std::string s(n, ' ');
    for (size_t i = 0; i < n; i++)
        s[i] = char(i * 7 + i / 251);
    return s;
}

// Start offsets of the first blockCount entries of f.blocks, in array order.
std::vector<int64_t> cached_starts(const ViewFile& f) {
    std::vector<int64_t> starts;
    for (int i = 0; i < f.blockCount; i++)
        starts.push_back(f.blocks[i].start);
    return starts;
}

} // namespace

TEST(ViewerCache, KeepsFourBlocksAndDropsTheOldestRead) {
    const int64_t B = VIEW_BLOCK_SIZE;
    std::string content = pattern(size_t(6 * B + 10));
    ViewTestFile t(content);
    auto saved = view_read_hook;
    view_read_hook = logged_read;
    reads.clear();
    // Each offset block * B + 5 lies inside exactly one block, so each access needs that one
    // block.
    for (int64_t block : {0, 1, 2, 3, 1, 4, 0})
        EXPECT_EQ(viewer_byte_at(t.file, block * B + 5), uint8_t(content[size_t(block * B + 5)]));
    view_read_hook = saved;
    // Block 1 was used again but not read again; 4 dropped block 0, the oldest read.
    EXPECT_EQ(reads, (std::vector<int64_t>{0, B, 2 * B, 3 * B, 4 * B, 0}));
    // Trace: reads of 0, B, 2B and 3B fill the cache, and block 1 is a hit. 4B drops block 0, and
    // reading 0 again drops B, the oldest read left. The array then lists the newest read first.
    EXPECT_EQ(cached_starts(t.file), (std::vector<int64_t>{0, 4 * B, 3 * B, 2 * B}));
    EXPECT_EQ(viewer_byte_at(t.file, 6 * B + 9), uint8_t(content.back()));
    // The content holds 6 * B + 10 bytes, so this offset equals the size and is past the end.
    EXPECT_EQ(viewer_byte_at(t.file, 6 * B + 10), -1);
    EXPECT_EQ(viewer_byte_at(t.file, -1), -1);
    EXPECT_EQ(t.file.blockCount, VIEW_CACHE_BLOCKS);
    viewer_empty_cache(t.file);
    EXPECT_EQ(t.file.blockCount, 0);
}

TEST(ViewerCache, AFileThatShrinksIsShownAsItIsNow) {
    ViewTestFile t(pattern(40000));
    ASSERT_EQ(t.file.size, 40000);
    // The file shrinks on disk while the viewer still holds its size of 40000 from opening.
    ASSERT_EQ(truncate(t.path.c_str(), 20000), 0);
    EXPECT_EQ(viewer_byte_at(t.file, 30000), -1);
    EXPECT_TRUE(t.file.shrunk);
    EXPECT_EQ(t.file.size, 20000);
    EXPECT_EQ(viewer_byte_at(t.file, 19999), uint8_t(pattern(20000).back()));
    EXPECT_EQ(t.file.readError, 0);
    // Reading again takes the size anew; a grown file shows its new end.
    ASSERT_EQ(truncate(t.path.c_str(), 50000), 0);
    view_reload(t.file);
    EXPECT_EQ(t.file.size, 50000);
    // Extending with truncate fills the new bytes with zeros.
    EXPECT_EQ(viewer_byte_at(t.file, 49999), 0);
}

TEST(ViewerCache, AReadErrorEndsTheFileWhereItStruck) {
    ViewTestFile t(pattern(40000));
    auto saved = view_read_hook;
    // The lambda captures nothing, so it converts to the hook type. It fails every read at or past
    // the first block and lets the first block through.
    view_read_hook = [](std::FILE* s, int64_t offset, void* buffer, size_t n, int& err) -> size_t {
        if (offset >= VIEW_BLOCK_SIZE) {
            err = EIO;
            return 0;
        }
        return logged_read(s, offset, buffer, n, err);
    };
    EXPECT_GE(viewer_byte_at(t.file, 100), 0);
    EXPECT_EQ(viewer_byte_at(t.file, 20000), -1);
    view_read_hook = saved;
    EXPECT_EQ(t.file.readError, EIO);
    // The size is cut back to the offset of the failed read.
    EXPECT_EQ(t.file.size, VIEW_BLOCK_SIZE);
    EXPECT_EQ(viewer_byte_at(t.file, 20000), -1); // not asked for again
}

// An empty file opens with size 0. Failed opens return the errno value and leave f.stream null.
TEST(ViewerCache, OpenFailsWithTheSystemsReason) {
    ViewTestFile t("");
    EXPECT_EQ(t.file.size, 0);
    EXPECT_EQ(viewer_byte_at(t.file, 0), -1);
    ViewFile f;
    EXPECT_EQ(view_open(f, (t.dir + "/missing").c_str()), ENOENT);
    EXPECT_NE(view_open(f, t.dir.c_str()), 0); // a directory cannot be read as a file
    EXPECT_EQ(f.stream, nullptr);
}
