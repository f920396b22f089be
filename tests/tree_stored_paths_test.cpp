// Stored paths: going and storing on the right panel, the window's keys, the ini file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/ini.h"
#include "config/settings.h"
#include "panels/directory.h"
#include "panels/sort.h"
#include "tests/tree_test_support.h"
#include "tree/stored_paths.h"
#include "tree/tree.h"

using namespace treetest;

namespace {

// The two program panels on the temporary drive, as files panels.
struct TwoPanels {
    // Reference to the drive whose T: the panels list; declare TwoPanels after its TempDrive so
    // the panels are released before the folder is removed.
    TempDrive& drive;
    explicit TwoPanels(TempDrive& d) : drive(d) {
        allocate_panels();
        for (int i = 0; i < 2; i++) {
            Panel& p = panels[i];
            p.type = TYPE_FILES;
            p.style = STYLE_FULL;
            p.showing = false;
            set_filter(p, "*");
            snprintf(p.path, sizeof p.path, "T:\\");
            read_directory(p);
        }
        // Stored paths are global as well, so the slots are emptied to keep one test's paths out
        // of the next.
        clear_stored_paths(storedPaths);
    }
    // Frees the entries and any drive tree a test built, and resets the style, since a test may
    // turn panel 0 into a tree panel.
    ~TwoPanels() {
        for (int i = 0; i < 2; i++) {
            free_entries(panels[i]);
            release_panel_tree(panels[i]);
            panels[i].style = STYLE_FULL;
        }
        clear_stored_paths(storedPaths);
    }
};

// Linear scan of the panel's listing by exact, case-sensitive name; an empty listing gives false.
bool has_entry(Panel& p, const char* name) {
    for (int k = 0; k < p.count; k++)
        if (strcmp(p.entries[k]->name, name) == 0) return true;
    return false;
}

} // namespace

// Slot 3 is filled from panel 0 and used from panel 1, so a slot is shared between the panels and
// not tied to the one that stored it.
TEST(StoredPaths, StoreInOnePanelGoInTheOther) {
    TempDrive drive;
    drive.dirs({"work/inner"});
    drive.file("work/plan.txt");
    TwoPanels two(drive);
    snprintf(panels[0].path, sizeof panels[0].path, "T:\\work");
    store_path(panels, 0, 3);
    ASSERT_NE(storedPaths.slot[3], nullptr);
    EXPECT_STREQ(storedPaths.slot[3], "T:\\work");
    // Non-default cursor and depth values, so the reset that going to a stored path performs can
    // be seen.
    panels[1].cursorRow = 2;
    panels[1].depth = 4;
    // Going re-reads the directory, which is why the listing then holds the work folder's file and
    // subfolder.
    go_stored_path(panels, 1, 3);
    EXPECT_STREQ(panels[1].path, "T:\\work");
    EXPECT_TRUE(has_entry(panels[1], "plan.txt"));
    EXPECT_TRUE(has_entry(panels[1], "inner"));
    EXPECT_EQ(panels[1].cursorRow, 0);
    EXPECT_EQ(panels[1].depth, -1);
    // An empty slot does nothing.
    go_stored_path(panels, 1, 4);
    EXPECT_STREQ(panels[1].path, "T:\\work");
}

// A tree-style panel 0 shows panel 1's drive tree, so stored-path actions from either panel aim at
// panel 1, the file panel.
TEST(StoredPaths, ATreePanelStoresItsCursorDirectoryAndSendsTheOtherPanel) {
    TempDrive drive;
    drive.dirs({"alpha/one", "beta"});
    TwoPanels two(drive);
    panels[0].style = STYLE_TREE;
    // The tree is scanned into panels[1].tree, not into the tree panel itself.
    fill_tree_panel(panels, 0); // scans panel 1's drive
    ASSERT_NE(panels[1].tree, nullptr);
    int index = find_tree_node(panels[1].tree, "T:\\alpha\\one")->index;
    ASSERT_GE(index, 0);
    // With top 0 the cursor row equals the node's flat index, so the tree panel's cursor stands on
    // T:\alpha\one.
    panels[0].top = 0;
    panels[0].cursorRow = index;
    EXPECT_EQ(stored_path_target(panels, 0), 1);
    EXPECT_EQ(stored_path_target(panels, 1), 1);
    store_path(panels, 0, 1);
    ASSERT_NE(storedPaths.slot[1], nullptr);
    EXPECT_STREQ(storedPaths.slot[1], "T:\\alpha\\one");
    // Going from the tree panel moves the file panel, while the tree panel's own path stays at the
    // drive root.
    go_stored_path(panels, 0, 1);
    EXPECT_STREQ(panels[1].path, "T:\\alpha\\one");
    EXPECT_STREQ(panels[0].path, "T:\\");
}

// Slots are numbered 0 to 9. Up and Down wrap, and Home and End go to 0 and 9. Enter (13) returns
// 1 only on a filled slot, Esc (27) returns -1, a digit selects its slot and returns 1 only if
// filled, and any other key changes nothing.
TEST(StoredPaths, WindowKeys) {
    StoredPaths paths;
    set_stored_path(paths, 0, "C:\\zero");
    set_stored_path(paths, 5, "C:\\five");
    struct Case {
        int current;
        KeyCode key;
        int after;
        int action;
    } cases[] = {
        {0, KEY_UP, 9, 0},   {9, KEY_DOWN, 0, 0}, {4, KEY_UP, 3, 0}, {4, KEY_DOWN, 5, 0},
        {6, KEY_HOME, 0, 0}, {2, KEY_END, 9, 0},  {0, 13, 0, 1},     {3, 13, 3, 0},
        {3, 27, 3, -1},      {1, '5', 5, 1},      {1, '7', 7, 0},    {2, 'x', 2, 0},
    };
    // stored_paths_key moves the current slot through its reference, so a copy is handed in and
    // checked afterwards.
    for (const Case& c : cases) {
        int current = c.current;
        EXPECT_EQ(stored_paths_key(paths, current, c.key), c.action) << c.current << " " << c.key;
        EXPECT_EQ(current, c.after) << c.current << " " << c.key;
    }
    clear_stored_paths(paths);
}

// Saving writes one "d" plus slot number line per filled slot, and loading brings back exactly
// those slots, with embedded spaces kept.
TEST(StoredPaths, KeptInTheIniFileAcrossARestart) {
    TempDrive drive;
    clear_stored_paths(storedPaths);
    set_stored_path(storedPaths, 0, "C:\\WORK");
    set_stored_path(storedPaths, 7, "T:\\some where\\deep");
    std::string ini = drive.base + "/dk.ini";
    ASSERT_TRUE(save_settings_to(ini));
    std::string text = read_bytes(ini);
    EXPECT_NE(text.find("d0=C:\\WORK"), std::string::npos);
    EXPECT_NE(text.find("d7=T:\\some where\\deep"), std::string::npos);
    // An empty slot writes no line at all, so slot 1 does not appear.
    EXPECT_EQ(text.find("d1="), std::string::npos);
    clear_stored_paths(storedPaths);
    load_settings_from(ini, false);
    ASSERT_NE(storedPaths.slot[0], nullptr);
    ASSERT_NE(storedPaths.slot[7], nullptr);
    EXPECT_STREQ(storedPaths.slot[0], "C:\\WORK");
    EXPECT_STREQ(storedPaths.slot[7], "T:\\some where\\deep");
    // Every slot that was not saved is still null after loading.
    for (int d : {1, 2, 3, 4, 5, 6, 8, 9})
        EXPECT_EQ(storedPaths.slot[d], nullptr) << d;
    clear_stored_paths(storedPaths);
}
