// The Configuration, Colour and Confirmations dialogs: OK and Cancel, what
// reaches the ini file, field movement, colour cycling, confirmation marks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "config/ini.h"
#include "options/dialogs.h"
#include "tests/menu_test_screen.h"

using namespace uitest;

namespace {

// The Configuration window on 25 rows: interior (x, y) stands at screen row
// 1 + y, column 1 + x (0-based).
int config_row(int control) {
    return 1 + (control < 9 ? 2 + 2 * control : 2 + control - 9);
}
int config_col(int control) {
    return 1 + (control < 9 ? 2 : 57);
}
// The bullet between the brackets of the focused control.
bool focused(int control) {
    return cell_char(cell(config_row(control), config_col(control) + 1)) == 0x07;
}

void type(const std::string& text) {
    for (char c : text)
        key(uint8_t(c));
}

// The ini text written for the current settings, through a real file.
std::string ini_text() {
    char dir[] = "/tmp/dkcfgXXXXXX";
    if (!mkdtemp(dir)) return "";
    std::string path = std::string(dir) + "/dk.ini";
    save_settings_to(path);
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    unlink(path.c_str());
    rmdir(dir);
    return s.str();
}

void run_config(std::vector<Step> steps) {
    script(std::move(steps));
    configuration_dialog();
    EXPECT_TRUE(script_done());
}

} // namespace

TEST(ConfigurationDialog, OkKeepsTrimmedTextAndReachesTheIni) {
    Screen screen;
    std::string before = ini_text();
    ASSERT_NE(before.find("viewer=\n"), std::string::npos);
    run_config({
        [] {
            EXPECT_EQ(text_at(1, 1 + 31, 15), " Configuration ");
            EXPECT_TRUE(focused(0));
            EXPECT_EQ(text_at(config_row(0), config_col(0), 15), "(\x07) viewer    :");
            EXPECT_EQ(text_at(config_row(9), config_col(9), 16), "( ) autosave   :");
            type("  myview  ");
            key(13); // Enter: next field
        },
        [] {
            EXPECT_TRUE(focused(1));
            ext(KEY_UP);
        },
        [] { ext(KEY_UP); }, // before control 0: the buttons, OK highlighted
        [] { key(13); },
    });
    EXPECT_STREQ(settings.viewer, "myview");
    std::string after = ini_text();
    EXPECT_NE(after.find("viewer=myview\n"), std::string::npos);
    // Nothing else changed, but OK trims every text setting: the default
    // "start /f " loses its blank (a command gets one after it anyway).
    std::string expected = before;
    expected.replace(expected.find("viewer=\n"), 8, "viewer=myview\n");
    expected.replace(expected.find("background=start /f \n"), 21, "background=start /f\n");
    EXPECT_EQ(after, expected);
}

TEST(ConfigurationDialog, CancelRestoresTheExactStringsAndValues) {
    Screen screen;
    std::string before = ini_text();
    char* viewer2 = settings.viewer2;
    int16_t saver = settings.saver;
    bool autosave = settings.autosave;
    run_config({
        [] {
            type("other");
            ext(KEY_DOWN);
        }, // viewer edited
        [] {
            type("xx");
            key(13);
        },                      // viewer2 edited
        [] { ext(KEY_RIGHT); }, // editor (empty text): Right goes to the other column
        [] {
            EXPECT_TRUE(focused(11));
            ext(KEY_LEFT);
        },                   // and Left before the text comes back
        [] { key(9); },      // Tab: editor2
        [] { ext(KEY_UP); }, // back to editor
        [] { ext(KEY_UP); }, // viewer2
        [] { ext(KEY_UP); }, // viewer
        [] { ext(KEY_UP); }, // buttons
        [] { ext(KEY_UP); }, // pmclip
        [] {
            EXPECT_TRUE(focused(18));
            ext(KEY_LEFT);
        }, // Left from pmclip: autosave
        [] {
            EXPECT_TRUE(focused(9));
            key(' ');
        }, // autosave flipped
        [=] {
            EXPECT_EQ(text_at(config_row(9), config_col(9) + 16, 3), autosave ? "off" : "on ");
            ext(KEY_DOWN);
        },
        [] { ext(KEY_DOWN); }, // lines -> saver
        [] {
            type("7");
            key(27);
        }, // Esc in a field cancels the dialog
    });
    EXPECT_EQ(settings.viewer2, viewer2);
    EXPECT_STREQ(settings.viewer, "");
    EXPECT_EQ(settings.saver, saver);
    EXPECT_EQ(settings.autosave, autosave);
    EXPECT_EQ(ini_text(), before);
}

TEST(ConfigurationDialog, RightAndLeftJumpBetweenColumns) {
    Screen screen;
    run_config({
        [] { ext(KEY_DOWN); }, // viewer -> viewer2 (text fields keep Left/Right)
        [] { ext(KEY_UP); },
        [] { ext(KEY_UP); }, // buttons
        [] { ext(KEY_UP); }, // pmclip
        [] { ext(KEY_RIGHT); },
        [] {
            EXPECT_TRUE(focused(9));
            ext(KEY_RIGHT);
        }, // autosave: i - 9 = 0
        [] {
            EXPECT_TRUE(focused(0));
            key(27);
        },
    });
}

TEST(ConfigurationDialog, NumbersAndTimeMode) {
    Screen screen;
    settings.mouspeed = 1000;
    settings.timemode = 12;
    run_config({
        [] {
            for (int i = 0; i < 10; i++)
                ext(KEY_UP);
        }, // up from viewer to the buttons, then 18 .. 10
        [] {
            EXPECT_TRUE(focused(10)); // lines
            type("43");
            ext(KEY_DOWN);
        },
        [] { ext(KEY_DOWN); }, // saver
        [] { ext(KEY_DOWN); }, // numlock
        [] { ext(KEY_DOWN); }, // mouspeed: passed through untouched
        [] { ext(KEY_DOWN); }, // scrolldelay
        [] {
            EXPECT_TRUE(focused(15));
            key(' ');
        }, // timemode 12 -> 24
        [] {
            EXPECT_EQ(text_at(config_row(15), config_col(15) + 16, 3), "24 ");
            ext(KEY_RIGHT); // to control 6, "right"
        },
        [] {
            EXPECT_TRUE(focused(6));
            key(27);
        },
    });
    // Esc cancelled everything.
    EXPECT_EQ(settings.lines, 0);
    EXPECT_EQ(settings.timemode, 12);
    EXPECT_EQ(settings.mouspeed, 1000);
    run_config({
        [] {
            for (int i = 0; i < 10; i++)
                ext(KEY_UP);
        },
        [] {
            type("43");
            ext(KEY_DOWN);
        },
        [] { ext(KEY_DOWN); }, [] { ext(KEY_DOWN); }, [] { ext(KEY_DOWN); }, [] { ext(KEY_DOWN); },
        [] { key(' '); },
        [] {
            mouse(0x10, 5, 40);
            mouse(0, 5, 40);
        }, // a right click: OK
    });
    EXPECT_EQ(settings.lines, 43);
    EXPECT_EQ(settings.timemode, 24);
    EXPECT_EQ(settings.mouspeed, 1000);
    EXPECT_EQ(rows, 25); // no terminal grants 43 rows here
}

TEST(ConfigurationDialog, ClickOnAControlFocusesIt) {
    Screen screen;
    run_config({
        [] { ext(KEY_UP); },                                    // buttons
        [] { ext(KEY_UP); },                                    // pmclip (on/off)
        [] { left_click(config_row(12), config_col(12) + 6); }, // numlock
        [] {
            EXPECT_TRUE(focused(12));
            key(' ');
        },
        [] { key(27); },
    });
    EXPECT_FALSE(settings.numlock);
}

// ---- Colours.

namespace {

// Slot i's name at interior ((i / 6) * 20 + 4, (i % 6) * 2 + 4) of the window
// at 0-based column 9, row 1.
int slot_row(int i) {
    return 1 + (i % 6) * 2 + 4;
}
int slot_col(int i) {
    return 9 + (i / 6) * 20 + 4;
}
bool arrow_on(int i) {
    return text_at(slot_row(i), slot_col(i) - 2, 2) == "->";
}

int run_colours(std::vector<Step> steps) {
    script(std::move(steps));
    int r = colour_dialog();
    EXPECT_TRUE(script_done());
    return r;
}

} // namespace

TEST(ColourDialog, ForegroundCyclesSixteenBackgroundEight) {
    Screen screen;
    uint8_t start = settings.colours[0];
    std::vector<Step> steps;
    std::vector<uint8_t> seen;
    steps.push_back([] {
        EXPECT_EQ(text_at(2, 10 + 20, 20), "Colour Configuration");
        EXPECT_EQ(text_at(slot_row(0), slot_col(0), 16), "Panel           ");
        EXPECT_TRUE(arrow_on(0));
        key('f');
    });
    for (int i = 1; i < 16; i++)
        steps.push_back([&] {
            seen.push_back(settings.colours[0]);
            EXPECT_EQ(attr_at(slot_row(0), slot_col(0)),
                      settings.colours[0]); // the sample shows it
            key('f');
        });
    steps.push_back([&] {
        EXPECT_EQ(settings.colours[0], start); // sixteen presses: back
        key('b');
    });
    for (int i = 1; i < 8; i++)
        steps.push_back([&] {
            seen.push_back(settings.colours[0]);
            key('b');
        });
    steps.push_back([&] {
        EXPECT_EQ(settings.colours[0], start); // eight presses: back
        key('F');
    });
    steps.push_back([&] {
        EXPECT_EQ(settings.colours[0], uint8_t((start & 0xF0) | ((start - 1) & 0x0F)));
        key('B');
    });
    steps.push_back([&] {
        EXPECT_EQ(settings.colours[0] >> 4, ((start >> 4) + 7) & 7);
        key(27);
    });
    EXPECT_EQ(run_colours(steps), -1);
    EXPECT_EQ(settings.colours[0], start); // Cancel puts it back
    // The foreground went through 15 other values, the background through 7, never blinking.
    std::sort(seen.begin(), seen.begin() + 15);
    EXPECT_EQ(std::unique(seen.begin(), seen.begin() + 15), seen.begin() + 15);
    for (size_t i = 0; i < 15; i++)
        EXPECT_EQ(seen[i] & 0xF0, start & 0xF0);
    for (size_t i = 15; i < seen.size(); i++) {
        EXPECT_EQ(seen[i] & 0x0F, start & 0x0F);
        EXPECT_EQ(seen[i] & 0x80, 0);
        EXPECT_NE(seen[i], start);
    }
}

TEST(ColourDialog, OkClearsTheQuickKeyBackground) {
    Screen screen;
    int v = run_colours({
        [] {
            for (int i = 0; i < 14; i++)
                ext(KEY_DOWN);
        },
        [] {
            EXPECT_TRUE(arrow_on(COLOUR_MENU_QUICK_KEY));
            EXPECT_FALSE(arrow_on(COLOUR_MENU_QUICK_KEY - 1));
            key('b'); // blue background
        },
        [] {
            EXPECT_EQ(settings.colours[COLOUR_MENU_QUICK_KEY] >> 4, 1);
            key('f');
        },
        [] { key(13); }, // Enter: the current button, OK
    });
    EXPECT_EQ(v, 0);
    EXPECT_EQ(settings.colours[COLOUR_MENU_QUICK_KEY],
              (default_colours[COLOUR_MENU_QUICK_KEY] + 1) & 0x0F);
}

TEST(ColourDialog, ArrowMovesAcrossColumnsAndWithTheMouse) {
    Screen screen;
    int v = run_colours({
        [] { ext(KEY_RIGHT); },
        [] {
            EXPECT_TRUE(arrow_on(6));
            EXPECT_FALSE(arrow_on(0));
            ext(KEY_RIGHT);
        },
        [] {
            EXPECT_TRUE(arrow_on(12));
            ext(KEY_RIGHT);
        },
        [] {
            EXPECT_TRUE(arrow_on(0));
            ext(KEY_LEFT);
        },
        [] {
            EXPECT_TRUE(arrow_on(12));
            ext(KEY_UP);
        },
        [] {
            EXPECT_TRUE(arrow_on(11));
            left_click(slot_row(9), slot_col(9) + 3);
        },
        [] {
            EXPECT_TRUE(arrow_on(9));
            EXPECT_FALSE(arrow_on(11)); // the old arrow is gone
            key(9);                     // Tab: the buttons; the arrow turns to the Messages colour
        },
        [] {
            EXPECT_EQ(attr_at(slot_row(9), slot_col(9) - 2), settings.colours[COLOUR_MESSAGES]);
            ext(KEY_RIGHT); // Cancel
        },
        [] { key(13); },
    });
    EXPECT_EQ(v, -1);
}

// ---- Confirmations.

namespace {

// The window is 44 wide at 0-based column 18, rows 5..15; item i's mark is at row 8 + i.
char mark(int i) {
    return char(cell_char(cell(8 + i, 21)));
}

} // namespace

TEST(ConfirmationsDialog, SpaceAndClicksSwitchItemsOkKeepsCancelRestores) {
    Screen screen;
    settings.confirmations = 0;
    script({
        [] {
            EXPECT_EQ(text_at(6, 19 + 10, 13), "Confirmations");
            EXPECT_EQ(text_at(8 + 3, 19 + 5, 9), "Quit RO/2");
            for (int i = 0; i < 5; i++)
                EXPECT_EQ(mark(i), 'X');
            ext(KEY_DOWN);
        },
        [] { ext(KEY_DOWN); },
        [] { ext(KEY_DOWN); },
        [] { key(' '); },
        [] {
            EXPECT_EQ(mark(3), ' ');
            left_click(8 + 0, 30); // press and release on item 0: switched
        },
        [] {
            EXPECT_EQ(mark(0), ' ');
            mouse(0x04, 8 + 1, 30, 90000); // press, drag, release: not switched
            mouse(0x02, 8 + 1, 31, 90010);
            mouse(0, 8 + 1, 31, 90020);
        },
        [] {
            EXPECT_EQ(mark(1), 'X');
            key(13); // Enter: OK
        },
    });
    confirmations_dialog();
    EXPECT_TRUE(script_done());
    EXPECT_EQ(settings.confirmations, CONFIRM_OFF_QUIT | CONFIRM_OFF_DELETE);
    script({[] { key(' '); },
            [] {
                EXPECT_EQ(mark(0), 'X');
                key(27);
            }});
    confirmations_dialog();
    EXPECT_EQ(settings.confirmations, CONFIRM_OFF_QUIT | CONFIRM_OFF_DELETE);
}

TEST(ColourDialog, KindsOfNamesHaveARowOfTheirOwn) {
    Screen screen;
    uint8_t start = settings.typecolours[TYPE_COLOUR_EXECUTABLE];
    std::vector<Step> steps;
    steps.push_back([] {
        // Window at 0-based column 9, row 1; the row of kinds at interior row 16.
        EXPECT_EQ(text_at(17, 12, 7), "Link   ");
        EXPECT_EQ(text_at(17, 12 + 5 * 9, 7), "Program");
        ext(KEY_UP); // from Panel back round to the last kind
    });
    steps.push_back([] {
        EXPECT_EQ(text_at(17, 12 + 5 * 9 - 2, 2), "->");
        key('f');
    });
    steps.push_back([&] {
        EXPECT_EQ(attr_at(17, 12 + 5 * 9), settings.typecolours[TYPE_COLOUR_EXECUTABLE]);
        key(13);
    });
    EXPECT_EQ(run_colours(steps), 0);
    EXPECT_EQ(settings.typecolours[TYPE_COLOUR_EXECUTABLE],
              uint8_t((start & 0xF0) | ((start + 1) & 0x0F)));
    settings.typecolours[TYPE_COLOUR_EXECUTABLE] = start;
}
