// The real dk in a pseudo-terminal: the mouse on panels and key bar, tagging,
// quick search, drive choice and its retry window, swap, panels on/off,
// compare, filter and group selection.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

using namespace e2e;

namespace {

// Default colours: Panel 0x1B, Highlight 0x30, Tagged 0x1E, Highlight-Tagged
// 0x3E, Directories 0x1A, Directory High 0x20, Input Fields 0x30.
constexpr int HIGHLIGHT = 0x30, TAGGED = 0x1E, HIGHLIGHT_TAGGED = 0x3E, DIR_HIGH = 0x20;
// 25 rows with "fullscreen": entries on rows 1..19, status line 21, bottom frame 22.
constexpr int STATUS_ROW = 21, BOTTOM_ROW = 22, KEY_BAR_ROW = 24;

void make_file(const std::string& path, size_t size) {
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

// The work folder holds: alpha/ (inner.txt), beta/, many/ (f00..f59 of 1 byte),
// readme.txt (6 bytes), zeta.c (7 bytes), notes.txt (3 bytes). dk starts with
// an ini file of its own (clock off plus the extra lines).
struct Dk {
    TempHome home;
    Term t;
    explicit Dk(const std::string& iniLines = "",
                std::vector<std::pair<std::string, std::string>> env = {},
                const std::string& cwd = "") {
        mkdir((home.work + "/alpha").c_str(), 0755);
        mkdir((home.work + "/beta").c_str(), 0755);
        mkdir((home.work + "/many").c_str(), 0755);
        make_file(home.work + "/alpha/inner.txt", 5);
        for (int i = 0; i < 60; i++) {
            char name[8];
            snprintf(name, sizeof name, "f%02d", i);
            make_file(home.work + "/many/" + name, 1);
        }
        make_file(home.work + "/readme.txt", 6);
        make_file(home.work + "/zeta.c", 7);
        make_file(home.work + "/notes.txt", 3);
        std::string ini = home.root + "/nav.ini";
        std::ofstream(ini) << "clock=off\n" << iniLines;
        StartOptions o;
        o.argv = {DK_BINARY, ini};
        o.home = &home;
        o.env = {{"DK_DRIVES", ""}};
        for (auto& e : env)
            o.env.push_back(e);
        if (!cwd.empty()) o.cwd = cwd;
        start(t, o);
        wait_text(t, "10Quit");
        wait_quiet(t, 50);
    }
    std::string work() const { return shown_path(home.work); }
};

// Cells of a row from a column, one character each.
std::string cells(const Term& t, int row, int col, int n) {
    std::string s;
    for (int c = col; c < col + n; c++)
        s += cell_text(t, row, c);
    return s;
}

// Screen row (1..19) of an entry in a panel's name column, or -1.
int entry_row(const Term& t, const std::string& name, int side = 0) {
    for (int r = 1; r <= 19; r++) {
        std::string shown = cells(t, r, side * 40 + 1, 13);
        if (shown.compare(0, name.size(), name) == 0 &&
            (name.size() >= 13 || shown[name.size()] == ' '))
            return r;
    }
    return -1;
}

int attr_of(const Term& t, const std::string& name, int side = 0) {
    int r = entry_row(t, name, side);
    return r < 0 ? -1 : cell_attr(t, r, side * 40 + 1);
}

std::string status(const Term& t, int side = 0) {
    return cells(t, STATUS_ROW, side * 40 + 1, 38);
}

bool status_has(Term& t, const std::string& text, int side = 0) {
    return wait_for(
        t, [&] { return status(t, side).find(text) != std::string::npos; }, 3000,
        "status line: " + text);
}

bool attr_becomes(Term& t, const std::string& name, int attr, int side = 0) {
    return wait_for(
        t, [&] { return attr_of(t, name, side) == attr; }, 3000,
        name + " in colour " + std::to_string(attr));
}

// Drives D: and E: mapped to two folders of a temporary tree; E: holds efile.
struct TwoDrives {
    TempHome home;
    std::string d = home.root + "/dd", e = home.root + "/ee";
    TwoDrives() {
        mkdir(d.c_str(), 0755);
        mkdir(e.c_str(), 0755);
        make_file(e + "/efile", 1);
    }
    std::pair<std::string, std::string> map() const { return {"DK_DRIVES", "D=" + d + ";E=" + e}; }
};

// The terminal layer hands out waiting keys before waiting mouse reports, so
// a key is sent only once the mouse events before it were taken.
void quit(Term& t) {
    ASSERT_TRUE(wait_quiet(t, 100));
    send_key(t, Key::F10);
    ASSERT_TRUE(wait_text(t, "Are you sure you want to exit RO/2 ?"));
    send_key(t, Key::Enter);
    EXPECT_EQ(wait_exit(t), 0);
}

} // namespace

TEST(Mouse, ClickMovesTheCursorAndSwitchesPanels) {
    Dk dk;
    int readme = entry_row(dk.t, "readme.txt");
    ASSERT_GT(readme, 0);
    mouse_click(dk.t, readme, 5);
    ASSERT_TRUE(attr_becomes(dk.t, "readme.txt", HIGHLIGHT));
    ASSERT_TRUE(status_has(dk.t, "readme.txt"));
    // A click on the other panel makes it active, with its cursor on the entry clicked.
    int beta = entry_row(dk.t, "beta", 1);
    mouse_click(dk.t, beta, 45);
    ASSERT_TRUE(attr_becomes(dk.t, "beta", DIR_HIGH, 1));
    ASSERT_TRUE(attr_becomes(dk.t, "readme.txt", 0x1B, 0)) << "the left bar is gone";
    // A click below the last entry does nothing.
    mouse_click(dk.t, 15, 45);
    ASSERT_TRUE(wait_quiet(dk.t, 100));
    EXPECT_EQ(attr_of(dk.t, "beta", 1), DIR_HIGH);
    quit(dk.t);
}

TEST(Mouse, DoubleClickEntersADirectory) {
    Dk dk;
    int alpha = entry_row(dk.t, "alpha");
    mouse_double_click(dk.t, alpha, 3);
    ASSERT_TRUE(wait_text(dk.t, dk.work() + "/alpha>"));
    ASSERT_TRUE(wait_text(dk.t, "inner.txt"));
    quit(dk.t);
}

TEST(Mouse, RightButtonTagsAndDragsPaint) {
    Dk dk("", {}, "");
    int many = entry_row(dk.t, "many");
    mouse_double_click(dk.t, many, 3);
    ASSERT_TRUE(wait_text(dk.t, "f00"));
    // Rows: 1 "..", 2 f00, 3 f01, ...
    mouse_press(dk.t, 2, 5, MOUSE_RIGHT);
    mouse_drag(dk.t, 6, 5, MOUSE_RIGHT);
    mouse_release(dk.t, 6, 5, MOUSE_RIGHT);
    ASSERT_TRUE(status_has(dk.t, "5 bytes in 5 selected files"));
    for (const char* n : {"f00", "f01", "f02", "f03"})
        EXPECT_EQ(attr_of(dk.t, n), TAGGED) << n;
    // From a tagged entry the drag untags.
    mouse_press(dk.t, 4, 5, MOUSE_RIGHT); // f02
    mouse_drag(dk.t, 2, 5, MOUSE_RIGHT);
    mouse_release(dk.t, 2, 5, MOUSE_RIGHT);
    ASSERT_TRUE(status_has(dk.t, "2 bytes in 2 selected files"));
    EXPECT_EQ(attr_of(dk.t, "f03"), TAGGED);
    EXPECT_EQ(attr_of(dk.t, "f04"), TAGGED);
    // ".." never takes a tag; a right click toggles one entry.
    mouse_click(dk.t, 1, 5, MOUSE_RIGHT);
    mouse_click(dk.t, 7, 5, MOUSE_RIGHT); // f05
    ASSERT_TRUE(status_has(dk.t, "3 bytes in 3 selected files"));
    quit(dk.t);
}

TEST(Mouse, AutoScrollOnTheFrame) {
    Dk dk;
    mouse_double_click(dk.t, entry_row(dk.t, "many"), 3);
    ASSERT_TRUE(wait_text(dk.t, "f00"));
    // Held on the bottom frame: down to the last entry.
    mouse_press(dk.t, BOTTOM_ROW, 10);
    ASSERT_TRUE(status_has(dk.t, "f59"));
    mouse_release(dk.t, BOTTOM_ROW, 10);
    EXPECT_EQ(entry_row(dk.t, "f59"), 19);
    // Held on the top frame: up to the first.
    mouse_press(dk.t, 0, 10);
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return cell_attr(dk.t, 1, 1) == DIR_HIGH; }, 3000, "bar on .."));
    mouse_release(dk.t, 0, 10);
    EXPECT_EQ(entry_row(dk.t, "f00"), 2);
    // A right drag from an entry onto the status line tags all it passes.
    mouse_press(dk.t, 2, 5, MOUSE_RIGHT);
    mouse_drag(dk.t, STATUS_ROW, 5, MOUSE_RIGHT);
    ASSERT_TRUE(status_has(dk.t, "60 bytes in 60 selected files"));
    mouse_release(dk.t, STATUS_ROW, 5, MOUSE_RIGHT);
    // Every row still shows its entry after the single-row scrolls.
    for (int r = 1; r <= 19; r++) {
        char name[16];
        snprintf(name, sizeof name, "f%02d", 40 + r);
        EXPECT_EQ(cells(dk.t, r, 1, 3), name) << "row " << r;
    }
    EXPECT_EQ(attr_of(dk.t, "f59"), HIGHLIGHT_TAGGED);
    quit(dk.t);
}

TEST(Mouse, KeyBarCountsWhenPressAndReleaseAreOnTheSameKey) {
    Dk dk;
    // Eight columns a key: F10 from column 72, F9 from 64 (with the first key one short).
    mouse_press(dk.t, KEY_BAR_ROW, 75);
    mouse_release(dk.t, KEY_BAR_ROW, 66);
    ASSERT_TRUE(wait_quiet(dk.t, 150));
    EXPECT_FALSE(screen_contains(dk.t, "Are you sure"));
    EXPECT_FALSE(screen_contains(dk.t, "Commands"));
    mouse_press(dk.t, KEY_BAR_ROW, 75);
    mouse_release(dk.t, KEY_BAR_ROW, 79);
    ASSERT_TRUE(wait_text(dk.t, "Are you sure you want to exit RO/2 ?"));
    send_key(dk.t, Key::Esc);
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return !screen_contains(dk.t, "Are you sure"); }, 3000, "box gone"));
    // The right button gives the Alt keys: Alt-F1 chooses the left drive.
    mouse_click(dk.t, KEY_BAR_ROW, 2, MOUSE_RIGHT);
    ASSERT_TRUE(wait_text(dk.t, "Choose left drive:"));
    send_key(dk.t, Key::Esc);
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return !screen_contains(dk.t, "Choose left"); }, 3000, "dialog gone"));
    quit(dk.t);
}

TEST(QuickSearch, StickyAltTakesPlainLettersAndEnterEntersTheDirectory) {
    Dk dk;
    send(dk.t, alt("r"));
    ASSERT_TRUE(status_has(dk.t, "Search: r"));
    ASSERT_TRUE(attr_becomes(dk.t, "readme.txt", HIGHLIGHT));
    send_text(dk.t, "eq"); // q matches nothing and is dropped
    ASSERT_TRUE(status_has(dk.t, "Search: re"));
    EXPECT_EQ(status(dk.t).find("req"), std::string::npos);
    EXPECT_EQ(attr_of(dk.t, "readme.txt"), HIGHLIGHT);
    send_key(dk.t, Key::Esc);
    ASSERT_TRUE(status_has(dk.t, " readme.txt"));
    send(dk.t, alt("a"));
    send_text(dk.t, "l");
    ASSERT_TRUE(status_has(dk.t, "Search: al"));
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(wait_text(dk.t, dk.work() + "/alpha>"));
    ASSERT_TRUE(wait_text(dk.t, "inner.txt"));
    quit(dk.t);
}

TEST(QuickSearch, WithoutStickyAltLettersNeedAltAndAltDownSearchesAgain) {
    Dk dk("stickyalt=off\n");
    send(dk.t, alt("n"));
    ASSERT_TRUE(attr_becomes(dk.t, "notes.txt", HIGHLIGHT));
    send(dk.t, alt("."));
    ASSERT_TRUE(status_has(dk.t, "Search: n"));
    send_text(dk.t, "q");
    ASSERT_TRUE(wait_text(dk.t, dk.work() + ">q")) << "a plain letter goes to the command line";
    send_key(dk.t, Key::Backspace);
    send_key(dk.t, Key::Home); // a cursor key ends the search
    ASSERT_TRUE(status_has(dk.t, " .."));
    // Alt-Down and Alt-Up search the next and the previous match.
    mouse_double_click(dk.t, entry_row(dk.t, "many"), 3);
    ASSERT_TRUE(wait_text(dk.t, "f00"));
    send(dk.t, alt("f"));
    ASSERT_TRUE(attr_becomes(dk.t, "f00", HIGHLIGHT));
    send_key(dk.t, Key::Down, MOD_ALT);
    ASSERT_TRUE(attr_becomes(dk.t, "f01", HIGHLIGHT));
    send_key(dk.t, Key::Down, MOD_ALT);
    ASSERT_TRUE(attr_becomes(dk.t, "f02", HIGHLIGHT));
    send_key(dk.t, Key::Up, MOD_ALT);
    ASSERT_TRUE(attr_becomes(dk.t, "f01", HIGHLIGHT));
    EXPECT_TRUE(status_has(dk.t, "Search: f"));
    send_key(dk.t, Key::Backspace, MOD_ALT); // Alt-Backspace empties it
    ASSERT_TRUE(status_has(dk.t, " f01"));
    quit(dk.t);
}

TEST(QuickSearch, EmptyPanelIsHarmless) {
    TempHome drives;
    std::string d = drives.root + "/emptyd";
    mkdir(d.c_str(), 0755);
    Dk dk("", {{"DK_DRIVES", "D=" + d}});
    send_key(dk.t, Key::F1, MOD_ALT);
    ASSERT_TRUE(wait_text(dk.t, "Choose left drive:"));
    send_text(dk.t, "d");
    ASSERT_TRUE(wait_text(dk.t, shown_path(d) + ">"));
    ASSERT_TRUE(status_has(dk.t, "Directory is empty"));
    send(dk.t, alt("x"));
    send_text(dk.t, "yz");
    send_key(dk.t, Key::Down, MOD_ALT);
    send_key(dk.t, Key::Ins);
    send_key(dk.t, Key::End);
    ASSERT_TRUE(wait_quiet(dk.t, 100));
    EXPECT_TRUE(screen_contains(dk.t, "Directory is empty"));
    quit(dk.t);
}

TEST(Drives, TheChooserShowsWhereEachDriveLeads) {
    TwoDrives drives;
    Dk dk("", {drives.map()});
    send_key(dk.t, Key::F1, MOD_ALT);
    ASSERT_TRUE(wait_text(dk.t, "Choose left drive:"));
    // C: first, at the host's root; then D: and E: at their directories.
    send_key(dk.t, Key::Home);
    send_key(dk.t, Key::Right);
    ASSERT_TRUE(wait_text(dk.t, shown_path(drives.d))) << screen_dump(dk.t);
    send_key(dk.t, Key::Right);
    ASSERT_TRUE(wait_text(dk.t, shown_path(drives.e))) << screen_dump(dk.t);
    send_key(dk.t, Key::Esc);
    quit(dk.t);
}

TEST(Drives, AltF1ChoosesAmongTheMappedDrives) {
    TwoDrives drives;
    make_file(drives.d + "/dfile", 1);
    Dk dk("", {drives.map()});
    send_key(dk.t, Key::F1, MOD_ALT);
    ASSERT_TRUE(wait_text(dk.t, "Choose left drive:"));
    send_text(dk.t, "d");
    ASSERT_TRUE(wait_text(dk.t, shown_path(drives.d) + ">"));
    ASSERT_TRUE(wait_text(dk.t, "dfile"));
    // The right drive by the mouse: a click on its letter in the drive line.
    send_key(dk.t, Key::F2, MOD_ALT);
    ASSERT_TRUE(wait_text(dk.t, "Choose right drive:"));
    int lineRow = -1, eCol = -1;
    for (int r = 0; r < 25 && lineRow < 0; r++)
        if (row_text(dk.t, r).find("Choose right drive:") != std::string::npos) lineRow = r + 2;
    ASSERT_GT(lineRow, 0);
    for (int c = 40; c < 80; c++)
        if (cell_text(dk.t, lineRow, c) == "E") eCol = c;
    ASSERT_GT(eCol, 0);
    mouse_click(dk.t, lineRow, eCol);
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return entry_row(dk.t, "efile", 1) > 0; }, 3000, "efile on the right"));
    // The active panel stays the left one.
    EXPECT_TRUE(screen_contains(dk.t, shown_path(drives.d) + ">"));
    // Home and Enter choose the first drive, C:, back in its current directory.
    send_key(dk.t, Key::F1, MOD_ALT);
    ASSERT_TRUE(wait_text(dk.t, "Choose left drive:"));
    send_key(dk.t, Key::Home);
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(wait_text(dk.t, dk.work() + ">"));
    quit(dk.t);
}

TEST(Drives, VanishedDriveGetsTheRetryWindow) {
    TwoDrives drives;
    const std::string& d = drives.d;
    Dk dk("", {drives.map()});
    rmdir(d.c_str());
    send_key(dk.t, Key::F1, MOD_ALT);
    ASSERT_TRUE(wait_text(dk.t, "Choose left drive:"));
    send_text(dk.t, "d");
    ASSERT_TRUE(wait_text(dk.t, "Error reading drive. Press ENTER to retry,"));
    ASSERT_TRUE(wait_text(dk.t, "ESC to abort or a new drive letter:"));
    send_key(dk.t, Key::Esc);
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return !screen_contains(dk.t, "Error reading"); }, 3000, "window gone"));
    EXPECT_TRUE(screen_contains(dk.t, dk.work() + ">")) << "the panel is unchanged";
    // Enter retries; a letter switches the attempt to another drive.
    send_key(dk.t, Key::F1, MOD_ALT);
    ASSERT_TRUE(wait_text(dk.t, "Choose left drive:"));
    send_text(dk.t, "d");
    ASSERT_TRUE(wait_text(dk.t, "Error reading drive."));
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(wait_quiet(dk.t, 100));
    EXPECT_TRUE(screen_contains(dk.t, "Error reading drive.")) << "still missing";
    send_text(dk.t, "E");
    ASSERT_TRUE(wait_text(dk.t, shown_path(drives.e) + ">"));
    ASSERT_TRUE(wait_text(dk.t, "efile"));
    // Back again, now that the directory exists.
    mkdir(d.c_str(), 0755);
    make_file(d + "/back", 1);
    send_key(dk.t, Key::F1, MOD_ALT);
    ASSERT_TRUE(wait_text(dk.t, "Choose left drive:"));
    send_text(dk.t, "d");
    ASSERT_TRUE(wait_text(dk.t, shown_path(drives.d) + ">"));
    ASSERT_TRUE(wait_text(dk.t, "back"));
    quit(dk.t);
}

TEST(Panels, CtrlUSwapsAndTheActivePanelMovesWithIt) {
    Dk dk;
    std::string alpha = dk.work() + "/alpha", beta = dk.work() + "/beta";
    // Left into alpha, right into beta.
    mouse_double_click(dk.t, entry_row(dk.t, "alpha"), 3);
    ASSERT_TRUE(wait_text(dk.t, alpha + ">"));
    send_key(dk.t, Key::Tab);
    mouse_double_click(dk.t, entry_row(dk.t, "beta", 1), 43);
    ASSERT_TRUE(wait_text(dk.t, beta + ">"));
    send_key(dk.t, Key::Tab);
    ASSERT_TRUE(wait_text(dk.t, alpha + ">"));
    send(dk.t, ctrl('u'));
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return entry_row(dk.t, "inner.txt", 1) > 0; }, 3000, "alpha on the right"));
    EXPECT_EQ(entry_row(dk.t, "inner.txt", 0), -1);
    EXPECT_TRUE(screen_contains(dk.t, alpha + ">")) << "the prompt follows the active panel";
    send(dk.t, ctrl('u'));
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return entry_row(dk.t, "inner.txt", 0) > 0; }, 3000, "alpha back left"));
    quit(dk.t);
}

TEST(Panels, CtrlOTwiceRestoresThePanelsThatWereOn) {
    Dk dk;
    send(dk.t, ctrl('o'));
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return cell_text(dk.t, 0, 0) != "╔" && cell_text(dk.t, 0, 40) != "╔"; }, 3000,
        "both panels off"));
    send(dk.t, ctrl('o'));
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return cell_text(dk.t, 0, 0) == "╔" && cell_text(dk.t, 0, 40) == "╔"; }, 3000,
        "both back"));
    send_key(dk.t, Key::F1, MOD_CTRL); // left off
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return cell_text(dk.t, 0, 0) != "╔"; }, 3000, "left off"));
    send(dk.t, ctrl('o'));
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return cell_text(dk.t, 0, 40) != "╔"; }, 3000, "right off"));
    send(dk.t, ctrl('o'));
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return cell_text(dk.t, 0, 40) == "╔"; }, 3000, "right back"));
    EXPECT_NE(cell_text(dk.t, 0, 0), "╔") << "the left panel stays off";
    quit(dk.t);
}

// The clock lies above the right panel's corner: with that panel switched
// off, the Configuration dialog (which takes the clock off while it is open)
// leaves the corner as the screen beneath, with nothing of the frame.
TEST(Panels, RightPanelOffUnderTheClockLeavesNoFrameBehind) {
    Dk dk("clock=on\ntimemode=24\n");
    auto clockShows = [&] { return isdigit(uint8_t(cell_text(dk.t, 0, 79)[0])) != 0; };
    ASSERT_TRUE(wait_for(dk.t, clockShows, 3000, "clock"));
    send_key(dk.t, Key::F2, MOD_CTRL);
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return cell_text(dk.t, 0, 40) != "╔"; }, 3000, "right off"));
    send_key(dk.t, Key::F9);
    send_text(dk.t, "o");
    send_text(dk.t, "c");
    ASSERT_TRUE(wait_text(dk.t, " Configuration "));
    ASSERT_TRUE(wait_idle(dk.t));
    EXPECT_EQ(cells(dk.t, 0, 70, 10), std::string(10, ' ')) << screen_dump(dk.t);
    send_key(dk.t, Key::Esc);
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return !screen_contains(dk.t, " Configuration "); }, 3000, "dialog closed"));
    ASSERT_TRUE(wait_for(dk.t, clockShows, 3000, "clock back"));
    EXPECT_NE(cell_text(dk.t, 0, 40), "╔") << "the right panel stays off";
    EXPECT_EQ(cell_text(dk.t, 0, 0), "╔");
    quit(dk.t);
}

TEST(Panels, CompareDirectoriesFromTheMenu) {
    Dk dk;
    // The left panel in alpha (inner.txt), the right one in the work folder.
    mouse_double_click(dk.t, entry_row(dk.t, "alpha"), 3);
    ASSERT_TRUE(wait_text(dk.t, "inner.txt"));
    send_key(dk.t, Key::F9);
    ASSERT_TRUE(wait_text(dk.t, "Commands"));
    send_text(dk.t, "c");
    ASSERT_TRUE(wait_text(dk.t, "Compare Directories"));
    send_text(dk.t, "c");
    ASSERT_TRUE(status_has(dk.t, "5 bytes in 1 selected file", 0));
    ASSERT_TRUE(status_has(dk.t, "16 bytes in 3 selected files", 1));
    for (const char* n : {"readme.txt", "zeta.c", "notes.txt"})
        EXPECT_EQ(attr_of(dk.t, n, 1), TAGGED) << n;
    EXPECT_NE(attr_of(dk.t, "beta", 1), TAGGED) << "directories stay untagged";
    quit(dk.t);
}

TEST(Filter, DialogFromTheLeftMenu) {
    Dk dk;
    send_key(dk.t, Key::F9);
    ASSERT_TRUE(wait_text(dk.t, "Left"));
    send_text(dk.t, "l");
    ASSERT_TRUE(wait_text(dk.t, "Filter"));
    send_text(dk.t, "l");
    ASSERT_TRUE(wait_text(dk.t, "Filter for left panel"));
    // Window rows 5..8 (0-based 4..7), 80 wide: title at column 2 of the first
    // line, the field at column 2 of the second, 76 wide, holding "*".
    EXPECT_EQ(cells(dk.t, 5, 2, 21), "Filter for left panel");
    EXPECT_EQ(cell_text(dk.t, 4, 0), "╔");
    EXPECT_EQ(cells(dk.t, 6, 2, 2), "* ");
    EXPECT_EQ(cell_attr(dk.t, 6, 2), 0x30);
    EXPECT_EQ(cell_attr(dk.t, 6, 77), 0x30);
    EXPECT_EQ(cell_attr(dk.t, 6, 78), 0x70);
    send_text(dk.t, "*.c !x*");
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return !screen_contains(dk.t, "Filter for"); }, 3000, "dialog gone"));
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return entry_row(dk.t, "readme.txt", 0) < 0; }, 3000, "readme filtered"));
    EXPECT_GT(entry_row(dk.t, "zeta.c", 0), 0);
    EXPECT_GT(entry_row(dk.t, "alpha", 0), 0) << "directories are never filtered";
    EXPECT_GT(entry_row(dk.t, "readme.txt", 1), 0) << "the right panel keeps its own filter";
    // Esc keeps the filter as it was.
    send_key(dk.t, Key::F9);
    send_text(dk.t, "ll");
    ASSERT_TRUE(wait_text(dk.t, "Filter for left panel"));
    EXPECT_EQ(cells(dk.t, 6, 2, 8), "*.c !x* ");
    send_text(dk.t, "zzz");
    send_key(dk.t, Key::Esc);
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return !screen_contains(dk.t, "Filter for"); }, 3000, "dialog gone"));
    EXPECT_GT(entry_row(dk.t, "zeta.c", 0), 0);
    quit(dk.t);
}

TEST(Filter, BadPatternsAndLongInput) {
    Dk dk;
    std::string many;
    for (int i = 0; i < 45; i++)
        many += "p" + std::to_string(i) + " ";
    std::string control = "\x01\x02[\x07]*\x1b[A";
    const std::vector<std::string> inputs = {
        "[ab *.c ]x", "[", "*[", many + "*.txt", " ", control, std::string(300, 'w')};
    for (const std::string& in : inputs) {
        send_key(dk.t, Key::F9);
        send_text(dk.t, "ll");
        ASSERT_TRUE(wait_text(dk.t, "Filter for left panel"));
        send_paste(dk.t, in);
        send_key(dk.t, Key::Enter);
        ASSERT_TRUE(wait_for(
            dk.t, [&] { return !screen_contains(dk.t, "Filter for"); }, 3000, "dialog gone"));
    }
    // The last filter (300 w's, cut to 199) hides every file.
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return entry_row(dk.t, "zeta.c", 0) < 0; }, 3000, "files hidden"));
    EXPECT_GT(entry_row(dk.t, "alpha", 0), 0);
    // 40 patterns are kept: "*.txt" as the 46th is lost.
    send_key(dk.t, Key::F9);
    send_text(dk.t, "ll");
    ASSERT_TRUE(wait_text(dk.t, "Filter for left panel"));
    send_text(dk.t, many + "*.txt");
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(wait_quiet(dk.t, 150));
    EXPECT_LT(entry_row(dk.t, "notes.txt", 0), 0);
    quit(dk.t);
}

TEST(Selection, GreyPlusMinusStarAndCtrlGreyPlus) {
    Dk dk;
    const std::string greyPlus = "\x1bOk", greyMinus = "\x1bOm", greyStar = "\x1bOj";
    send(dk.t, greyPlus);
    ASSERT_TRUE(wait_text(dk.t, "Select the files"));
    // Window rows 6..10 (0-based 5..9), 24 wide, centred: columns 28..51.
    EXPECT_EQ(cell_text(dk.t, 5, 28), "╔");
    EXPECT_EQ(cells(dk.t, 6, 30, 16), "Select the files");
    EXPECT_EQ(cells(dk.t, 7, 30, 2), "* ");
    send_text(dk.t, "*.txt");
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(status_has(dk.t, "9 bytes in 2 selected files"));
    EXPECT_EQ(attr_of(dk.t, "readme.txt"), TAGGED);
    EXPECT_NE(attr_of(dk.t, "zeta.c"), TAGGED);
    // The last pattern is offered again; Unselect with it.
    send(dk.t, greyMinus);
    ASSERT_TRUE(wait_text(dk.t, "Unselect the files"));
    EXPECT_EQ(cells(dk.t, 7, 30, 6), "*.txt ");
    send_text(dk.t, "n*");
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(status_has(dk.t, "6 bytes in 1 selected file "));
    // Grey * inverts (files only, "tagdirs" being off).
    send(dk.t, greyStar);
    ASSERT_TRUE(status_has(dk.t, "10 bytes in 2 selected files"));
    EXPECT_EQ(attr_of(dk.t, "alpha"), 0x1A);
    // Ctrl-Grey - untags all, Ctrl-Grey + tags every file.
    send(dk.t, "\x1bO5m");
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return status(dk.t).find("selected") == std::string::npos; }, 3000,
        "nothing tagged"));
    send(dk.t, "\x1bO5k");
    ASSERT_TRUE(status_has(dk.t, "16 bytes in 3 selected files"));
    // The '+' of the main keyboard types into the command line.
    send_text(dk.t, "+");
    ASSERT_TRUE(wait_text(dk.t, dk.work() + ">+"));
    // A pattern with an unbalanced bracket, and a cancelled one.
    send_key(dk.t, Key::Esc);
    send(dk.t, greyMinus);
    ASSERT_TRUE(wait_text(dk.t, "Unselect the files"));
    send_text(dk.t, "[*");
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(wait_quiet(dk.t, 100));
    ASSERT_TRUE(status_has(dk.t, "16 bytes in 3 selected files"));
    // An empty pattern matches no name.
    send(dk.t, greyMinus);
    ASSERT_TRUE(wait_text(dk.t, "Unselect the files"));
    send_key(dk.t, Key::Del);
    send_key(dk.t, Key::Del);
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return !screen_contains(dk.t, "Unselect"); }, 3000, "window gone"));
    ASSERT_TRUE(status_has(dk.t, "16 bytes in 3 selected files"));
    send(dk.t, greyMinus);
    ASSERT_TRUE(wait_text(dk.t, "Unselect the files"));
    send_text(dk.t, "*");
    send_key(dk.t, Key::Esc);
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return !screen_contains(dk.t, "Unselect"); }, 3000, "window gone"));
    ASSERT_TRUE(status_has(dk.t, "16 bytes in 3 selected files"));
    quit(dk.t);
}

TEST(Sorting, CtrlFKeysAndReverseTwice) {
    Dk dk;
    // Size order: zeta.c 7, readme.txt 6, notes.txt 3 (directories first by name).
    send_key(dk.t, Key::F6, MOD_CTRL);
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return entry_row(dk.t, "zeta.c") < entry_row(dk.t, "notes.txt"); }, 3000,
        "size order"));
    EXPECT_LT(entry_row(dk.t, "zeta.c"), entry_row(dk.t, "readme.txt"));
    EXPECT_LT(entry_row(dk.t, "many"), entry_row(dk.t, "zeta.c"));
    send_key(dk.t, Key::F8, MOD_CTRL); // reverse: smallest first, directories still first
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return entry_row(dk.t, "notes.txt") < entry_row(dk.t, "zeta.c"); }, 3000,
        "reversed"));
    EXPECT_LT(entry_row(dk.t, "many"), entry_row(dk.t, "notes.txt"));
    EXPECT_EQ(entry_row(dk.t, ".."), 1);
    send_key(dk.t, Key::F8, MOD_CTRL);
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return entry_row(dk.t, "zeta.c") < entry_row(dk.t, "notes.txt"); }, 3000,
        "size order again"));
    send_key(dk.t, Key::F3, MOD_CTRL); // name
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return entry_row(dk.t, "notes.txt") < entry_row(dk.t, "readme.txt"); }, 3000,
        "name order"));
    quit(dk.t);
}
