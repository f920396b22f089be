// Loaded directory trees kept in step with the directories the file
// commands remove, create and move.
#include "config/settings.h"
#include "fileops/tree_upkeep.h"
#include "fileops_fixture.h"
#include "tree/tree.h"

using namespace fixture;

namespace {

// Builds a tree for panel 0 from drive C down to the temporary directory, holding a with child
// inner and b, and points the tree cache directory at the temporary directory, restoring the
// setting in TearDown.
struct TreeUpkeep : TempDirTest {
    void SetUp() override {
        TempDirTest::SetUp();
        allocate_panels();
        for (int i = 0; i < 2; i++) {
            release_panel_tree(panels[i]);
            panels[i].type = TYPE_FILES;
            panels[i].style = STYLE_FULL;
            snprintf(panels[i].path, sizeof panels[i].path, "%s", P("").c_str());
        }
        // A tree from the drive down to the temporary directory, with a and b in it.
        TreeNode* node = new_tree_node("C:", nullptr);
        panels[0].tree = node;
        // The path without its leading slash and with a trailing one, so the loop makes one node
        // per component: /tmp/x gives tmp/x/ and the chain C:, tmp, x.
        std::string rest = tmp.path().substr(1) + "/";
        for (size_t cut; (cut = rest.find('/')) != std::string::npos; rest.erase(0, cut + 1))
            node = node->child = new_tree_node(rest.substr(0, cut).c_str(), node);
        tmpNode = node;
        node->child = new_tree_node("a", node);
        node->child->next = new_tree_node("b", node);
        node->child->child = new_tree_node("inner", node->child);
        // The count is recomputed after the nodes were linked by hand.
        panels[0].treeCount = int32_t(count_tree_nodes(panels[0].tree));
        // The earlier setting is saved, an empty string when it was null, so TearDown can put it
        // back.
        savedTreedir = settings.treedir ? settings.treedir : "";
        set_setting_string(settings.treedir, P("").c_str());
        mkdir((tmp / "a").c_str(), 0755);
        mkdir((tmp / "b").c_str(), 0755);
    }
    void TearDown() override {
        for (int i = 0; i < 2; i++)
            release_panel_tree(panels[i]);
        set_setting_string(settings.treedir, savedTreedir.c_str());
        TempDirTest::TearDown();
    }
    TreeNode* tmpNode = nullptr;
    std::string savedTreedir;
};

TEST_F(TreeUpkeep, RemovedDirectoriesLeaveTheTreeOnlyWhenGone) {
    int before = panels[0].treeCount;
    // The directory still exists on disk, so its node and the inner child stay.
    forget_directory_in_trees(panels, P("a")); // still on the disk: kept
    EXPECT_NE(find_tree_node(panels[0].tree, P("a\\inner").c_str()), nullptr);
    rmdir((tmp / "a").c_str());
    forget_directory_in_trees(panels, P("a"));
    EXPECT_EQ(find_tree_node(panels[0].tree, P("a").c_str()), nullptr);
    // Two nodes are gone: a and its child inner.
    EXPECT_EQ(panels[0].treeCount, before - 2);
    EXPECT_NE(find_tree_node(panels[0].tree, P("b").c_str()), nullptr);
}

TEST_F(TreeUpkeep, NewDirectoriesJoinAndTheCacheIsWritten) {
    add_directory_to_tree(panels[0], P(""), "fresh");
    EXPECT_NE(find_tree_node(panels[0].tree, P("fresh").c_str()), nullptr);
    // Adding the node also writes the tree cache for drive C into the tree directory.
    EXPECT_TRUE(exists(tmp / "ro2treeC.dat"));
    // The holder of a tree-style side is the other panel.
    panels[1].style = STYLE_TREE;
    // A tree-style panel 1 shows the tree held by panel 0, and panel 0 holds its own.
    EXPECT_EQ(&tree_holder(panels, 1), &panels[0]);
    EXPECT_EQ(&tree_holder(panels, 0), &panels[0]);
}

TEST_F(TreeUpkeep, MovedDirectoriesTakeTheirSubtree) {
    // The subtree moves along, so inner is now found under its new parent b\a2.
    move_directory_in_tree(panels, 0, P("a"), P("b\\a2"));
    EXPECT_EQ(find_tree_node(panels[0].tree, P("a").c_str()), nullptr);
    EXPECT_NE(find_tree_node(panels[0].tree, P("b\\a2\\inner").c_str()), nullptr);
}

} // namespace
