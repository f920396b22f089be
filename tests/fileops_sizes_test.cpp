// Directory size sums: 64-bit totals, links not followed, stopping early,
// and the panel's tagged bytes; the progress bar's arithmetic.
#include "fileops/dialog_ui.h"
#include "fileops/sizes.h"
#include "fileops_fixture.h"
#include "panels/directory.h"
#include "panels/sort.h"

using namespace fixture;

namespace {

using SizeTest = TempDirTest;

// The total counts the hidden file and the 5 GiB sparse file, more than 32 bits can hold, but
// neither symbolic link: the 1000 bytes in outside are left out.
TEST_F(SizeTest, SumsBeyondFourGigabytesWithoutFollowingLinks) {
    mkdir((tmp / "d").c_str(), 0755);
    mkdir((tmp / "d/s").c_str(), 0755);
    write_file(tmp / "d/small", "12345");
    write_file(tmp / "d/s/.hidden", "123");
    int fd = open((tmp / "d/s/sparse").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // ftruncate gives the file a 5 GiB length while allocating no data blocks, so the sum is of
    // lengths.
    ASSERT_EQ(ftruncate(fd, off_t(5) << 30), 0); // 5 GiB without using the space
    close(fd);
    mkdir((tmp / "outside").c_str(), 0755);
    write_file(tmp / "outside/big", std::string(1000, 'o'));
    symlink((tmp / "outside").c_str(), (tmp / "d/dirlink").c_str());
    symlink((tmp / "outside/big").c_str(), (tmp / "d/filelink").c_str());
    int visits = 0;
    SizeWalk walk;
    walk.context = &visits;
    walk.visited = [](void* c) { ++*static_cast<int*>(c); };
    uint64_t total = 0;
    ASSERT_TRUE(directory_size(P("d"), total, walk));
    EXPECT_EQ(total, (uint64_t(5) << 30) + 5 + 3);
    // Two directories are visited, d and d/s; the link to outside is not entered.
    EXPECT_EQ(visits, 2);
}

TEST_F(SizeTest, StoppingKeepsTheOldSize) {
    mkdir((tmp / "d").c_str(), 0755);
    for (int i = 0; i < 5; i++)
        mkdir((tmp / ("d/s" + std::to_string(i))).c_str(), 0755);
    SizeWalk walk;
    int visits = 0;
    walk.context = &visits;
    walk.visited = [](void* c) { ++*static_cast<int*>(c); };
    // The walk is told to stop once three directories were visited.
    walk.stop = [](void* c) { return *static_cast<int*>(c) >= 3; };
    uint64_t total = 77;
    EXPECT_FALSE(directory_size(P("d"), total, walk));
    // A stopped walk returns false and leaves the earlier total of 77 in place, not a partial sum.
    EXPECT_EQ(total, 77u);
}

TEST_F(SizeTest, TaggedDirectoriesAndTaggedBytes) {
    // Drive C is mapped to the root, so the panel path built from the temporary directory resolves
    // to it.
    set_drive_table({{'C', "/", false}});
    mkdir((tmp / "a").c_str(), 0755);
    mkdir((tmp / "b").c_str(), 0755);
    write_file(tmp / "a/x", std::string(100, 'x'));
    write_file(tmp / "b/y", std::string(20, 'y'));
    write_file(tmp / "f", std::string(7, 'f'));
    allocate_panels();
    Panel& p = panels[0];
    free_entries(p);
    p.showing = false;
    p.window = nullptr;
    p.type = TYPE_FILES;
    p.style = STYLE_FULL;
    p.taggedCount = 0;
    p.taggedBytes = 0;
    set_filter(p, "*");
    snprintf(p.path, sizeof p.path, "%s", program(tmp.path()).c_str());
    // The entries are read with the filter "*", then a, b and f are tagged by hand, counting as
    // they go.
    read_directory(p);
    for (int k = 0; k < p.count; k++) {
        std::string n = p.entries[k]->name;
        if (n == "a" || n == "b" || n == "f") {
            p.entries[k]->tagged = true;
            p.taggedCount++;
        }
    }
    ASSERT_EQ(p.taggedCount, 3);
    uint64_t files = 0;
    SizeWalk walk;
    walk.files = &files;
    ASSERT_TRUE(sum_panel_directories(p, walk));
    // 100 from a/x plus 20 from b/y plus 7 from f gives 127.
    EXPECT_EQ(p.taggedBytes, 127u);
    EXPECT_EQ(files, 3u) << "a/x, b/y and f";
    for (int k = 0; k < p.count; k++) {
        std::string n = p.entries[k]->name;
        if (n == "a") {
            EXPECT_EQ(p.entries[k]->size, 100u);
        }
        if (n == "b") {
            // After summing, the entry of b is marked as having a known size.
            EXPECT_TRUE(p.entries[k]->sizeKnown);
        }
    }
    free_entries(p);
}

// The filled cells are width times done over total, capped at width: 99 of 100 on 40 cells gives
// 39, 150 of 100 gives 40, a total of zero gives 0, and the 3:4 ratio of values beyond 32 bits
// gives 30 without overflowing.
TEST(ProgressBar, FilledCells) {
    struct Case {
        uint64_t done, total;
        int width, filled;
    };
    const Case cases[] = {
        {0, 100, 40, 0},
        {50, 100, 40, 20},
        {99, 100, 40, 39},
        {100, 100, 40, 40},
        {150, 100, 40, 40},
        {5, 0, 40, 0},
        {uint64_t(3) << 32, uint64_t(4) << 32, 40, 30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(progress_filled(c.done, c.total, c.width), c.filled) << c.done << "/" << c.total;
}

} // namespace
