// Taking the panel windows and the clock off the screen and putting them back:
// each window puts back the cells it covered only when the windows opened
// after it are gone first.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "core/app/main_loop.h"
#include "panels/directory.h"
#include "panels/sort.h"
#include "platform/drives.h"
#include "platform/term.h"
#include "tests/menu_test_screen.h"
#include "ui/clock.h"

using namespace uitest;

namespace {

// A screen whose every cell differs from its neighbours, standing for what
// was on the terminal before the program.
std::vector<Cell> fill_pattern() {
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < columns; c++)
            term_fill(r, c, make_cell(uint8_t('a' + (r * 7 + c) % 26), uint8_t(0x07 + r % 3)), 1);
    return snapshot();
}

struct PanelWindows : ::testing::Test {
    std::unique_ptr<Screen> screen;
    std::string dir;
    char cwd[4096] = {}; // reading a panel moves the process's directory too
    void SetUp() override {
        if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
        screen = std::make_unique<Screen>();
        char tmpl[] = "/tmp/dkwindowsXXXXXX";
        dir = mkdtemp(tmpl);
        set_drive_table({Drive{'C', dir, false}});
        allocate_panels();
        for (int i = 0; i < 2; i++) {
            Panel& p = panels[i];
            free_entries(p);
            p.window = nullptr;
            p.showing = false;
            p.notReady = false;
            p.cursorRow = p.top = 0;
            p.type = TYPE_FILES;
            p.style = STYLE_FULL;
            p.sort = SORT_NAME;
            set_filter(p, "*");
            snprintf(p.path, sizeof p.path, "C:\\");
            read_directory(p);
        }
    }
    void TearDown() override {
        close_clock();
        settings.clock = false;
        for (int i = 1; i >= 0; i--)
            if (panels[i].window) close_panel(i);
        for (int i = 0; i < 2; i++)
            panels[i].showing = false;
        screen.reset();
        if (cwd[0] && chdir(cwd) != 0) ADD_FAILURE() << cwd;
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0) ADD_FAILURE() << "cleanup failed";
    }
    void open_all() {
        open_panel(0);
        open_panel(1);
        settings.clock = true;
        open_clock();
        ASSERT_TRUE(clock_is_open());
    }
};

} // namespace

TEST_F(PanelWindows, TakenDownTheScreenBeneathShowsAndComesBackCovered) {
    std::vector<Cell> beneath = fill_pattern();
    open_all();
    std::vector<Cell> covered = snapshot();
    ASSERT_NE(covered, beneath);

    EXPECT_TRUE(take_panels_down());
    EXPECT_EQ(snapshot(), beneath);
    EXPECT_FALSE(clock_is_open());
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(panels[i].window, nullptr) << i;
        EXPECT_TRUE(panels[i].showing) << i;
    }

    put_panels_back(true);
    EXPECT_TRUE(clock_is_open());
    EXPECT_NE(panels[0].window, nullptr);
    EXPECT_NE(panels[1].window, nullptr);
    // The same again, the clock's corner aside (its minute may have turned).
    std::vector<Cell> again = snapshot();
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < columns; c++) {
            if (r == 0 && c >= columns - 6) continue;
            ASSERT_EQ(again[size_t(r * columns + c)], covered[size_t(r * columns + c)])
                << r << "," << c;
        }

    // Put back in order, the windows again restore exactly what lay beneath.
    take_panels_down();
    EXPECT_EQ(snapshot(), beneath);
}

TEST_F(PanelWindows, OnlyShowingPanelsComeBackAndTheClockOnlyWhenAsked) {
    fill_pattern();
    open_all();
    close_panel(0);
    EXPECT_TRUE(take_panels_down());
    put_panels_back(false);
    EXPECT_EQ(panels[0].window, nullptr);
    EXPECT_NE(panels[1].window, nullptr);
    EXPECT_FALSE(clock_is_open());
    EXPECT_FALSE(take_panels_down());
}

// After a resize the cells the panels saved belong to a screen that is gone.
TEST_F(PanelWindows, WithoutPuttingBackCellsThePanelsLeaveTheirFrames) {
    fill_pattern();
    open_panel(0);
    open_panel(1);
    std::vector<Cell> covered = snapshot();
    take_panels_down(false);
    EXPECT_EQ(snapshot(), covered);
    EXPECT_EQ(panels[0].window, nullptr);
    EXPECT_EQ(panels[1].window, nullptr);
}

// One panel switched off, on or to another style while the clock shows: the
// clock stays on top, and taking everything down leaves exactly the screen
// beneath (no cells a window saved from an older frame come back). A style
// change draws the titles again over the clock's corner until its next tick.
TEST_F(PanelWindows, OnePanelChangedUnderTheClockKeepsTheOrder) {
    uint8_t clockColour = settings.colours[COLOUR_CLOCK];
    settings.colours[COLOUR_CLOCK] = uint8_t(settings.colours[COLOUR_PANEL] ^ 0x70);
    activePanel = 0;
    struct Row {
        const char* what;
        void (*change)();
        bool clockShows; // the clock's own cells are on the screen afterwards
    } table[] = {
        {"right off", [] { close_panel(1); }, true},
        {"left off", [] { close_panel(0); }, true},
        {"right off and on",
         [] {
             close_panel(1);
             open_panel(1);
         },
         true},
        {"right brief", [] { set_panel_style(1, STYLE_BRIEF); }, false},
        {"left wide", [] { set_panel_style(0, STYLE_WIDE); }, false},
        {"right off, then wide",
         [] {
             close_panel(1);
             set_panel_style(1, STYLE_WIDE);
         },
         false},
    };
    for (const Row& row : table) {
        std::vector<Cell> beneath = fill_pattern();
        open_all();
        row.change();
        ASSERT_TRUE(clock_is_open()) << row.what;
        for (int c = columns - 4; row.clockShows && c < columns; c++)
            EXPECT_EQ(attr_at(0, c), settings.colours[COLOUR_CLOCK]) << row.what << " column " << c;
        EXPECT_TRUE(take_panels_down()) << row.what;
        EXPECT_EQ(snapshot(), beneath) << row.what;
        for (int i = 0; i < 2; i++) {
            panels[i].showing = false;
            panels[i].style = STYLE_FULL;
        }
    }
    settings.colours[COLOUR_CLOCK] = clockColour;
}
