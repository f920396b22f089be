// Flat tree entries, their branch lines, the tree cursor, the chooser's list and search.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "panels/draw.h"
#include "terminal/screen.h"
#include "tests/tree_test_support.h"
#include "tree/list_view.h"
#include "tree/tree.h"
#include "tree/tree_list.h"

using namespace treetest;

namespace {

// C:
// ├─A
// │ ├─A1
// │ └─A2
// │   └─A21
// └─B
//   └─B1
TreeNode* sample() {
    // Seven nodes in the shape drawn above; add_child keeps insertion order, so pre-order is C:,
    // A, A1, A2, A21, B, B1.
    TreeNode* root = new_tree_node("C:", nullptr);
    TreeNode* a = add_child(root, "A");
    add_child(a, "A1");
    add_child(add_child(a, "A2"), "A21");
    add_child(add_child(root, "B"), "B1");
    return root;
}

// A panel with its own entry array, freed with its entries.
struct OwnPanel {
    // A panel whose entry array is reserved here, unlike the holder panels, which only carry a
    // tree.
    Panel p;
    OwnPanel() { reserve_entries(p, INITIAL_ENTRY_SLOTS); }
    // The array is deleted here as well as its entries, and any tree the panel holds is released.
    ~OwnPanel() {
        free_entries(p);
        delete[] p.entries;
        release_panel_tree(p);
    }
};

// What the tree form of the entry drawing puts on a row, in code page 437 bytes.
std::string drawn(const FileEntry& e, int width) {
    // The whole screen is made the output window and the entry is drawn at its top-left in
    // attribute 0x07.
    set_output_window(1, 1, columns, rows);
    move_cursor(1, 1);
    draw_entry(e, STYLE_TREE, 0x07, false, width);
    std::vector<Cell> cells(static_cast<size_t>(width));
    // The row is read back from cell (0, 0), the 0-based form of the 1-based cursor position used
    // above.
    read_cells(0, 0, cells.data(), width);
    std::string s;
    for (Cell c : cells)
        s += char(cell_char(c));
    // Trailing blanks are trimmed, so the result is only the branch-line bytes and the name.
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

} // namespace

// Entry size holds the branch bits: bit 31 minus d is set when the node or its ancestor at depth d
// has a later sibling. For A1 at depth 2 this gives bit 30 (A is followed by B) plus bit 29 (A1 is
// followed by A2).
TEST(TreeEntries, PreOrderWithDepthsBitsAndIndexes) {
    OwnPanel t, holder;
    holder.p.tree = sample();
    holder.p.treeCount = 7;
    fill_tree_entries(t.p, holder.p);
    ASSERT_EQ(t.p.count, 7);
    // Expected name, depth and branch bits for each entry, in pre-order.
    struct Row {
        const char* name;
        int depth;
        uint64_t bits;
    } rows[] = {
        {"C:", 0, 0},        {"A", 1, 1u << 30},   {"A1", 2, (1u << 30) | (1u << 29)},
        {"A2", 2, 1u << 30}, {"A21", 3, 1u << 30}, {"B", 1, 0},
        {"B1", 2, 0},
    };
    for (int k = 0; k < 7; k++) {
        const FileEntry& e = *t.p.entries[k];
        EXPECT_STREQ(e.name, rows[k].name);
        EXPECT_EQ(e.depth, rows[k].depth) << rows[k].name;
        EXPECT_EQ(e.size, rows[k].bits) << rows[k].name;
        EXPECT_EQ(e.attributes, ATTR_DIRECTORY);
        EXPECT_EQ(e.sortClass, 0);
        EXPECT_FALSE(e.tagged);
        // tree_node_at finds the k-th node in pre-order, and its index field agrees with the entry
        // position.
        TreeNode* node = tree_node_at(holder.p.tree, k);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->index, k);
        EXPECT_STREQ(node->name, rows[k].name);
        EXPECT_EQ(tree_branch_bits(node), rows[k].bits) << rows[k].name;
    }
    // One past the last node gives null.
    EXPECT_EQ(tree_node_at(holder.p.tree, 7), nullptr);
}

// Each ancestor level takes two columns, differing by whether that level still continues below,
// and the node ends with a connector pair that differs between a node with a later sibling and a
// last child.
TEST(TreeEntries, BranchLinesAsDrawn) {
    OwnPanel t, holder;
    holder.p.tree = sample();
    fill_tree_entries(t.p, holder.p);
    // A21 gets a continuing piece for level 1 (A has B after it), a blank piece for level 2 (A2 is
    // last) and the last-child connector.
    const char* expected[] = {
        "C:",
        "\xC3\xC4"
        "A",
        "\xB3 \xC3\xC4"
        "A1",
        "\xB3 \xC0\xC4"
        "A2",
        "\xB3   \xC0\xC4"
        "A21",
        "\xC0\xC4"
        "B",
        "  \xC0\xC4"
        "B1",
    };
    for (int k = 0; k < 7; k++)
        EXPECT_EQ(drawn(*t.p.entries[k], 30), expected[k]) << k;
}

// A 40-deep chain with a sibling added after d35 under d34 gives 42 entries, and pre-order puts
// d35's whole subtree before the sibling.
TEST(TreeEntries, DeepNodesKeepTheirPathAndDrawWithinTheBits) {
    OwnPanel t, holder;
    holder.p.tree = new_tree_node("C:", nullptr);
    TreeNode* n = holder.p.tree;
    for (int d = 1; d <= 40; d++) {
        n = add_child(n, ("d" + std::to_string(d)).c_str());
        // n->parent is d34 here, so the sibling is appended after d35 and becomes entry 41.
        if (d == 35) add_child(n->parent, "sibling");
    }
    fill_tree_entries(t.p, holder.p);
    ASSERT_EQ(t.p.count, 42);
    std::string expected = "C:";
    for (int d = 1; d <= 40; d++)
        expected += "\\d" + std::to_string(d);
    // Entry 40 is d40, and its path keeps all 40 levels even where the entry depth is capped.
    EXPECT_EQ(tree_path_of(t.p, &holder.p, 40), expected);
    for (int k = 0; k < t.p.count; k++) {
        // Stored depths are capped at TREE_ENTRY_DEPTH_MAX, which lets drawing deep rows stay
        // within the 64-bit branch word.
        EXPECT_LE(t.p.entries[k]->depth, TREE_ENTRY_DEPTH_MAX);
        drawn(*t.p.entries[k], 80); // shifts stay within the word
    }
}

// The root's path gets a trailing backslash and every other path joins names with one backslash;
// the result is the same with or without the tree panel.
TEST(TreeEntries, PathOfAnEntryWithAndWithoutTheTree) {
    OwnPanel t, holder;
    holder.p.tree = sample();
    fill_tree_entries(t.p, holder.p);
    const char* expected[] = {"C:\\",           "C:\\A", "C:\\A\\A1", "C:\\A\\A2",
                              "C:\\A\\A2\\A21", "C:\\B", "C:\\B\\B1"};
    for (int k = 0; k < 7; k++) {
        EXPECT_EQ(tree_path_of(t.p, &holder.p, k), expected[k]);
        EXPECT_EQ(tree_path_of(t.p, nullptr, k), expected[k]);
    }
    // An index past the list gives an empty path.
    EXPECT_EQ(tree_path_of(t.p, &holder.p, 7), "");
    // A tree changed since the list was made: the entries still tell the path.
    remove_tree_child(holder.p, "C:\\", "A");
    // After A is removed from the tree, entry 4 still resolves, so the path is built from the
    // entries' names and depths rather than from the nodes.
    EXPECT_EQ(tree_path_of(t.p, &holder.p, 4), "C:\\A\\A2\\A21");
}

// Five thousand children of the root, linked by hand in order; filling must grow the entry array
// to hold all 5001 entries.
TEST(TreeEntries, TreesLargerThanAListingGetALargerArray) {
    OwnPanel t, holder;
    holder.p.tree = new_tree_node("C:", nullptr);
    TreeNode* last = nullptr;
    for (int k = 0; k < 5000; k++) {
        TreeNode* n = new_tree_node(("n" + std::to_string(k)).c_str(), holder.p.tree);
        (last ? last->next : holder.p.tree->child) = n;
        last = n;
    }
    fill_tree_entries(t.p, holder.p);
    EXPECT_EQ(t.p.count, 5001);
    EXPECT_GE(t.p.capacity, 5001);
    EXPECT_STREQ(t.p.entries[5000]->name, "n4999");
}

// For count 100, L 20 and i 50 the cursor goes on line L/2, 0-based row 9, so top is 41. For i 95,
// top stops at count minus L, 80, and the row becomes 15. A list that fits is not scrolled. With L
// 1 the row stays 0.
TEST(TreeCursor, PlacedOnHalfTheListHeight) {
    struct Case {
        int count, L, i;
        int top, cursorRow;
    } cases[] = {
        {10, 20, 7, 0, 7},                            // the list fits: unscrolled
        {100, 20, 5, 0, 5},                           // above the middle
        {100, 20, 10, 1, 9},                          // on line 10 = L/2
        {100, 20, 50, 41, 9},  {100, 20, 95, 80, 15}, // the end not above the last line
        {100, 20, 99, 80, 19}, {100, 21, 50, 41, 9},  {5, 1, 3, 3, 0},
    };
    for (const Case& c : cases) {
        OwnPanel t;
        for (int k = 0; k < c.count; k++)
            t.p.entries[k] = new_entry("");
        t.p.count = c.count;
        // Entry 0 starts tagged, so the check below shows that placing the cursor clears every tag
        // but entry i's.
        t.p.entries[0]->tagged = true;
        place_tree_cursor(t.p, c.i, c.L);
        EXPECT_EQ(t.p.top, c.top) << c.count << " " << c.L << " " << c.i;
        EXPECT_EQ(t.p.cursorRow, c.cursorRow) << c.count << " " << c.L << " " << c.i;
        for (int k = 0; k < c.count; k++)
            EXPECT_EQ(t.p.entries[k]->tagged, k == c.i);
    }
}

TEST(TreeCursor, FollowsTheOtherPanelsDirectory) {
    Panel ps[2];
    reserve_entries(ps[0], INITIAL_ENTRY_SLOTS);
    ps[0].style = STYLE_TREE;
    ps[1].tree = sample();
    snprintf(ps[1].path, sizeof ps[1].path, "C:\\B\\B1");
    fill_tree_entries(ps[0], ps[1]);
    locate_in_tree_panel(ps, 0, "C:\\A\\A2");
    EXPECT_EQ(ps[0].top + ps[0].cursorRow, 3);
    EXPECT_TRUE(ps[0].entries[3]->tagged);
    // A tree that gained a node since the list was made is listed again first.
    add_tree_child(ps[1], "C:\\B", "B0");
    // Panel 0 was filled before B0 was added, so it is refilled (count 8) and B0, appended after
    // B1, is found at index 7.
    locate_in_tree_panel(ps, 0, "C:\\B\\B0");
    EXPECT_EQ(ps[0].count, 8);
    EXPECT_EQ(ps[0].top + ps[0].cursorRow, 7);
    EXPECT_STREQ(ps[0].entries[7]->name, "B0");
    free_entries(ps[0]);
    delete[] ps[0].entries;
    release_panel_tree(ps[1]);
}

// Up and Down scroll only when the cursor is on the first or last line. Page moves shift top and
// cursor together by the height, with top held between 0 and count minus height and the cursor
// clamped to the list. End shows the last page. An empty list does not move.
TEST(ListView, KeysMoveAndScrollByTheRules) {
    struct Step {
        void (*op)(ListView&);
        int64_t top, cursor;
    };
    struct Case {
        int64_t count, top, cursor;
        int height;
        Step step;
    } cases[] = {
        {50, 0, 0, 10, {list_up, 0, 0}},
        {50, 5, 5, 10, {list_up, 4, 4}}, // on the first line: scrolls down
        {50, 5, 8, 10, {list_up, 5, 7}},
        {50, 0, 9, 10, {list_down, 1, 10}},    // on the last line: scrolls up
        {50, 40, 49, 10, {list_down, 40, 49}}, // not past the end
        {50, 25, 27, 10, {list_page_up, 15, 17}},
        {50, 4, 7, 10, {list_page_up, 0, 3}}, // not below 0
        {50, 0, 7, 10, {list_page_up, 0, 0}}, // unscrolled: first line
        {50, 0, 3, 10, {list_page_down, 10, 13}},
        {50, 35, 38, 10, {list_page_down, 45, 48}}, // top stays inside the list
        {50, 45, 46, 10, {list_page_down, 45, 49}}, // past: the cursor to the last entry
        {50, 40, 42, 10, {list_page_down, 40, 49}},
        {7, 0, 2, 10, {list_page_down, 0, 6}},
        {50, 20, 25, 10, {list_home, 0, 0}},
        {50, 0, 0, 10, {list_end, 40, 49}},
        {7, 0, 0, 10, {list_end, 0, 6}},
        {0, 0, 0, 10, {list_down, 0, 0}},
        {0, 0, 0, 10, {list_page_down, 0, 0}},
    };
    for (const Case& c : cases) {
        ListView v;
        v.count = c.count;
        v.top = c.top;
        v.cursor = c.cursor;
        v.height = c.height;
        c.step.op(v);
        EXPECT_EQ(v.top, c.step.top) << c.count << "/" << c.top << "/" << c.cursor;
        EXPECT_EQ(v.cursor, c.step.cursor) << c.count << "/" << c.top << "/" << c.cursor;
    }
    ListView v;
    v.count = 30;
    v.height = 10;
    // With top 0 and height 10, going to 25 puts it on the last line: top 25 minus 9 is 16. Going
    // to 3 puts it on the first line, and 8 is already visible, so top stays 3.
    list_go_to(v, 25);
    EXPECT_EQ(v.top, 16);
    list_go_to(v, 3);
    EXPECT_EQ(v.top, 3);
    list_go_to(v, 8);
    EXPECT_EQ(v.top, 3);
    // The last page starts at count minus height, 20, and the cursor goes to its first line.
    list_show_last_page(v);
    EXPECT_EQ(v.top, 20);
    EXPECT_EQ(v.cursor, 20);
}

// In pre-order the list is C:, bin, System, src, syslog, Sys32, tmp, then the 30-character name, 8
// entries in all. Matching is a case-insensitive prefix search that starts at the cursor entry
// itself.
TEST(TreeSearch, TypingFindsFromTheCursorOnAndCtrlEnterGoesOn) {
    TreeNode* root = new_tree_node("C:", nullptr);
    for (const char* name : {"bin", "System", "src", "syslog", "Sys32", "tmp"})
        add_child(root, name);
    add_child(root, std::string(30, 'a').c_str());
    TreeList list;
    list.view.height = 4;
    tree_list_fill(list, root);
    ASSERT_EQ(list.view.count, 8);
    list.view.cursor = 5; // Sys32
    EXPECT_TRUE(tree_list_type(list, 's'));
    EXPECT_EQ(list.view.cursor, 5); // the cursor entry itself matches
    EXPECT_TRUE(tree_list_type(list, 'Y'));
    EXPECT_EQ(list.view.cursor, 5);
    // A character that makes no prefix match is refused and not added to the search.
    EXPECT_FALSE(tree_list_type(list, 'q')); // no name goes on with "syq"
    EXPECT_STREQ(list.search, "sY");
    // The next match starts after the cursor and wraps: from Sys32 past tmp, the long name, C: and
    // bin to System.
    EXPECT_TRUE(tree_list_next_match(list));
    EXPECT_EQ(list.view.cursor, 2); // wrapped to System
    EXPECT_TRUE(tree_list_next_match(list));
    EXPECT_EQ(list.view.cursor, 4); // syslog
    EXPECT_EQ(list.view.top, 2);
    tree_list_backspace(list);
    EXPECT_STREQ(list.search, "s");
    // After Backspace "sr" is matched from the cursor on syslog, wrapping to src at 3.
    EXPECT_TRUE(tree_list_type(list, 'r'));
    EXPECT_EQ(list.view.cursor, 3);
    // Clears the search directly by ending the string at its first byte.
    list.search[0] = 0;
    for (int k = 0; k < 20; k++)
        EXPECT_TRUE(tree_list_type(list, 'a'));
    // The 21st character is refused because the search holds at most TREE_SEARCH_MAX characters.
    EXPECT_FALSE(tree_list_type(list, 'a')); // the search holds 20 characters
    EXPECT_EQ(strlen(list.search), size_t(TREE_SEARCH_MAX));
    EXPECT_EQ(list.view.cursor, 7);
    free_tree(root);
}

TEST(TreeScale, TwoHundredThousandNodesStayQuick) {
    using clock = std::chrono::steady_clock;
    TreeNode* root = new_tree_node("C:", nullptr);
    // 400 directories of 500 each: 200,401 nodes.
    TreeNode* lastTop = nullptr;
    // Children are linked by hand in creation order, so top399 is the last child of the root.
    for (int a = 0; a < 400; a++) {
        TreeNode* top = new_tree_node(("top" + std::to_string(a)).c_str(), root);
        ASSERT_NE(top, nullptr);
        (lastTop ? lastTop->next : root->child) = top;
        lastTop = top;
        TreeNode* last = nullptr;
        for (int b = 0; b < 500; b++) {
            TreeNode* n = new_tree_node(("leaf" + std::to_string(b)).c_str(), top);
            ASSERT_NE(n, nullptr);
            (last ? last->next : top->child) = n;
            last = n;
        }
    }
    auto t0 = clock::now();
    std::string bytes = encode_tree(root, 1);
    TreeNode* back = nullptr;
    int64_t count = 0;
    // The decode is given the drive letter and the same serial 1 that the encode used, and it must
    // restore every node.
    ASSERT_EQ(decode_tree(bytes, 'C', 1, back, count), TREE_OK);
    EXPECT_EQ(count, 200401);
    free_tree(back);
    TreeList list;
    list.view.height = 20;
    tree_list_fill(list, root);
    list.view.cursor = 0;
    for (char c : std::string("top399"))
        ASSERT_TRUE(tree_list_type(list, c));
    // The root is entry 0 and each top directory is followed by its 500 leaves, so top399 sits at
    // 399 × 501 + 1.
    EXPECT_EQ(list.view.cursor, 399 * 501 + 1);
    EXPECT_EQ(tree_node_path(list.nodes[size_t(list.view.cursor)]), "C:\\top399");
    TreeNode* found = find_tree_node(root, "C:\\top250\\leaf499");
    ASSERT_NE(found, nullptr);
    // The time covers the encode, decode, list fill, typed search and path lookup together.
    double seconds = std::chrono::duration<double>(clock::now() - t0).count();
    EXPECT_LT(seconds, 5.0);
    free_tree(root);
}
