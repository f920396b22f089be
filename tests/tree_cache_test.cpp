// The tree cache file: record format, round trips, damaged files, where it lives.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "platform/files.h"
#include "tests/tree_test_support.h"
#include "tree/tree.h"

using namespace treetest;

namespace {

// The serial as the cache file begins: four bytes, low byte first. 0x12345678 gives 78 56 34 12.
std::string serial_bytes(uint32_t s) {
    return std::string{char(s & 0xFF), char((s >> 8) & 0xFF), char((s >> 16) & 0xFF),
                       char(s >> 24)};
}

// C: with A (holding B) and C, as the system might list them.
TreeNode* sample_tree() {
    TreeNode* root = new_tree_node("C:", nullptr);
    TreeNode* a = add_child(root, "A");
    add_child(a, "B");
    add_child(root, "C");
    return root;
}

} // namespace

TEST(TreeCache, RecordsFollowTheSerialInPreOrder) {
    TreeNode* root = sample_tree();
    // After the serial comes one record per node in pre-order: a depth byte '0' + depth, the name,
    // and a line feed. Here C: is 0, A and C are 1, and B under A is 2.
    EXPECT_EQ(encode_tree(root, 0x12345678), "\x78\x56\x34\x12"
                                             "0C:\n1A\n2B\n1C\n");
    free_tree(root);
}

TEST(TreeCache, DepthsOfTenAndMoreUseTheBytesAfterNine) {
    TreeNode* root = new_tree_node("C:", nullptr);
    TreeNode* n = root;
    for (int d = 1; d <= 12; d++)
        n = add_child(n, "d");
    std::string bytes = encode_tree(root, 0);
    // Depths 10, 11 and 12 are ':', ';' and '<', the bytes after '9'. Twelve levels of d under the
    // root make 13 nodes.
    EXPECT_NE(bytes.find("9d\n:d\n;d\n<d\n"), std::string::npos);
    TreeNode* back = nullptr;
    int64_t count = 0;
    ASSERT_EQ(decode_tree(bytes, 'C', 0, back, count), TREE_OK);
    EXPECT_EQ(count, 13);
    EXPECT_EQ(encode_tree(back, 0), bytes);
    free_tree(back);
    free_tree(root);
}

TEST(TreeCache, DecodeTakesTheDriveLetterAndLinksSiblingsAfterDeepNodes) {
    // The root is stored as C: but decoded as E:, taken from the letter argument. After c at depth
    // 3, d at depth 1 becomes a child of the root, and f at depth 2 after e at depth 2 becomes e's
    // sibling.
    const std::string bytes = serial_bytes(7) + "0C:\n1a\n2b\n3c\n1d\n2e\n2f\n3g\n1h\n";
    TreeNode* root = nullptr;
    int64_t count = 0;
    ASSERT_EQ(decode_tree(bytes, 'E', 7, root, count), TREE_OK);
    EXPECT_EQ(count, 9);
    EXPECT_STREQ(root->name, "E:");
    EXPECT_EQ(shape(root), "E:(a(b(c)),d(e,f(g)),h)");
    EXPECT_TRUE(consistent(root));
    // Encoding writes the new letter, E:, back.
    EXPECT_EQ(encode_tree(root, 7), serial_bytes(7) + "0E:\n1a\n2b\n3c\n1d\n2e\n2f\n3g\n1h\n");
    free_tree(root);
}

TEST(TreeCache, DamagedFilesAreRefused) {
    const std::string s = serial_bytes(0xCAFE);
    struct Case {
        std::string bytes;
        int expected;
    } cases[] = {
        {"", TREE_DAMAGED},
        {"\xFE\xCA", TREE_DAMAGED}, // shorter than the serial
        {s, TREE_DAMAGED},          // no root record
        {serial_bytes(0xBEEF) + "0C:\n", TREE_WRONG_SERIAL},
        {s + "0C:", TREE_DAMAGED},         // root without its line feed
        {s + "0C:\n1A\n2B", TREE_DAMAGED}, // cut in the middle of a record
        {s + "1A\n", TREE_DAMAGED},        // first record is not the root
        {s + "0CC:\n", TREE_DAMAGED},      // root name not a drive
        {s + "0C\n", TREE_DAMAGED},
        {s + "0C:\n2A\n", TREE_DAMAGED},      // depth jumps by two
        {s + "0C:\n1A\n0D:\n", TREE_DAMAGED}, // a second root
        {s + "0C:\n\x01"
             "A\n",
         TREE_DAMAGED},                 // depth byte below "0"
        {s + "0C:\n1\n", TREE_DAMAGED}, // empty name
        {s + "0C:\n1..\n", TREE_DAMAGED},
        {s + "0C:\n1a\\b\n", TREE_DAMAGED},                 // separator inside a name
        {s + std::string("0C:\n1a\0b\n", 9), TREE_DAMAGED}, // NUL inside a name
        {s + "0C:\n1" + std::string(300, 'n') + "\n", TREE_DAMAGED},
        {s + "0C:\n1" + std::string(299, 'n') + "\n", TREE_OK},
        {s + "0C:\n1A\n2B\n1C\n", TREE_OK},
    };
    // Every case decodes with letter C and serial 0xCAFE. The names of 300 and 299 characters mark
    // the longest name accepted.
    for (const Case& c : cases) {
        // The outputs are preset to 1 and -1, so the failure branch proves that decode_tree sets
        // root to null and count to 0 itself.
        TreeNode* root = reinterpret_cast<TreeNode*>(1);
        int64_t count = -1;
        int rc = decode_tree(c.bytes, 'C', 0xCAFE, root, count);
        EXPECT_EQ(rc, c.expected) << testing::PrintToString(c.bytes);
        if (rc == TREE_OK) {
            EXPECT_NE(root, nullptr);
            // On success, count equals the nodes actually linked.
            EXPECT_EQ(count_tree_nodes(root), count);
            free_tree(root);
        } else {
            EXPECT_EQ(root, nullptr);
            EXPECT_EQ(count, 0);
        }
    }
}

// Random bytes follow a valid header whose serial matches, so a refusal may only be TREE_DAMAGED.
// Anything accepted must be a consistent tree that encodes back to the same bytes. The fixed seed
// repeats the same 200 inputs.
TEST(TreeCache, GarbageNeverMakesATree) {
    std::mt19937 random(42);
    for (int round = 0; round < 200; round++) {
        std::string bytes = serial_bytes(1) + "0C:\n";
        int n = int(random() % 200);
        for (int k = 0; k < n; k++)
            bytes += char(random() % 256);
        TreeNode* root = nullptr;
        int64_t count = 0;
        int rc = decode_tree(bytes, 'C', 1, root, count);
        if (rc == TREE_OK) {
            // Whatever was accepted is a well-formed tree that encodes back to the same bytes.
            EXPECT_TRUE(consistent(root));
            EXPECT_EQ(encode_tree(root, 1), bytes);
            free_tree(root);
        } else {
            EXPECT_EQ(rc, TREE_DAMAGED);
        }
    }
}

// The temporary drive appears as T:, and the scan covers the whole drive although the panel is in
// src: 20 nodes, T: plus 19 directories, eleven of them the numbered chain.
TEST(TreeCache, FileRoundTripIsByteForByte) {
    TempDrive drive;
    drive.dirs({"src/core/sub", "src/ui", "docs", "a b/c d", "deep/1/2/3/4/5/6/7/8/9/10/11"});
    Panel p;
    snprintf(p.path, sizeof p.path, "%s", drive.program("src").c_str());
    TreeScanHooks none;
    TreeNode* root = nullptr;
    int64_t count = 0;
    ASSERT_EQ(scan_directory_tree(p.path, false, none, root, count), TREE_OK);
    EXPECT_EQ(count, 20);
    EXPECT_EQ(shape(root),
              "T:(a b(c d),deep(1(2(3(4(5(6(7(8(9(10(11))))))))))),docs,src(core(sub),ui))");
    p.tree = root;
    p.treeCount = int32_t(count);
    p.treeSerial = 0xA1B2C3D4;
    std::string written;
    // With treedir empty, the file goes to the drive's root as ro2tree.dat, and written reports
    // its drive path.
    ASSERT_EQ(write_tree_cache(p, &written), 0);
    EXPECT_EQ(written, "T:\\ro2tree.dat");
    std::string bytes = read_bytes(drive.host("ro2tree.dat"));
    EXPECT_EQ(bytes, encode_tree(root, 0xA1B2C3D4));
    EXPECT_EQ(bytes.substr(0, 8), "\xD4\xC3\xB2\xA1"
                                  "0T:\n");

    int64_t loadedCount = 0;
    int result = -1;
    TreeNode* loaded = load_tree_cache('T', 0xA1B2C3D4, loadedCount, &result);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(result, TREE_OK);
    EXPECT_EQ(loadedCount, count);
    EXPECT_EQ(encode_tree(loaded, 0xA1B2C3D4), bytes);
    free_tree(loaded);

    // Loading needs the serial the file was written with; any other serial gives nullptr and
    // TREE_WRONG_SERIAL.
    EXPECT_EQ(load_tree_cache('T', 0x1111, loadedCount, &result), nullptr);
    EXPECT_EQ(result, TREE_WRONG_SERIAL);
    release_panel_tree(p);
}

TEST(TreeCache, WrittenFileIsHiddenWhereTheFileSystemKeepsTheFlag) {
    TempDrive drive;
    drive.file("probe");
    // The probe shows whether this file system keeps the hidden flag at all; only then is the flag
    // checked on the cache file.
    bool flagsKept = set_path_attributes(drive.program("probe"), ATTR_HIDDEN) == 0;
    Panel p;
    p.tree = sample_tree();
    // Renaming the root to T: points the cache at the temporary drive.
    p.tree->name[0] = 'T';
    ASSERT_EQ(write_tree_cache(p), 0);
    FileInfo info;
    ASSERT_EQ(query_path_info("T:\\ro2tree.dat", info), 0);
    if (flagsKept) {
        EXPECT_TRUE(info.attributes & ATTR_HIDDEN);
    }
    release_panel_tree(p);
}

TEST(TreeCache, PlaceFollowsTreedir) {
    TempDrive drive;
    struct Case {
        const char* treedir;
        char letter;
        const char* expected;
    } cases[] = {
        {"C:\\TREES", 'D', "C:\\TREES\\ro2treeD.dat"},
        {"C:\\TREES\\", 'T', "C:\\TREES\\ro2treeT.dat"},
        {"", 'T', "T:\\ro2tree.dat"},
    };
    for (const Case& c : cases) {
        // With treedir set, the file is ro2tree plus the drive letter, in that directory, with no
        // doubled backslash. An empty treedir means the drive's root and no letter.
        set_setting_string(settings.treedir, c.treedir);
        EXPECT_EQ(tree_cache_path(c.letter), c.expected) << c.treedir;
    }
    // settings is shared with later tests, so treedir goes back to empty.
    set_setting_string(settings.treedir, "");
}

TEST(TreeCache, TreedirGetsOneFilePerDrive) {
    TempDrive drive;
    drive.dirs({"trees"});
    set_setting_string(settings.treedir, drive.program("trees").c_str());
    Panel p;
    p.tree = sample_tree();
    p.tree->name[0] = 'T';
    p.treeSerial = 5;
    ASSERT_EQ(write_tree_cache(p), 0);
    EXPECT_EQ(read_bytes(drive.host("trees/ro2treeT.dat")), encode_tree(p.tree, 5));
    // Nothing is written to the drive's root while treedir is set.
    EXPECT_FALSE(std::filesystem::exists(drive.host("ro2tree.dat")));
    set_setting_string(settings.treedir, "");
    release_panel_tree(p);
}

TEST(TreeCache, UnwritableRootFallsBackToTheUserCache) {
    TempDrive drive;
    // A directory in the way makes the root's file impossible to create.
    drive.dirs({"ro2tree.dat"});
    Panel p;
    p.tree = sample_tree();
    p.tree->name[0] = 'T';
    p.treeSerial = 9;
    std::string written;
    // A directory named ro2tree.dat blocks the root file, so the write still succeeds, but in the
    // user cache as dk/ro2treeT.dat. written is a drive path and is turned into a host path to
    // compare.
    ASSERT_EQ(write_tree_cache(p, &written), 0);
    std::string expected = drive.cache + "/dk/ro2treeT.dat";
    EXPECT_EQ(read_bytes(expected), encode_tree(p.tree, 9));
    std::string host;
    ASSERT_EQ(to_host_path(written, host), 0);
    EXPECT_EQ(host, expected);
    // tree_cache_path and load_tree_cache then find the fallback file.
    EXPECT_EQ(tree_cache_path('T'), written);
    int64_t count = 0;
    TreeNode* loaded = load_tree_cache('T', 9, count);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(records(loaded), "0T:|1A|2B|1C|");
    free_tree(loaded);
    release_panel_tree(p);
}

TEST(TreeCache, TheNewerOfRootAndUserCacheFilesIsLoaded) {
    TempDrive drive;
    std::filesystem::create_directories(drive.cache + "/dk");
    std::string rootFile = drive.host("ro2tree.dat"), userFile = drive.cache + "/dk/ro2treeT.dat";
    std::ofstream(rootFile, std::ios::binary) << serial_bytes(3) + "0T:\n1old\n";
    std::ofstream(userFile, std::ios::binary) << serial_bytes(3) + "0T:\n1new\n";
    // Both places hold a file for T: with serial 3, and load_tree_cache takes the one with the
    // later modification time. age sets a file's time that many seconds back.
    auto age = [](const std::string& f, int seconds) {
        auto t = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(seconds);
        std::filesystem::last_write_time(f, t);
    };
    age(rootFile, 100);
    age(userFile, 10);
    int64_t count = 0;
    TreeNode* t = load_tree_cache('T', 3, count);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(records(t), "0T:|1new|");
    free_tree(t);
    age(userFile, 200);
    t = load_tree_cache('T', 3, count);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(records(t), "0T:|1old|");
    free_tree(t);
    // A damaged newer file gives way to the other one.
    std::ofstream(rootFile, std::ios::binary) << serial_bytes(3) + "0T:\n3bad\n";
    // The root file is now the newest but damaged (depth 3 after depth 1), so the older user file
    // is loaded.
    age(rootFile, 1);
    t = load_tree_cache('T', 3, count);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(records(t), "0T:|1new|");
    free_tree(t);
}

TEST(TreeCache, DamagedFileLoadsNothing) {
    TempDrive drive;
    // Each of these fails with TREE_DAMAGED and count set from 5 to 0: a depth jump, a cut record,
    // and two bytes where the serial needs four.
    const std::string damaged[] = {
        serial_bytes(4) + "0T:\n1a\n3b\n",
        serial_bytes(4) + "0T:\n1a",
        std::string("\x04\x00", 2),
    };
    for (const std::string& bytes : damaged) {
        std::ofstream(drive.host("ro2tree.dat"), std::ios::binary | std::ios::trunc) << bytes;
        int64_t count = 5;
        int result = -1;
        EXPECT_EQ(load_tree_cache('T', 4, count, &result), nullptr);
        EXPECT_EQ(result, TREE_DAMAGED);
        EXPECT_EQ(count, 0);
    }
}

TEST(TreeCache, TheHostsRootIsNeverWritten) {
    TempDrive drive;
    // Drive C: is the host's /, so the file goes to the user cache instead. before is taken first
    // so the check does not depend on a file already at /.
    bool before = std::filesystem::exists("/ro2tree.dat");
    Panel p;
    p.tree = sample_tree(); // "C:" is the host's "/"
    p.treeSerial = 11;
    std::string written;
    ASSERT_EQ(write_tree_cache(p, &written), 0);
    EXPECT_EQ(read_bytes(drive.cache + "/dk/ro2treeC.dat"), encode_tree(p.tree, 11));
    EXPECT_EQ(std::filesystem::exists("/ro2tree.dat"), before);
    EXPECT_EQ(tree_cache_path('C'), written);
    int64_t count = 0;
    TreeNode* loaded = load_tree_cache('C', 11, count);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(records(loaded), "0C:|1A|2B|1C|");
    free_tree(loaded);
    release_panel_tree(p);
}
