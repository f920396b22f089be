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
#include "ui/window.h"

namespace {

struct TempDrive {
    std::string dir;
    TempDrive() {
        char tmpl[] = "/tmp/dkreadXXXXXX";
        dir = mkdtemp(tmpl);
        set_drive_table({Drive{'C', dir, false}});
    }
    ~TempDrive() {
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0) ADD_FAILURE() << "cleanup failed";
    }
    void file(const std::string& name, size_t size) {
        std::ofstream(dir + "/" + name, std::ios::binary) << std::string(size, 'x');
    }
    void sub(const std::string& name) { mkdir((dir + "/" + name).c_str(), 0755); }
};

int* counter = nullptr;

struct PanelFixture : ::testing::Test {
    TempDrive drive;
    int boxes = 0;
    void SetUp() override {
        allocate_panels();
        for (int i = 0; i < 2; i++) {
            free_entries(panels[i]);
            panels[i].showing = false;
            panels[i].window = nullptr;
            panels[i].taggedCount = 0;
            panels[i].taggedBytes = 0;
            panels[i].notReady = false;
            panels[i].pageSize = 19;
            panels[i].sort = SORT_NAME;
            panels[i].style = STYLE_FULL;
            panels[i].type = TYPE_FILES;
            set_filter(panels[i], "*");
        }
        settings.hidden = false;
        counter = &boxes;
        message_box_hook = [](const char*, const char*, int) {
            ++*counter;
            return int('y');
        };
    }
    void TearDown() override { message_box_hook = nullptr; }
    Panel& read(const char* path) {
        Panel& p = panels[0];
        snprintf(p.path, sizeof p.path, "%s", path);
        read_directory(p);
        return p;
    }
    std::vector<std::string> names(const Panel& p) {
        std::vector<std::string> v;
        for (int k = 0; k < p.count; k++) v.push_back(p.entries[k]->name);
        return v;
    }
};

} // namespace

TEST_F(PanelFixture, RootHasNoDotDotAndSubdirectoryStartsWithIt) {
    drive.sub("docs");
    drive.file("b.txt", 3);
    drive.file("a.txt", 5);
    Panel& p = read("C:\\");
    EXPECT_EQ(names(p), (std::vector<std::string>{"docs", "a.txt", "b.txt"}));
    EXPECT_EQ(p.entries[0]->sortClass, 'A');
    EXPECT_EQ(p.entries[1]->size, 5u);
    read("C:\\docs");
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
    EXPECT_EQ(names(p), (std::vector<std::string>{".hiddendir", "z", ".secret"}));
    EXPECT_EQ(p.entries[2]->sortClass, 'C');
    settings.hidden = false;
}

TEST_F(PanelFixture, TagsSurviveReReadAndTotalsFollowDeletion) {
    drive.file("a", 100);
    drive.file("b", 200);
    drive.file("c", 300);
    Panel& p = read("C:\\");
    for (int k = 0; k < p.count; k++) set_tag(p, k, 1);
    EXPECT_EQ(p.taggedCount, 3);
    EXPECT_EQ(p.taggedBytes, 600u);
    unlink((drive.dir + "/b").c_str());
    drive.file("d", 50);
    read_directory(p);
    EXPECT_EQ(p.taggedCount, 2);
    EXPECT_EQ(p.taggedBytes, 400u);
    for (int k = 0; k < p.count; k++)
        EXPECT_EQ(p.entries[k]->tagged, strcmp(p.entries[k]->name, "d") != 0) << p.entries[k]->name;
    // Forgetting tags: taggedCount cleared first.
    p.taggedCount = 0;
    read_directory(p);
    EXPECT_EQ(p.taggedBytes, 0u);
    for (int k = 0; k < p.count; k++) EXPECT_FALSE(p.entries[k]->tagged);
}

TEST_F(PanelFixture, UnsortedReReadKeepsTagsOnSameNames) {
    drive.file("x1", 1);
    drive.file("x2", 2);
    Panel& p = panels[0];
    p.sort = SORT_UNSORTED;
    read("C:\\");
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
    EXPECT_EQ(p.taggedCount, 1);
    EXPECT_FALSE(p.entries[0]->tagged);
}

TEST_F(PanelFixture, MissingDirectoryGoesUpToAnExistingParent) {
    drive.sub("a");
    Panel& p = read("C:\\a\\gone\\deeper");
    EXPECT_STREQ(p.path, "C:\\a");
    EXPECT_EQ(boxes, 0);
}

TEST_F(PanelFixture, AtMost4096Entries) {
    for (int i = 0; i < 4100; i++) drive.file("f" + std::to_string(i), 0);
    Panel& p = read("C:\\");
    EXPECT_EQ(p.count, 4096);
}

TEST_F(PanelFixture, GoUpPutsCursorOnDirectoryLeft) {
    for (int i = 0; i < 30; i++) drive.sub("d" + std::to_string(100 + i));
    Panel& p = read("C:\\");
    place_cursor_on_name(p, "d125");
    change_directory(panels, 0, "d125", false);
    EXPECT_STREQ(p.path, "C:\\d125");
    EXPECT_EQ(p.cursorRow + p.top, 0);
    change_directory(panels, 0, "..", false);
    EXPECT_STREQ(p.path, "C:\\");
    ASSERT_NE(current_entry(p), nullptr);
    EXPECT_STREQ(current_entry(p)->name, "d125");
    EXPECT_STREQ(p.previousPath, "C:\\d125");
}
