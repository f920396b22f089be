// The information view: its figures against statvfs and /proc/meminfo, the
// used space in allocation units, the count line, the volume lines by the
// number of list rows, and the view following the other panel.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/base/strings.h"
#include "panels/directory.h"
#include "panels/info.h"
#include "panels/sort.h"
#include "platform/drives.h"
#include "tests/menu_test_screen.h"

using namespace uitest;

namespace {

struct InfoFixture : ::testing::Test {
    std::string dir;
    char cwd[4096] = {}; // changing a panel's directory moves the process's too
    std::unique_ptr<Screen> screen;

    void start(int screenRows = 25, int screenColumns = 80, bool fullscreen = true) {
        if (!cwd[0] && !getcwd(cwd, sizeof cwd)) cwd[0] = 0;
        screen.reset(); // the previous screen puts its globals back first
        screen = std::make_unique<Screen>(screenRows, screenColumns);
        settings.fullscreen = fullscreen;
        listRows = compute_list_rows(screenRows, fullscreen);
        char tmpl[] = "/tmp/dkinfoXXXXXX";
        dir = mkdtemp(tmpl);
        set_drive_table({Drive{'C', "/", false}});
        for (int i = 0; i < 2; i++) {
            Panel& p = panels[i];
            delete p.window;
            p.window = nullptr;
            free_entries(p);
            p.showing = false;
            p.notReady = false;
            p.taggedCount = 0;
            p.cursorRow = p.top = 0;
            p.sort = SORT_NAME;
            p.style = STYLE_FULL;
            p.type = i == 0 ? TYPE_INFO : TYPE_FILES;
            set_filter(p, "*");
            snprintf(p.path, sizeof p.path, "%s", program(dir).c_str());
        }
    }
    void TearDown() override {
        for (int i = 1; i >= 0; i--) {
            delete panels[i].window;
            panels[i].window = nullptr;
            panels[i].showing = false;
            panels[i].type = TYPE_FILES;
        }
        if (cwd[0] && chdir(cwd) != 0) ADD_FAILURE() << cwd;
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0) ADD_FAILURE();
    }
    static std::string program(const std::string& host) {
        std::string p = "C:";
        for (char c : host)
            p += c == '/' ? '\\' : c;
        return p;
    }
    void file(const std::string& name, size_t size) {
        std::ofstream(dir + "/" + name, std::ios::binary) << std::string(size, 'x');
    }
    // Reads the described panel and shows both: the info view on the left.
    void show() {
        read_directory(panels[1]);
        open_panel(1);
        open_panel(0);
    }
    // Interior row r of the info panel (the left one), columns 1..I.
    std::string info_row(int r) { return text_at(r, 1, columns / 2 - 2); }
    static std::string trimmed(std::string s) {
        size_t a = s.find_first_not_of(' ');
        if (a == std::string::npos) return "";
        return s.substr(a, s.find_last_not_of(' ') - a + 1);
    }
};

uint64_t meminfo_total() {
    std::ifstream f("/proc/meminfo");
    std::string key;
    uint64_t kb = 0;
    while (f >> key >> kb) {
        if (key == "MemTotal:") return kb * 1024;
        f.ignore(1000, '\n');
    }
    return 0;
}

// A figure line as the view must show it: the number right-aligned to column 12 + D.
std::string figure(uint64_t value, int D, const std::string& text) {
    std::string num = format_number(value, 11 + D);
    return std::string(size_t(12 + D) - num.size(), ' ') + num + text;
}

} // namespace

TEST_F(InfoFixture, FiguresMatchStatvfsAndMeminfo) {
    for (int width : {80, 132}) {
        start(25, width);
        file("a.txt", 10);
        int D = width == 132 ? 13 : 0;
        // The free space may move while the test runs: compare a few times.
        bool same = false;
        for (int attempt = 0; attempt < 5 && !same; attempt++) {
            show();
            struct statvfs sv;
            ASSERT_EQ(statvfs(dir.c_str(), &sv), 0);
            uint64_t unit = sv.f_frsize ? sv.f_frsize : sv.f_bsize;
            std::string total = figure(unit * uint64_t(sv.f_blocks), D, " total bytes on drive C:");
            std::string free = figure(unit * uint64_t(sv.f_bavail), D, " bytes free on drive C:");
            std::string memory = figure(meminfo_total(), D, " total physical memory");
            same = info_row(7).substr(0, total.size()) == total &&
                   info_row(8).substr(0, free.size()) == free;
            if (attempt == 4 || same) {
                EXPECT_EQ(info_row(6).substr(0, memory.size()), memory) << width;
                EXPECT_EQ(info_row(7).substr(0, total.size()), total) << width;
                EXPECT_EQ(info_row(8).substr(0, free.size()), free) << width;
            }
        }
        EXPECT_EQ(trimmed(info_row(1)), "Dirdeck/2, Version 1.21");
        EXPECT_EQ(info_row(5), std::string(size_t(columns / 2 - 2), '\xC4'));
        // Figures in the Tagged colour, texts in the Panel colour.
        EXPECT_EQ(attr_at(6, 12 + D), settings.colours[COLOUR_TAGGED]);
        EXPECT_EQ(attr_at(6, 14 + D), settings.colours[COLOUR_PANEL]);
        TearDown();
    }
}

TEST_F(InfoFixture, UsedSpaceCountsWholeUnits) {
    start();
    struct statvfs sv;
    ASSERT_EQ(statvfs("/tmp", &sv), 0);
    uint64_t unit = sv.f_frsize ? sv.f_frsize : sv.f_bsize;
    file("empty", 0);
    show();
    // ".." and one empty file: two entries, one unit.
    EXPECT_EQ(trimmed(info_row(9)), "2 files use " + format_number(unit, 7) + " bytes in");
    file("one", 1);
    file("more", size_t(unit) + 1);
    mkdir((dir + "/sub").c_str(), 0755);
    show();
    EXPECT_EQ(trimmed(info_row(9)), "5 files use " + format_number(4 * unit, 7) + " bytes in");
    EXPECT_EQ(trimmed(info_row(10)), dir);
}

TEST_F(InfoFixture, VolumeLinesDependOnTheListRows) {
    struct Row {
        bool fullscreen;
        bool serial, secondRule;
    } table[] = {{false, false, false}, {true, true, true}};
    for (const Row& r : table) {
        start(25, 80, r.fullscreen);
        read_directory(panels[1]);
        panels[1].volumeSerial = 0xAB12;
        snprintf(panels[1].volumeLabel, sizeof panels[1].volumeLabel, "DATA");
        open_panel(1);
        open_panel(0);
        // read_directory fills the file system name; the label and serial stay as set.
        std::string fs = std::string("File System : ") + panels[1].fsName;
        EXPECT_NE(info_row(12).find("Label       : DATA"), std::string::npos) << listRows;
        EXPECT_NE(info_row(13).find(fs), std::string::npos) << listRows;
        EXPECT_EQ(info_row(14).find("Serial No   : AB12") != std::string::npos, r.serial)
            << listRows;
        EXPECT_EQ(info_row(16) == std::string(38, '\xC4'), r.secondRule) << listRows;
        // The three lines start in one column, centred by the longest.
        size_t longest = std::max({std::string("Label       : DATA").size(), fs.size(),
                                   std::string("Serial No   : AB12").size()});
        size_t col = 38 / 2 - (longest + 1) / 2; // 1-based interior column
        EXPECT_EQ(info_row(12).substr(col - 1, 5), "Label") << listRows;
        TearDown();
    }
}

TEST_F(InfoFixture, NotReadyAndFollowingTheOtherPanel) {
    start();
    file("top.txt", 3);
    mkdir((dir + "/inner").c_str(), 0755);
    std::ofstream(dir + "/inner/x") << "x";
    std::ofstream(dir + "/inner/y") << "y";
    show();
    EXPECT_EQ(trimmed(info_row(9)).substr(0, 12), "3 files use ");
    // The right panel goes into "inner": the info view follows.
    change_directory(panels, 1, "inner", false);
    EXPECT_EQ(trimmed(info_row(10)), dir + "/inner");
    EXPECT_EQ(trimmed(info_row(9)).substr(0, 12), "3 files use ");
    std::ofstream(dir + "/inner/z") << "z";
    change_directory(panels, 1, "", false);
    EXPECT_EQ(trimmed(info_row(9)).substr(0, 12), "4 files use ");
    panels[1].notReady = true;
    draw_info_view(panels[0]);
    EXPECT_EQ(trimmed(info_row(8)), "No disk in drive");
    EXPECT_EQ(trimmed(info_row(6)), "");
}

TEST_F(InfoFixture, ToggleSwitchesTheOppositePanel) {
    start();
    panels[0].type = TYPE_FILES;
    show();
    EXPECT_EQ(row_text(0).substr(0, 40).find(" INFO "), std::string::npos);
    toggle_info_view(panels, 1); // the panel opposite 1: the left one
    EXPECT_EQ(panels[0].type, TYPE_INFO);
    EXPECT_EQ(trimmed(info_row(1)), "Dirdeck/2, Version 1.21");
    EXPECT_NE(row_text(0).substr(0, 40).find(" INFO "), std::string::npos);
    toggle_info_view(panels, 1);
    EXPECT_EQ(panels[0].type, TYPE_FILES);
    EXPECT_EQ(row_text(0).substr(0, 40).find(" INFO "), std::string::npos);
    // A panel that is off is opened as an info panel.
    close_panel(1);
    toggle_info_view(panels, 0);
    EXPECT_TRUE(panels[1].showing);
    EXPECT_EQ(panels[1].type, TYPE_INFO);
}
