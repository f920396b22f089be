// Directory reading: entries, hidden files, ".." handling, tags kept across re-reads.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "config/settings.h"
#include "panels/directory.h"
#include "panels/navigate.h"
#include "panels/panel.h"
#include "panels/sort.h"
#include "platform/drives.h"
#include "tests/panels_fixture.h"
#include "ui/window.h"

TEST_F(PanelFixture, RootHasNoDotDotAndSubdirectoryStartsWithIt) {
    drive.sub("docs");
    drive.file("b.txt", 3);
    drive.file("a.txt", 5);
    Panel& p = read("C:\\");
    // Directories come first (sort class 'A'), then the files by name. The size is the number of
    // bytes written.
    EXPECT_EQ(names(p), (std::vector<std::string>{"docs", "a.txt", "b.txt"}));
    EXPECT_EQ(p.entries[0]->sortClass, 'A');
    EXPECT_EQ(p.entries[1]->size, 5u);
    read("C:\\docs");
    // A subdirectory with nothing in it still lists "..".
    EXPECT_EQ(names(p), (std::vector<std::string>{".."}));
}

TEST_F(PanelFixture, HiddenFilesOnlyWithTheSettingAndAfterOthers) {
    drive.file(".secret", 1);
    drive.sub(".hiddendir");
    drive.file("z", 1);
    Panel& p = read("C:\\");
    EXPECT_EQ(names(p), (std::vector<std::string>{"z"}));
    settings.hidden = true;
    read("C:\\");
    // Hidden names start with a dot. When shown, the hidden directory sorts with the directories
    // first, and the hidden file comes after the plain files in class 'C'.
    EXPECT_EQ(names(p), (std::vector<std::string>{".hiddendir", "z", ".secret"}));
    EXPECT_EQ(p.entries[2]->sortClass, 'C');
    settings.hidden = false;
}

TEST_F(PanelFixture, TagsSurviveReReadAndTotalsFollowDeletion) {
    drive.file("a", 100);
    drive.file("b", 200);
    drive.file("c", 300);
    Panel& p = read("C:\\");
    for (int k = 0; k < p.count; k++)
        set_tag(p, k, 1);
    EXPECT_EQ(p.taggedCount, 3);
    EXPECT_EQ(p.taggedBytes, 600u);
    unlink((drive.dir + "/b").c_str());
    drive.file("d", 50);
    read_directory(p);
    // Tags are kept by name across the re-read. The removed b (200 bytes) leaves 100 + 300 = 400,
    // and the new d starts untagged.
    EXPECT_EQ(p.taggedCount, 2);
    EXPECT_EQ(p.taggedBytes, 400u);
    for (int k = 0; k < p.count; k++)
        EXPECT_EQ(p.entries[k]->tagged, strcmp(p.entries[k]->name, "d") != 0) << p.entries[k]->name;
    // Forgetting tags: taggedCount cleared first.
    p.taggedCount = 0;
    read_directory(p);
    EXPECT_EQ(p.taggedBytes, 0u);
    for (int k = 0; k < p.count; k++)
        EXPECT_FALSE(p.entries[k]->tagged);
}

TEST_F(PanelFixture, TagTotalsStayTrueAcrossReReadsInEveryMode) {
    settings.hidden = true;
    // Each of the ten sort modes reads its own subdirectory with the same set of files.
    for (int mode = 0; mode < 10; mode++) {
        std::string sub = "m" + std::to_string(mode);
        drive.sub(sub);
        std::string d = sub + "/";
        for (auto [name, size] : {std::pair{"a", 100},
                                  {"b", 200},
                                  {"c", 300},
                                  {"README", 10},
                                  {"readme", 20},
                                  {".h", 5},
                                  {"f", 1}})
            drive.file(d + name, size_t(size));
        drive.sub(d + "dir");
        Panel& p = panels[0];
        p.sort = mode;
        read(("C:\\" + sub).c_str());
        for (const char* name : {"b", "c", "readme", ".h", "dir", "f"}) {
            int k = find_entry_by_name(p, name);
            ASSERT_GE(k, 0) << name;
            set_tag(p, k, 1);
        }
        // Entry 0 is ".." and ignores the tag. The totals are b 200 + c 300 + readme 20 + .h 5 + f
        // 1 + dir 0 = 526 over six entries.
        set_tag(p, 0, 1); // ".." never
        expect_true_totals(p, "after tagging");
        EXPECT_EQ(p.taggedCount, 6);
        EXPECT_EQ(p.taggedBytes, 526u);
        unlink((drive.dir + "/" + d + "b").c_str());
        drive.file(d + "e", 50);
        drive.file(d + "f", 999); // a tagged file that changed its size
        read_directory(p);
        std::string what = "mode " + std::to_string(mode);
        expect_true_totals(p, what.c_str());
        for (int k = 0; k < p.count; k++) {
            std::string n = p.entries[k]->name;
            bool kept = n == "c" || n == "readme" || n == ".h" || n == "dir";
            // Whether f keeps its tag after its size changed is not checked. Only the totals must
            // match the entries.
            if (n != "f") {
                EXPECT_EQ(p.entries[k]->tagged, kept) << what << " " << n;
            }
        }
        // Forgetting the tags.
        p.taggedCount = 0;
        read_directory(p);
        expect_true_totals(p, what.c_str());
        EXPECT_EQ(p.taggedCount, 0);
    }
    settings.hidden = false;
}

TEST_F(PanelFixture, TagsOfVanishedAndHiddenEntriesLeaveTheTotals) {
    drive.file("x", 7);
    drive.file(".y", 9);
    settings.hidden = true;
    Panel& p = read("C:\\");
    tag_all(p, 1);
    // Both files tagged: 7 + 9 = 16 bytes. Once an entry is no longer listed, its tag must leave
    // the totals.
    EXPECT_EQ(p.taggedBytes, 16u);
    settings.hidden = false; // the hidden file is no longer listed
    read_directory(p);
    expect_true_totals(p, "hidden off");
    EXPECT_EQ(p.taggedBytes, 7u);
    // The filter "!x *" leaves x out as well, so nothing tagged remains.
    set_filter(p, "!x *"); // nor is a filtered file
    read_directory(p);
    expect_true_totals(p, "filtered");
    EXPECT_EQ(p.taggedCount, 0);
}

TEST_F(PanelFixture, DriveWhoseDirectoryVanishedReadsEmptyOnce) {
    std::string other = drive.dir + "/other";
    drive.sub("other");
    drive.file("other/x", 7);
    // Drive D: maps to a subdirectory of C:'s directory, so removing it makes D: point at nothing.
    set_drive_table({Drive{'C', drive.dir, false}, Drive{'D', other, false}});
    Panel& p = read("D:\\");
    ASSERT_EQ(p.count, 1);
    tag_all(p, 1);
    EXPECT_EQ(p.taggedBytes, 7u);
    std::string cmd = "rm -rf '" + other + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    read_directory(p);
    EXPECT_EQ(p.count, 0);
    expect_true_totals(p, "vanished");
    EXPECT_EQ(boxes, 1) << "Cannot access directory, once";
    EXPECT_TRUE(p.notReady);
    // A second read of the same missing directory raises no further box.
    read_directory(p);
    EXPECT_EQ(boxes, 1) << "afterwards silent";
    // The directory back and the panel changed to it: read again.
    drive.sub("other");
    drive.file("other/y", 3);
    // An empty name re-reads the panel's current path, which exists again, and clears the
    // not-ready state.
    change_directory(panels, 0, "", false);
    EXPECT_FALSE(p.notReady);
    ASSERT_EQ(p.count, 1);
    EXPECT_STREQ(p.entries[0]->name, "y");
}

TEST_F(PanelFixture, UnsortedReReadKeepsTagsOnSameNames) {
    drive.file("x1", 1);
    drive.file("x2", 2);
    Panel& p = panels[0];
    p.sort = SORT_UNSORTED;
    read("C:\\");
    // Unsorted order is whatever the directory gives, so the index of x2 is looked up first.
    int k = p.entries[0]->name == std::string("x2") ? 0 : 1;
    set_tag(p, k, 1);
    read_directory(p);
    EXPECT_EQ(p.taggedCount, 1);
    for (int j = 0; j < p.count; j++)
        EXPECT_EQ(p.entries[j]->tagged, std::string(p.entries[j]->name) == "x2");
}

TEST_F(PanelFixture, DotDotCannotBeTagged) {
    drive.sub("d");
    drive.file("d/f", 1);
    Panel& p = read("C:\\d");
    tag_all(p, 1);
    // Only f is tagged; ".." stays untagged.
    EXPECT_EQ(p.taggedCount, 1);
    EXPECT_FALSE(p.entries[0]->tagged);
}

TEST_F(PanelFixture, MissingDirectoryGoesUpToAnExistingParent) {
    drive.sub("a");
    // Missing levels are dropped until an existing directory is reached, without a message box.
    Panel& p = read("C:\\a\\gone\\deeper");
    EXPECT_STREQ(p.path, "C:\\a");
    EXPECT_EQ(boxes, 0);
}

TEST_F(PanelFixture, EveryEntryIsListed) {
    for (int i = 0; i < 10000; i++)
        drive.file("f" + std::to_string(i), 0);
    Panel& p = read("C:\\");
    EXPECT_EQ(p.count, 10000);
    EXPECT_FALSE(p.truncated);
    // In name order, "f9999" is the greatest of the ten thousand names, so it must come last.
    EXPECT_STREQ(p.entries[p.count - 1]->name, "f9999");
    EXPECT_EQ(boxes, 0);
}

TEST_F(PanelFixture, GoUpPutsCursorOnDirectoryLeft) {
    for (int i = 0; i < 30; i++)
        drive.sub("d" + std::to_string(100 + i));
    Panel& p = read("C:\\");
    place_cursor_on_name(p, "d125");
    change_directory(panels, 0, "d125", false);
    EXPECT_STREQ(p.path, "C:\\d125");
    // Entering a directory puts the cursor on its first entry, "..".
    EXPECT_EQ(p.cursorRow + p.top, 0);
    change_directory(panels, 0, "..", false);
    EXPECT_STREQ(p.path, "C:\\");
    ASSERT_NE(current_entry(p), nullptr);
    // Going up places the cursor on the directory just left and keeps that path as the previous
    // one.
    EXPECT_STREQ(current_entry(p)->name, "d125");
    EXPECT_STREQ(p.previousPath, "C:\\d125");
}
