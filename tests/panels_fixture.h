// A temporary drive C: and the two panels reset for each test; message boxes
// are counted and answered with OK instead of being shown.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "panels/panel.h"
#include "panels/sort.h"
#include "platform/drives.h"
#include "ui/window.h"

namespace {

// A fresh directory from mkdtemp stands as drive C:, so every "C:\\..." path in the tests resolves
// inside it.
struct TempDrive {
    std::string dir;
    TempDrive() {
        char tmpl[] = "/tmp/dkreadXXXXXX";
        dir = mkdtemp(tmpl);
        set_drive_table({Drive{'C', dir, false}});
    }
    ~TempDrive() {
        // The directory is removed through the shell. A failure is recorded as a test failure and
        // does not stop the run.
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0) ADD_FAILURE() << "cleanup failed";
    }
    // The file holds size bytes of 'x', so the entry read back has exactly that size.
    void file(const std::string& name, size_t size) {
        std::ofstream(dir + "/" + name, std::ios::binary) << std::string(size, 'x');
    }
    void sub(const std::string& name) { mkdir((dir + "/" + name).c_str(), 0755); }
};

// The message box hook lambda captures nothing, so it reaches the fixture's box count through this
// pointer, which SetUp sets.
int* counter = nullptr;

struct PanelFixture : ::testing::Test {
    TempDrive drive;
    int boxes = 0;
    // Both panels start from the same known state: no entries, no tags, not shown, name sort, full
    // style, the "*" filter and a page of 19 rows. Hidden files are off.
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
        // Each message box adds one to boxes and is answered with 'y', so tests can check how many
        // boxes a step raised.
        message_box_hook = [](const char*, const char*, int) {
            ++*counter;
            return int('y');
        };
    }
    void TearDown() override {
        message_box_hook = nullptr;
        // Any panel a test opened is closed, the right one first.
        for (int i = 1; i >= 0; i--)
            if (panels[i].window) close_panel(i);
    }
    // The path is always read into panel 0.
    Panel& read(const char* path) {
        Panel& p = panels[0];
        snprintf(p.path, sizeof p.path, "%s", path);
        read_directory(p);
        return p;
    }
    std::vector<std::string> names(const Panel& p) {
        std::vector<std::string> v;
        for (int k = 0; k < p.count; k++)
            v.push_back(p.entries[k]->name);
        return v;
    }
};

// Totals always equal what the entries say.
void expect_true_totals(const Panel& p, const char* what) {
    // The tagged count and bytes are recounted from the entries' own flags and sizes, so they can
    // be compared with the panel's running totals.
    int count = 0;
    uint64_t bytes = 0;
    for (int k = 0; k < p.count; k++)
        if (p.entries[k]->tagged) {
            count++;
            bytes += p.entries[k]->size;
        }
    EXPECT_EQ(p.taggedCount, count) << what;
    EXPECT_EQ(p.taggedBytes, bytes) << what;
}

} // namespace
