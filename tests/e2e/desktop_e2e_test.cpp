// The real dk in a pseudo-terminal: desktop objects with Alt-F6, the clock
// ticking in the corner, the screen saver on a console, the information view.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/harness.h"
#include "tests/e2e/menus_e2e_support.h"
#include "tests/menu_test_files.h"

using namespace e2e;
using testfiles::names_in;
using testfiles::slurp;

namespace {

// dk in a temporary home with its own ini file and extra environment.
struct Dk {
    // The temporary home is built before the terminal member and before the constructor body runs,
    // so the body can fill the work folder and place the ini file under its root.
    TempHome home;
    Term t;
    std::string ini;
    Dk(const std::string& iniText, std::vector<std::pair<std::string, std::string>> env = {},
       int rows = 25, int cols = 80, const std::function<void(TempHome&)>& prepare = {}) {
        // prepare runs before the ini file is written and before dk starts, so files it makes are
        // in the work folder when the panels first read it; an empty std::function is skipped.
        if (prepare) prepare(home);
        ini = home.root + "/dk.ini";
        // The settings are written before start so that dk reads them when it comes up; an empty
        // string gives an empty ini file.
        std::ofstream(ini) << iniText;
        StartOptions o;
        // The ini file's path is the only argument given after the binary.
        o.argv = {DK_BINARY, ini};
        o.home = &home;
        o.rows = rows;
        o.cols = cols;
        // DK_DRIVES is set empty first, and the caller's extra variables are appended after it.
        o.env = {{"DK_DRIVES", ""}};
        for (auto& e : env)
            o.env.push_back(e);
        start(t, o);
        // Waits for the key bar's last label, so that a test begins on a drawn first screen.
        shows(t, "10Quit");
    }
    // ASSERT_TRUE here returns from quit alone, not from the calling test, because it sits in a
    // void member function.
    void quit() {
        send_key(t, Key::F10);
        ASSERT_TRUE(shows(t, "Are you sure"));
        send_key(t, Key::Enter);
        // F10 asks for confirmation, and Enter on it must end dk with exit status 0.
        EXPECT_EQ(wait_exit(t), 0);
    }
};

// The command-line prompt is the work folder as dk shows it, followed by '>'.
std::string prompt_of(const TempHome& home) {
    return shown_path(home.work) + ">";
}

// Every cell's text and colours, to compare screens exactly.
std::string whole_screen(const Term& t) {
    // A Rect is row, column, height, width; the text, foreground and background pictures are
    // joined, so a change in any cell changes the string.
    Rect all{0, 0, t.rows, t.cols};
    return rect_text(t, all) + "\n" + fg_picture(t, all) + "\n" + bg_picture(t, all);
}

} // namespace

TEST(DesktopE2E, AltF6MakesLaunchersAndShadowsInTheDesktopDirectory) {
    TempHome home;
    // The desktop folder has a blank in its name and reaches dk through XDG_DESKTOP_DIR below.
    std::string desk = home.home + "/Desk top";
    std::ofstream(home.work + "/notes.txt") << "n\n";
    std::ofstream(home.work + "/runme") << "#!/bin/sh\necho hi\n";
    // Only runme is made executable; tool.exe keeps the default mode and differs from notes.txt
    // only in its name.
    chmod((home.work + "/runme").c_str(), 0755);
    std::ofstream(home.work + "/tool.exe") << "x";
    std::string ini = home.root + "/dk.ini";
    std::ofstream(ini) << "";
    Term t;
    StartOptions o;
    o.argv = {DK_BINARY, ini};
    o.home = &home;
    o.env = {{"DK_DRIVES", ""}, {"XDG_DESKTOP_DIR", desk}};
    ASSERT_TRUE(start(t, o));
    ASSERT_TRUE(shows(t, "10Quit"));
    // Entries: "..", notes.txt, runme, tool.exe. Down to notes.txt, Alt-F6, Cancel.
    send_key(t, Key::Down);
    send_key(t, Key::F6, MOD_ALT);
    ASSERT_TRUE(shows(t, "Make an object for"));
    EXPECT_TRUE(screen_contains(t, "notes.txt"));
    send_key(t, Key::Esc);
    // Esc cancels the dialog, and the desktop folder must stay empty.
    ASSERT_TRUE(until(
        t, [&] { return !screen_contains(t, "Make an object for"); }, 3000, "closed"));
    EXPECT_TRUE(names_in(desk).empty());
    // Again with OK: a shadow.
    send_key(t, Key::F6, MOD_ALT);
    ASSERT_TRUE(shows(t, "Make an object for"));
    send_key(t, Key::Enter);
    // OK on one plain file makes a symbolic link named with a capital first letter and without the
    // extension, so notes.txt becomes Notes.
    ASSERT_TRUE(until(
        t, [&] { return names_in(desk).size() == 1; }, 3000, "shadow made"));
    char target[512] = {};
    // readlink does not end its result with a zero, so one byte of the zeroed buffer is kept back
    // to end the string.
    ASSERT_GT(readlink((desk + "/Notes").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), home.work + "/notes.txt");
    // Tag runme and tool.exe (Ins moves down), "y": two launchers, tags cleared.
    send_key(t, Key::Down);
    send_key(t, Key::Ins);
    send_key(t, Key::Ins);
    // The status line's count confirms that both tags took.
    ASSERT_TRUE(shows(t, "bytes in 2 selected files"));
    send_key(t, Key::F6, MOD_ALT);
    ASSERT_TRUE(shows(t, "Make 2 objects"));
    // With tagged files the dialog asks once for all of them, and "y" answers it.
    send_text(t, "y");
    ASSERT_TRUE(until(
        t, [&] { return names_in(desk).size() == 3; }, 3000, "launchers made"));
    EXPECT_EQ(names_in(desk), (std::vector<std::string>{"Notes", "Runme.desktop", "Tool.desktop"}));
    std::string runme = slurp(desk + "/Runme.desktop");
    EXPECT_NE(runme.find("Name=Runme\n"), std::string::npos) << runme;
    // Path= names the work folder that the tagged files came from.
    EXPECT_NE(runme.find("Path=" + home.work + "\n"), std::string::npos) << runme;
    // desktop-file-validate is used only where the shell finds it, and each launcher must then
    // pass with status 0.
    if (system("command -v desktop-file-validate >/dev/null 2>&1") == 0) {
        for (const char* f : {"/Runme.desktop", "/Tool.desktop"}) {
            std::string cmd = "desktop-file-validate '" + desk + f + "' >/dev/null 2>&1";
            EXPECT_EQ(system(cmd.c_str()), 0) << f;
        }
    }
    ASSERT_TRUE(wait_quiet(t, 100));
    EXPECT_FALSE(screen_contains(t, "selected file")); // nothing tagged any more
    // An existing launcher is never overwritten.
    std::ofstream(desk + "/Tool.desktop") << "mine\n";
    send_key(t, Key::F6, MOD_ALT); // the cursor is on tool.exe
    ASSERT_TRUE(shows(t, "Make an object for"));
    EXPECT_TRUE(screen_contains(t, "tool.exe"));
    send_key(t, Key::Enter);
    // Nothing on screen shows the end of the action, so the test waits for the terminal to fall
    // quiet before reading the file.
    ASSERT_TRUE(wait_quiet(t, 200));
    EXPECT_EQ(slurp(desk + "/Tool.desktop"), "mine\n");
    send_key(t, Key::F10);
    ASSERT_TRUE(shows(t, "Are you sure"));
    send_key(t, Key::Enter);
    EXPECT_EQ(wait_exit(t), 0);
}

TEST(DesktopE2E, ClockTicksInTheCornerWhileTheCursorStaysInTheCommandLine) {
    Dk dk("clock=on\ntimemode=24\n");
    std::string prompt = prompt_of(dk.home);
    send_text(dk.t, "abc");
    ASSERT_TRUE(shows(dk.t, prompt + "abc"));
    // Row 23 is the command line, and the cursor must stand just after the three typed letters;
    // Pos counts rows and columns from zero.
    Pos typing{23, int(prompt.size()) + 3};
    bool colon = false, blank = false;
    std::string first;
    auto start = std::chrono::steady_clock::now();
    // For about 2.6 seconds the output is pumped in 50 ms steps, so the blinking separator is seen
    // both as ':' and as a blank.
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(2600)) {
        pump(dk.t, 50);
        // The clock fills the five cells of row 0 from column 75 to column 79.
        std::string clock = rect_text(dk.t, {0, 75, 1, 5});
        // " 9:05" or "14 05": hours, a blinking separator, minutes.
        ASSERT_TRUE(isdigit(uint8_t(clock[1])) && isdigit(uint8_t(clock[3])) &&
                    isdigit(uint8_t(clock[4])))
            << clock;
        if (clock[2] == ':') colon = true;
        if (clock[2] == ' ') blank = true;
        if (first.empty()) first = clock;
        // Column 77 is the separator's cell, and its colour is checked in both states of the
        // blink.
        EXPECT_EQ(cell_attr(dk.t, 0, 77), 0x30); // the Clock colour
        EXPECT_EQ(cursor_pos(dk.t).row, typing.row);
        EXPECT_EQ(cursor_pos(dk.t).col, typing.col);
        EXPECT_TRUE(cursor_visible(dk.t));
    }
    EXPECT_TRUE(colon && blank) << "the separator blinks";
    // The hour and minute are the local time's (either side of a minute's turn).
    time_t now = time(nullptr);
    char a[32], b[32];
    struct tm t1, t2;
    time_t before = now - 3;
    localtime_r(&now, &t1);
    localtime_r(&before, &t2);
    // %2d pads the hour with a blank as the clock does: 9:05 gives " 905", which is compared with
    // the clock's digits once the separator is dropped.
    snprintf(a, sizeof a, "%2d%02d", t1.tm_hour, t1.tm_min);
    snprintf(b, sizeof b, "%2d%02d", t2.tm_hour, t2.tm_min);
    std::string shown = first.substr(0, 2) + first.substr(3, 2);
    EXPECT_TRUE(shown == a || shown == b) << shown << " " << a << " " << b;
    EXPECT_TRUE(screen_contains(dk.t, prompt + "abc")); // typing went on undisturbed
    dk.quit();
}

TEST(DesktopE2E, SaverStartsFromTheTopRightCornerOnAConsoleAndAKeyRestores) {
    Dk dk("saver=1\nclock=on\n", {{"DK_TEST_CONSOLE", "1"}});
    std::string prompt = prompt_of(dk.home);
    send_text(dk.t, "ls");
    ASSERT_TRUE(shows(dk.t, prompt + "ls"));
    // Waits for drawing to end, so that "before" holds the settled screen.
    ASSERT_TRUE(wait_quiet(dk.t, 200));
    // The clock changes each second: compare the screens without its corner.
    auto screen_without_clock = [&] {
        // Rows 1 to the last are taken whole, and row 0 only up to column 70, leaving out the
        // clock's columns 75 to 79.
        Rect all{1, 0, dk.t.rows - 1, dk.t.cols};
        return rect_text(dk.t, all) + fg_picture(dk.t, all) + bg_picture(dk.t, all) +
               rect_text(dk.t, {0, 0, 1, 70});
    };
    std::string before = screen_without_clock();
    Pos cursor = cursor_pos(dk.t);
    // The mouse is moved into the top-right cell of the 80-column screen.
    mouse_move(dk.t, 0, 79);
    // Dots on a cleared screen in the Screen Saver colour (cyan on black).
    ASSERT_TRUE(until(
        dk.t,
        [&] {
            int dots = 0;
            for (int r = 0; r < dk.t.rows; r++)
                for (int c = 0; c < dk.t.cols; c++)
                    if (cell_text(dk.t, r, c) == ".") dots++;
            // At least three dots with the key bar gone show that the saver has drawn.
            return dots >= 3 && !screen_contains(dk.t, "10Quit");
        },
        5000, "saver dots"));
    for (int r = 0; r < dk.t.rows; r++)
        for (int c = 0; c < dk.t.cols; c++) {
            std::string ch = cell_text(dk.t, r, c);
            // Every cell must be a blank or a dot, so that nothing of the panels is left behind.
            ASSERT_TRUE(ch == " " || ch == ".") << r << "," << c << " [" << ch << "]";
            if (ch == ".") {
                EXPECT_EQ(cell_attr(dk.t, r, c), 0x03);
            }
        }
    EXPECT_FALSE(cursor_visible(dk.t));
    send_text(dk.t, "x"); // ends the saver and goes nowhere else
    ASSERT_TRUE(shows(dk.t, "10Quit"));
    ASSERT_TRUE(wait_quiet(dk.t, 200));
    // Apart from the clock's corner the screen returns unchanged, and the x is not added to "ls".
    EXPECT_EQ(screen_without_clock(), before);
    EXPECT_EQ(cursor_pos(dk.t).row, cursor.row);
    EXPECT_EQ(cursor_pos(dk.t).col, cursor.col);
    EXPECT_TRUE(cursor_visible(dk.t));
    EXPECT_TRUE(screen_contains(dk.t, prompt + "ls "));
    EXPECT_FALSE(screen_contains(dk.t, prompt + "lsx"));
    dk.quit();
}

// Without DK_TEST_CONSOLE the same corner move must change no cell; no clock is turned on, so the
// whole screen, corner included, can be compared.
TEST(DesktopE2E, NoSaverInAWindowedSession) {
    Dk dk("saver=1\n");
    std::string before = whole_screen(dk.t);
    mouse_move(dk.t, 0, 79);
    ASSERT_TRUE(wait_quiet(dk.t, 800));
    EXPECT_EQ(whole_screen(dk.t), before);
    dk.quit();
}

TEST(DesktopE2E, CtrlLShowsTheInformationViewInTheOtherPanel) {
    Dk dk("");
    send(dk.t, ctrl('l'));
    ASSERT_TRUE(shows(dk.t, "Dirdeck/2, Version 1.21"));
    EXPECT_NE(row_text(dk.t, 1).find("Dirdeck/2"), std::string::npos);
    // Column 40 or beyond on row 1 lies in the right half of an 80-column screen, which is the
    // panel that is not active at start.
    EXPECT_GE(row_text(dk.t, 1).find("Dirdeck/2"), 40u); // in the right panel
    EXPECT_TRUE(screen_contains(dk.t, " total physical memory"));
    EXPECT_TRUE(screen_contains(dk.t, " bytes free on drive C:"));
    EXPECT_TRUE(screen_contains(dk.t, " INFO "));
    // A second Ctrl-L turns the view off again.
    send(dk.t, ctrl('l'));
    ASSERT_TRUE(until(
        dk.t, [&] { return !screen_contains(dk.t, "Dirdeck/2"); }, 3000, "info off"));
    dk.quit();
}

TEST(DesktopE2E, InformationViewOffLeavesNoTextInTheListing) {
    // The wide layout, with listing lines on the rows the information view writes.
    Dk dk("leftstyle=full\nrightstyle=full\n", {}, 40, 120, [](TempHome& home) {
        for (int i = 0; i < 20; i++)
            std::ofstream(home.work + "/f" + std::to_string(i) + ".txt") << "text";
    });
    send(dk.t, ctrl('l'));
    ASSERT_TRUE(shows(dk.t, " total physical memory"));
    send(dk.t, ctrl('l'));
    EXPECT_TRUE(until(
        dk.t,
        [&] {
            // Every fragment of the view's text must be gone, not only its title.
            return !screen_contains(dk.t, "Dirdeck/2") && !screen_contains(dk.t, "memory") &&
                   !screen_contains(dk.t, "on drive") && !screen_contains(dk.t, "Serial No");
        },
        3000, "no text of the information view"));
    dk.quit();
}
