// Scanning a drive and keeping its tree in step with listings and file operations.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "panels/directory.h"
#include "tests/tree_test_support.h"
#include "tree/tree.h"

using namespace treetest;

namespace {

// Scans all of T:, expects TREE_OK, and hands back the count if asked.
TreeNode* scan(const TempDrive& drive, bool hidden = false, int64_t* count = nullptr) {
    TreeScanHooks none;
    TreeNode* root = nullptr;
    int64_t n = 0;
    EXPECT_EQ(scan_directory_tree("T:", hidden, none, root, n), TREE_OK);
    if (count) *count = n;
    return root;
}

// A panel at path whose listing holds these directories (and a file).
struct ListedPanel {
    Panel p;
    std::vector<FileEntry> store;
    std::vector<FileEntry*> slots;
    std::vector<std::string> names;
    // Entries point into store, and names point into names. Every name is pushed before any data()
    // pointer is taken, and store is sized once, so no later growth moves them. ".." comes first,
    // and file.txt, which is not a directory, comes last.
    ListedPanel(const std::string& path, std::vector<std::string> dirs, bool truncated = false) {
        snprintf(p.path, sizeof p.path, "%s", path.c_str());
        dirs.insert(dirs.begin(), "..");
        names = dirs;
        names.push_back("file.txt");
        store.resize(dirs.size() + 1);
        for (size_t k = 0; k < dirs.size(); k++) {
            store[k].name = names[k].data();
            store[k].attributes = ATTR_DIRECTORY;
        }
        store.back().name = names.back().data();
        for (FileEntry& e : store)
            slots.push_back(&e);
        p.entries = slots.data();
        p.count = int32_t(slots.size());
        p.capacity = p.count;
        p.truncated = truncated;
    }
    // entries points into this object's vectors, so it is cleared before they go.
    ~ListedPanel() {
        release_panel_tree(p);
        p.entries = nullptr;
    }
};

std::vector<std::string> child_names(const TreeNode* node) {
    std::vector<std::string> names;
    for (const TreeNode* c = node->child; c; c = c->next)
        names.push_back(c->name);
    return names;
}

using Names = std::vector<std::string>;

} // namespace

TEST(TreeScan, FindsDirectoriesOnlyAndLeavesLinksAndHiddenOnes) {
    TempDrive drive;
    drive.dirs({"A/B", "C", ".hid/inner"});
    drive.file("A/file.txt");
    std::filesystem::create_directory_symlink(drive.host("A"), drive.host("linkA"));
    std::filesystem::create_directory_symlink(drive.root, drive.host("A/B/loop"));
    int64_t count = 0;
    TreeNode* root = scan(drive, false, &count);
    ASSERT_NE(root, nullptr);
    // Only directories are kept: the file, linkA and the loop back to the root are left out. The
    // count of 4 is T:, A, B and C; with hidden, .hid and inner add 2.
    EXPECT_EQ(shape(root), "T:(A(B),C)");
    EXPECT_EQ(count, 4);
    EXPECT_TRUE(consistent(root));
    free_tree(root);
    root = scan(drive, true, &count);
    EXPECT_EQ(shape(root), "T:(.hid(inner),A(B),C)");
    EXPECT_EQ(count, 6);
    free_tree(root);
}

TEST(TreeScan, ChildrenKeepTheSystemsListingOrder) {
    TempDrive drive;
    drive.dirs({"m", "b", "x", "a", "q"});
    std::vector<FileInfo> records;
    FindHandle h = nullptr;
    // The system's own listing of T:'s directories, in its own order, to compare with the tree's
    // children.
    ASSERT_EQ(find_first("T:\\*", ATTR_MUST_HAVE_DIRECTORY | ATTR_DIRECTORY, h, records, 100), 0);
    find_close(h);
    Names listed;
    for (const FileInfo& r : records)
        listed.push_back(r.name);
    TreeNode* root = scan(drive);
    EXPECT_EQ(child_names(root), listed);
    free_tree(root);
}

TEST(TreeScan, StopsWhenAskedAndKeepsNothing) {
    TempDrive drive;
    drive.dirs({"a/b/c", "d/e"});
    struct Counter {
        int polls = 0;
        int64_t lastFound = 0;
    } counter;
    TreeScanHooks hooks;
    hooks.context = &counter;
    // cancelled is true on the third poll. scan_directory_tree then returns TREE_STOPPED and
    // clears root and count, although they were preset; by then progress had reported more than
    // one directory.
    hooks.cancelled = [](void* c) { return ++static_cast<Counter*>(c)->polls > 2; };
    hooks.progress = [](void* c, int64_t found) { static_cast<Counter*>(c)->lastFound = found; };
    TreeNode* root = reinterpret_cast<TreeNode*>(1);
    int64_t count = 7;
    EXPECT_EQ(scan_directory_tree("T:", false, hooks, root, count), TREE_STOPPED);
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(counter.polls, 3);
    EXPECT_GT(counter.lastFound, 1);
}

TEST(TreeScan, MoreThanTwentyThousandDirectoriesWaiting) {
    TempDrive drive;
    const int n = 20500;
    for (int k = 0; k < n; k++)
        std::filesystem::create_directory(drive.host("d" + std::to_string(k)));
    drive.dirs({"d20499/last"});
    int64_t count = 0;
    TreeNode* root = scan(drive, false, &count);
    ASSERT_NE(root, nullptr);
    // 20500 directories wait at the root at once. The count is those plus T: and last, which sits
    // at depth 2.
    EXPECT_EQ(count, n + 2);
    EXPECT_EQ(count_tree_nodes(root), count);
    TreeNode* last = find_tree_node(root, "T:\\d20499\\last");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->depth, 2);
    free_tree(root);
}

TEST(TreeFind, ComponentsWithoutCaseAndExactNamesFirst) {
    TreeNode* root = new_tree_node("C:", nullptr);
    TreeNode* work = add_child(root, "Work");
    TreeNode* upper = add_child(work, "SRC");
    TreeNode* lower = add_child(work, "src");
    struct Case {
        const char* path;
        TreeNode* expected;
    } cases[] = {
        {"C:\\", root},           {"c:", root},
        {"C:\\work", work},       {"C:\\WORK\\", work},
        {"C:\\Work\\src", lower}, {"C:\\Work\\SRC", upper},
        {"C:\\Work\\Src", upper}, {"C:\\Work\\none", nullptr},
        {"D:\\Work", nullptr},    {"C:\\Work\\src\\x", nullptr},
    };
    // The drive letter and components match without case, and a trailing backslash is allowed. An
    // exact match wins: src finds lower and SRC finds upper, while Src matches neither exactly and
    // the test expects upper. Another drive or a missing component gives nullptr.
    for (const Case& c : cases)
        EXPECT_EQ(find_tree_node(root, c.path), c.expected) << c.path;
    EXPECT_EQ(tree_node_path(lower), "C:\\Work\\src");
    // The root's path keeps its backslash, C:\.
    EXPECT_EQ(tree_node_path(root), "C:\\");
    free_tree(root);
}

TEST(TreeMerge, AddsAndRemovesDirectoriesOfTheListedNode) {
    TempDrive drive;
    drive.dirs({"w/alpha/deep/er", "w/beta", "w/gamma"});
    ListedPanel lp(drive.program("w"), {"beta", "delta", "Aardvark", "gamma", "zulu"});
    int64_t count = 0;
    lp.p.tree = scan(drive, false, &count);
    drive.dirs({"w/delta", "w/Aardvark", "w/zulu"});
    std::filesystem::remove_all(drive.host("w/alpha"));
    lp.p.treeCount = int32_t(count);
    lp.p.treeSerial = 77;
    // The tree was scanned before the disk changed: 7 nodes, T:, w, alpha, deep, er, beta and
    // gamma. Merging drops alpha with its two descendants and adds delta, Aardvark and zulu: 7 - 3
    // + 3.
    ASSERT_EQ(count, 7);
    // merge_listing returns true when it changed the tree.
    ASSERT_TRUE(merge_listing(lp.p));
    TreeNode* w = find_tree_node(lp.p.tree, "T:\\w");
    // New directories go in front, the last in name order first; the rest stay in name order.
    EXPECT_EQ(child_names(w), (Names{"zulu", "delta", "Aardvark", "beta", "gamma"}));
    EXPECT_EQ(lp.p.treeCount, 7 - 3 + 3);
    EXPECT_EQ(count_tree_nodes(lp.p.tree), lp.p.treeCount);
    EXPECT_TRUE(consistent(lp.p.tree));
    // The cache file was rewritten with the merged tree.
    EXPECT_EQ(read_bytes(drive.host("ro2tree.dat")), encode_tree(lp.p.tree, 77));
    // A second merge of the same listing changes nothing.
    EXPECT_FALSE(merge_listing(lp.p));
}

TEST(TreeMerge, NothingOutsideTheTreeOrForTreeAndInfoPanels) {
    TempDrive drive;
    drive.dirs({"w/a"});
    ListedPanel lp(drive.program("w"), {"b"});
    lp.p.tree = scan(drive);
    drive.dirs({"w/b"});
    lp.p.treeCount = 3;
    lp.p.style = STYLE_TREE;
    // There is no merge for a tree-style panel, an info panel, or a path with no node in the tree.
    // Each returns false, and w keeps only a.
    EXPECT_FALSE(merge_listing(lp.p));
    lp.p.style = STYLE_FULL;
    lp.p.type = TYPE_INFO;
    EXPECT_FALSE(merge_listing(lp.p));
    lp.p.type = TYPE_FILES;
    snprintf(lp.p.path, sizeof lp.p.path, "T:\\nowhere");
    EXPECT_FALSE(merge_listing(lp.p));
    EXPECT_EQ(shape(lp.p.tree), "T:(w(a))");
}

TEST(TreeMerge, AListingCutShortTakesNothingAway) {
    TempDrive drive;
    drive.dirs({"w/a", "w/b", "w/c"});
    ListedPanel lp(drive.program("w"), {"a", "n"}, true);
    lp.p.tree = scan(drive);
    drive.dirs({"w/n"});
    lp.p.treeCount = 5;
    // The listing is marked truncated, so b and c, which are missing from it, stay. n is added,
    // and the count goes from 5 to 6.
    EXPECT_TRUE(merge_listing(lp.p));
    EXPECT_EQ(shape(lp.p.tree), "T:(w(a,b,c,n))");
    EXPECT_EQ(lp.p.treeCount, 6);
}

TEST(TreeMerge, LinksToDirectoriesAreNotAdded) {
    TempDrive drive;
    drive.dirs({"w/real"});
    ListedPanel lp(drive.program("w"), {"real", "link", "new"});
    lp.p.tree = scan(drive);
    lp.p.treeCount = 3;
    std::filesystem::create_directory_symlink(drive.host("w/real"), drive.host("w/link"));
    drive.dirs({"w/new"});
    // link is listed as a directory but is a link on disk, so only new is added.
    EXPECT_TRUE(merge_listing(lp.p));
    EXPECT_EQ(shape(lp.p.tree), "T:(w(new,real))");
}

TEST(TreeMerge, DirectoryReadLoadsTheCacheAndMergesIt) {
    TempDrive drive;
    drive.dirs({"w/old/sub", "w/keep"});
    allocate_panels();
    Panel& p = panels[0];
    snprintf(p.path, sizeof p.path, "%s", drive.program("w").c_str());
    p.type = TYPE_FILES;
    p.style = STYLE_FULL;
    panels[1].type = TYPE_FILES;
    panels[1].style = STYLE_FULL;
    read_directory(p);
    // read_directory finds no cache file yet and leaves tree null.
    ASSERT_EQ(p.tree, nullptr); // no cache yet
    int64_t count = 0;
    p.tree = scan(drive, false, &count);
    p.treeCount = int32_t(count);
    // The cache gets p.volumeSerial as its serial, and after the next read the tree's serial
    // equals it.
    p.treeSerial = p.volumeSerial;
    ASSERT_EQ(write_tree_cache(p), 0);
    release_panel_tree(p);

    std::filesystem::remove_all(drive.host("w/old"));
    drive.dirs({"w/made"});
    // This read loads the cache and merges w's listing, dropping old and sub and adding made: 4
    // nodes, T:, w, keep and made. The file on disk then holds the merged tree.
    read_directory(p);
    ASSERT_NE(p.tree, nullptr);
    EXPECT_EQ(shape(p.tree), "T:(w(keep,made))");
    EXPECT_EQ(p.treeCount, 4);
    EXPECT_EQ(p.treeSerial, p.volumeSerial);
    int64_t reloaded = 0;
    TreeNode* onDisk = load_tree_cache('T', p.volumeSerial, reloaded);
    ASSERT_NE(onDisk, nullptr);
    EXPECT_EQ(shape(onDisk), "T:(w(keep,made))");
    free_tree(onDisk);
    release_panel_tree(p);
    free_entries(p);
}

TEST(TreeEdit, AddRemoveAndMove) {
    Panel ps[2];
    snprintf(ps[0].path, sizeof ps[0].path, "C:\\w");
    snprintf(ps[1].path, sizeof ps[1].path, "C:\\x");
    // Each case starts from the same 6 nodes: C:, w, a, inner, b and x. Relative names resolve
    // against panel 0's path, C:\w.
    auto reset = [&] {
        release_panel_tree(ps[0]);
        ps[0].tree = new_tree_node("C:", nullptr);
        TreeNode* w = add_child(ps[0].tree, "w");
        add_child(add_child(w, "a"), "inner");
        add_child(w, "b");
        add_child(ps[0].tree, "x");
        ps[0].treeCount = 6;
    };
    struct Case {
        const char* from;
        const char* to;
        bool changed;
        const char* shape;
        int count;
    } moves[] = {
        {"a", "c", true, "C:(w(b,c(inner)),x)", 6},                    // rename in place
        {"a", "A", true, "C:(w(A(inner),b),x)", 6},                    // letter case only
        {"a", "C:\\x", true, "C:(w(b),x(a(inner)))", 6},               // into an existing directory
        {"a", "C:\\x\\new", true, "C:(w(b),x(new(inner)))", 6},        // moved and renamed
        {"C:\\w\\a", "..", true, "C:(a(inner),w(b),x)", 6},            // ".." is the parent of w
        {"\\w\\b", "\\x", true, "C:(w(a(inner)),x(b))", 6},            // rooted names
        {"a", "D:\\elsewhere", true, "C:(w(b),x)", 4},                 // off the drive
        {"C:\\w", "C:\\w\\a\\inner", false, "C:(w(a(inner),b),x)", 6}, // not into itself
        {"missing", "y", false, "C:(w(a(inner),b),x)", 6},
    };
    for (const Case& m : moves) {
        reset();
        // move_tree_node returns whether the tree changed. A move off the drive removes a with
        // inner, taking the count from 6 to 4. A move into its own subtree, or of a missing name,
        // changes nothing.
        EXPECT_EQ(move_tree_node(ps, m.from, m.to, 0), m.changed) << m.from << " -> " << m.to;
        EXPECT_EQ(shape(ps[0].tree), m.shape) << m.from << " -> " << m.to;
        EXPECT_EQ(ps[0].treeCount, m.count) << m.from;
        EXPECT_TRUE(consistent(ps[0].tree)) << m.from;
    }
    reset();
    // A tree-style panel 1 means panel 0 holds the tree; old names are relative to panel 1.
    ps[1].style = STYLE_TREE;
    snprintf(ps[1].path, sizeof ps[1].path, "C:\\w");
    // With index 1, b is C:\w\b.
    EXPECT_TRUE(move_tree_node(ps, "b", "C:\\x\\b", 1));
    EXPECT_EQ(shape(ps[0].tree), "C:(w(a(inner)),x(b))");

    reset();
    // add_tree_child refuses a name already there and a missing parent; z ends up after a and b,
    // and the count becomes 7. remove_tree_child finds A without case and takes a with inner, 7 to
    // 5; a second removal fails.
    EXPECT_TRUE(add_tree_child(ps[0], "C:\\w", "z"));
    EXPECT_FALSE(add_tree_child(ps[0], "C:\\w", "z"));
    EXPECT_FALSE(add_tree_child(ps[0], "C:\\none", "z"));
    EXPECT_EQ(child_names(find_tree_node(ps[0].tree, "C:\\w")), (Names{"a", "b", "z"}));
    EXPECT_EQ(ps[0].treeCount, 7);
    EXPECT_TRUE(remove_tree_child(ps[0], "C:\\w", "A"));
    EXPECT_FALSE(remove_tree_child(ps[0], "C:\\w", "a"));
    EXPECT_EQ(shape(ps[0].tree), "C:(w(b,z),x)");
    EXPECT_EQ(ps[0].treeCount, 5);
    release_panel_tree(ps[0]);
}
