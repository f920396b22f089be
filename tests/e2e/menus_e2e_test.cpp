// The real dk in a pseudo-terminal: the menu bar with keys and mouse, the
// Options dialogs with the ini file across a restart, and the help window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/menus_e2e_support.h"
#include "tests/menu_test_files.h"

using namespace e2e;
using testfiles::slurp;

namespace {

// F9, then the letters typed one by one (menu quick keys).
void menu_keys(Term& t, const std::string& letters) {
    send_key(t, Key::F9);
    for (char c : letters)
        send_text(t, std::string(1, c));
}

// dk in a temporary home with its own ini file (given as the first argument).
struct Dk {
    TempHome home;
    Term t;
    std::string ini;
    explicit Dk(const std::string& iniText = "") {
        ini = home.root + "/dk.ini";
        std::ofstream(ini) << iniText;
        std::ofstream(home.work + "/readme.txt") << "hello\n";
        mkdir((home.work + "/alpha").c_str(), 0755);
        start_dk();
    }
    void start_dk() { start_on(t); }
    // Starts dk on a terminal with this home and ini file.
    void start_on(Term& term) {
        StartOptions o;
        o.argv = {DK_BINARY, ini};
        o.home = &home;
        o.env = {{"DK_DRIVES", ""}};
        start(term, o);
        shows(term, "10Quit");
    }
    void quit() { quit_on(t); }
    static void quit_on(Term& term) {
        send_key(term, Key::F10);
        ASSERT_TRUE(shows(term, "Are you sure"));
        send_key(term, Key::Enter);
        EXPECT_EQ(wait_exit(term), 0);
    }
};

const std::string BAR = "    Left    Files    Commands    Options    Right  ";

// The background of a cell as a PC colour.
int bg(const Term& t, int row, int col) {
    return cell_bg(t, row, col);
}

// The Menu Highlight colour (0x0F) marks a title and, as background 0, the current item.
bool title_highlighted(const Term& t, int col) {
    return cell_attr(t, 0, col) == 0x0F;
}

// A pull-down's frame corner stands on row 1 under the title's first blank.
bool dropped_at(const Term& t, int col) {
    return cell_text(t, 1, col) == "╔";
}

} // namespace

TEST(MenusE2E, F9ArrowsEnterAndEscTwice) {
    Dk dk;
    std::string top = row_text(dk.t, 0), second = row_text(dk.t, 1);
    send_key(dk.t, Key::F9);
    ASSERT_TRUE(shows(dk.t, BAR));
    EXPECT_TRUE(title_highlighted(dk.t, 2)); // the left panel is active: "  Left  "
    EXPECT_FALSE(title_highlighted(dk.t, 10));
    EXPECT_EQ(row_text(dk.t, 1), second); // nothing dropped
    send_key(dk.t, Key::Right);
    ASSERT_TRUE(until(
        dk.t, [&] { return title_highlighted(dk.t, 10); }, 3000, "Files current"));
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(shows(dk.t, "Manual     Shift-F1"));
    EXPECT_TRUE(dropped_at(dk.t, 10));
    // Down twice: "View" is current (highlight background 0, Menu background 3 elsewhere).
    send_key(dk.t, Key::Down);
    send_key(dk.t, Key::Down);
    ASSERT_TRUE(until(
        dk.t, [&] { return bg(dk.t, 4, 14) == 0; }, 3000, "View highlighted"));
    EXPECT_EQ(bg(dk.t, 2, 14), 3);
    // Left with the pull-down open: the Left pull-down opens.
    send_key(dk.t, Key::Left);
    ASSERT_TRUE(shows(dk.t, "Info        Ctrl-L"));
    EXPECT_TRUE(dropped_at(dk.t, 2));
    EXPECT_FALSE(dropped_at(dk.t, 10));
    // Esc closes the pull-down only; the second closes the bar and gives the screen back.
    send_key(dk.t, Key::Esc);
    ASSERT_TRUE(until(
        dk.t, [&] { return row_text(dk.t, 1) == second; }, 3000, "pull-down closed"));
    EXPECT_TRUE(screen_contains(dk.t, BAR));
    send_key(dk.t, Key::Esc);
    ASSERT_TRUE(until(
        dk.t, [&] { return row_text(dk.t, 0) == top; }, 3000, "bar closed"));
    dk.quit();
}

TEST(MenusE2E, QuickKeyMChoosesManualNotMakeDirectory) {
    TempHome probe; // only for the manual's path
    std::string manual = probe.root + "/guide.1";
    std::ofstream(manual) << ".TH GUIDE 1\n.SH NAME\nguide \\- the manual of this test\n";
    Dk dk("manual=" + manual + "\n");
    send_key(dk.t, Key::F9);
    ASSERT_TRUE(shows(dk.t, BAR));
    send_text(dk.t, "f");
    ASSERT_TRUE(shows(dk.t, "Make Directory   F7"));
    send_text(dk.t, "m"); // Manual, not Make Directory: the manual page shows in this terminal
    ASSERT_TRUE(shows(dk.t, "GUIDE(1)"));
    EXPECT_FALSE(screen_contains(dk.t, "Make Directory   F7"));
    send_text(dk.t, "q");
    ASSERT_TRUE(shows(dk.t, "10Quit"));
    dk.quit();
}

// A command whose module is not part of the build says so; once it is, its
// own window opens instead. Either closes with Esc.
TEST(MenusE2E, CommandsOfModulesNotBuiltSaySo) {
    Dk dk;
    menu_keys(dk.t, "cf"); // Commands > File Find
    ASSERT_TRUE(until(
        dk.t,
        [&] {
            return screen_contains(dk.t, "This command is not available") ||
                   screen_contains(dk.t, "File(s) to find:");
        },
        3000, "File Find or its absence"));
    EXPECT_FALSE(screen_contains(dk.t, BAR));
    send_key(dk.t, Key::Esc);
    ASSERT_TRUE(until(
        dk.t,
        [&] {
            return !screen_contains(dk.t, "not available") &&
                   !screen_contains(dk.t, "File(s) to find:");
        },
        3000, "closed"));
    dk.quit();
}

TEST(MenusE2E, ShiftF10ReopensWhereItWasLeft) {
    Dk dk;
    send_key(dk.t, Key::Down);
    send_key(dk.t, Key::Down); // readme.txt
    menu_keys(dk.t, "f");
    ASSERT_TRUE(shows(dk.t, "Copy             F5"));
    send_text(dk.t, "c"); // Copy: F5
    ASSERT_TRUE(until(
        dk.t,
        [&] {
            return screen_contains(dk.t, "This command is not available") ||
                   screen_contains(dk.t, "Copy \"readme.txt\" to");
        },
        3000, "Copy or its absence"));
    send_key(dk.t, Key::Esc);
    ASSERT_TRUE(until(
        dk.t,
        [&] { return !screen_contains(dk.t, "not available") && !screen_contains(dk.t, "\" to"); },
        3000, "closed"));
    send_key(dk.t, Key::F10, MOD_SHIFT);
    ASSERT_TRUE(shows(dk.t, "Copy             F5"));
    EXPECT_TRUE(title_highlighted(dk.t, 10));
    EXPECT_EQ(bg(dk.t, 6, 13), 0); // "Copy" is current
    EXPECT_EQ(bg(dk.t, 5, 13), 3);
    send_key(dk.t, Key::Esc);
    send_key(dk.t, Key::Esc);
    ASSERT_TRUE(until(
        dk.t, [&] { return !screen_contains(dk.t, BAR); }, 3000, "bar closed"));
    // F9 starts afresh on the active side with nothing dropped.
    send_key(dk.t, Key::F9);
    ASSERT_TRUE(shows(dk.t, BAR));
    EXPECT_TRUE(title_highlighted(dk.t, 2));
    EXPECT_FALSE(dropped_at(dk.t, 10));
    send_key(dk.t, Key::Esc);
    dk.quit();
}

TEST(MenusE2E, RightClickOnTheTopRowOpensOptionsAndAClickBelowCloses) {
    Dk dk;
    std::string top = row_text(dk.t, 0);
    mouse_press(dk.t, 0, 34, MOUSE_RIGHT);
    ASSERT_TRUE(shows(dk.t, BAR));
    EXPECT_TRUE(title_highlighted(dk.t, 31));
    mouse_release(dk.t, 0, 34, MOUSE_RIGHT); // still on the top row: Options drops
    ASSERT_TRUE(shows(dk.t, "Configuration"));
    EXPECT_TRUE(dropped_at(dk.t, 31));
    mouse_click(dk.t, 20, 70); // below the top row, outside the pull-down
    ASSERT_TRUE(until(
        dk.t, [&] { return row_text(dk.t, 0) == top; }, 3000, "menu closed"));
    EXPECT_FALSE(screen_contains(dk.t, "Configuration"));
    // A click on an item chooses it: Options > Path Prompt switches the prompt to the drive.
    mouse_click(dk.t, 0, 34, MOUSE_RIGHT);
    ASSERT_TRUE(shows(dk.t, "Path Prompt"));
    mouse_click(dk.t, 6, 36);
    ASSERT_TRUE(until(
        dk.t, [&] { return row_text(dk.t, 23).substr(0, 5) == "work>"; }, 3000, "short prompt"));
    dk.quit();
}

TEST(MenusE2E, KeyBarIsDisabled) {
    Dk dk;
    menu_keys(dk.t, "o");
    ASSERT_TRUE(shows(dk.t, "Key Bar"));
    // Drawn wholly in the Disabled Menu colour, 7 on 0.
    for (int c = 32; c < 57; c++)
        EXPECT_EQ(cell_attr(dk.t, 7, c), 0x07) << c;
    for (int i = 0; i < 5; i++)
        send_key(dk.t, Key::Down);
    send_key(dk.t, Key::Enter);
    send_text(dk.t, "k");
    ASSERT_TRUE(wait_quiet(dk.t, 200));
    EXPECT_TRUE(screen_contains(dk.t, "Key Bar")); // nothing chosen, the menu stays
    send_key(dk.t, Key::Esc);
    send_key(dk.t, Key::Esc);
    dk.quit();
}

TEST(MenusE2E, OptionsTogglesShowTheirCheckMarks) {
    Dk dk;
    menu_keys(dk.t, "o");
    ASSERT_TRUE(shows(dk.t, " Clock"));
    EXPECT_TRUE(screen_contains(dk.t, " Hidden Files"));
    EXPECT_TRUE(screen_contains(dk.t, "√Path Prompt"));
    send_text(dk.t, "l"); // Clock on: the time in the top right corner
    ASSERT_TRUE(until(
        dk.t, [&] { return row_text(dk.t, 0).back() == 'a' || row_text(dk.t, 0).back() == 'p'; },
        3000, "clock"));
    menu_keys(dk.t, "o");
    ASSERT_TRUE(shows(dk.t, "√Clock"));
    send_text(dk.t, "h"); // Hidden Files on
    menu_keys(dk.t, "o");
    ASSERT_TRUE(shows(dk.t, "√Hidden Files"));
    send_text(dk.t, "l"); // Clock off: the frame comes back
    ASSERT_TRUE(until(
        dk.t, [&] { return cell_text(dk.t, 0, 79) == "╗" && cell_text(dk.t, 0, 74) == "═"; }, 3000,
        "clock gone"));
    // The Left menu marks the view and the sort order.
    send_key(dk.t, Key::F9);
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(shows(dk.t, "√Full"));
    EXPECT_TRUE(screen_contains(dk.t, "√Name        Ctrl-F3"));
    send_text(dk.t, "m"); // Time
    send_key(dk.t, Key::F10, MOD_SHIFT);
    ASSERT_TRUE(shows(dk.t, "√Time        Ctrl-F5"));
    send_text(dk.t, "v"); // Reverse
    send_key(dk.t, Key::F10, MOD_SHIFT);
    ASSERT_TRUE(shows(dk.t, "√Reverse     Ctrl-F8"));
    EXPECT_TRUE(screen_contains(dk.t, "√Time        Ctrl-F5"));
    EXPECT_TRUE(screen_contains(dk.t, " Name        Ctrl-F3"));
    send_key(dk.t, Key::Esc);
    send_key(dk.t, Key::Esc);
    dk.quit();
}

TEST(MenusE2E, ConfigurationChangedSavedAndKeptAfterRestart) {
    Dk dk;
    // Cancel first: nothing changes, Save Setup writes the defaults.
    menu_keys(dk.t, "oc");
    ASSERT_TRUE(shows(dk.t, " Configuration "));
    send_text(dk.t, "cancelled");
    ASSERT_TRUE(shows(dk.t, "cancelled"));
    send_key(dk.t, Key::Esc);
    ASSERT_TRUE(until(
        dk.t, [&] { return !screen_contains(dk.t, " Configuration "); }, 3000, "closed"));
    send_key(dk.t, Key::F9, MOD_SHIFT);
    ASSERT_TRUE(until(
        dk.t, [&] { return slurp(dk.ini).find("viewer=\n") != std::string::npos; }, 3000,
        "ini written"));
    std::string defaults = slurp(dk.ini);
    EXPECT_EQ(defaults.find("cancelled"), std::string::npos);
    // Now a real change: viewer "less", and through the menus "saver" 5.
    send_key(dk.t, Key::F9);
    send_key(dk.t, Key::Left); // Right menu
    send_key(dk.t, Key::Left); // Options
    send_key(dk.t, Key::Down); // dropped on "Configuration"
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(shows(dk.t, " Configuration "));
    send_text(dk.t, "  less  ");
    send_key(dk.t, Key::Left);  // moves inside the text field
    send_key(dk.t, Key::Enter); // viewer2
    for (int i = 0; i < 10; i++)
        send_key(dk.t, Key::Up); // viewer, buttons, pmclip .. saver
    send_text(dk.t, "5");
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(wait_quiet(dk.t, 100));
    EXPECT_TRUE(screen_contains(dk.t, "saver      :5  "));
    for (int i = 0; i < 7; i++)
        send_key(dk.t, Key::Down); // mouspeed .. pmclip, buttons
    send_key(dk.t, Key::Enter);    // OK
    ASSERT_TRUE(until(
        dk.t, [&] { return !screen_contains(dk.t, " Configuration "); }, 3000, "closed"));
    send_key(dk.t, Key::F9, MOD_SHIFT);
    ASSERT_TRUE(until(
        dk.t, [&] { return slurp(dk.ini).find("viewer=less\n") != std::string::npos; }, 3000,
        "ini written"));
    std::string saved = slurp(dk.ini);
    EXPECT_NE(saved.find("saver=5\n"), std::string::npos) << saved;
    dk.quit();
    // Restart: the values come back into the dialog.
    Term again;
    dk.start_on(again);
    menu_keys(again, "oc");
    ASSERT_TRUE(shows(again, " Configuration "));
    EXPECT_TRUE(screen_contains(again, "viewer    :less "));
    EXPECT_TRUE(screen_contains(again, "saver      :5  "));
    send_key(again, Key::Esc);
    Dk::quit_on(again);
    EXPECT_EQ(slurp(dk.ini), saved);
}

TEST(MenusE2E, ColoursDialogCyclesAndOkRedrawsThePanels) {
    Dk dk;
    EXPECT_EQ(cell_attr(dk.t, 0, 0), 0x1B); // the Panel colour of the frame
    menu_keys(dk.t, "oo");
    ASSERT_TRUE(shows(dk.t, "Colour Configuration"));
    // The Panel sample at interior (4, 4) of the window at column 10, row 2.
    int sampleRow = 5, sampleCol = 13;
    EXPECT_EQ(cell_attr(dk.t, sampleRow, sampleCol), 0x1B);
    for (int i = 0; i < 16; i++)
        send_text(dk.t, "f");
    ASSERT_TRUE(wait_quiet(dk.t, 100));
    EXPECT_EQ(cell_attr(dk.t, sampleRow, sampleCol), 0x1B); // sixteen: back
    send_text(dk.t, "b");
    ASSERT_TRUE(until(
        dk.t, [&] { return cell_attr(dk.t, sampleRow, sampleCol) == 0x2B; }, 3000, "green"));
    send_key(dk.t, Key::Enter); // OK
    ASSERT_TRUE(until(
        dk.t, [&] { return cell_attr(dk.t, 0, 0) == 0x2B; }, 3000, "panels in the new colour"));
    dk.quit();
}

TEST(MenusE2E, HelpScrollsAndNestsOneLevel) {
    Dk dk;
    std::string screen0 = rect_text(dk.t, {0, 0, 25, 80});
    send_key(dk.t, Key::F1);
    ASSERT_TRUE(shows(dk.t, " Esc to Exit "));
    ASSERT_TRUE(shows(dk.t, "The file panels"));
    // The window spans columns 3..76; the markers stand on its right frame, rows 3 and 20.
    EXPECT_EQ(cell_text(dk.t, 3, 76), "║");
    EXPECT_EQ(cell_text(dk.t, 20, 76), "▼");
    send_key(dk.t, Key::PgDn);
    ASSERT_TRUE(until(
        dk.t, [&] { return cell_text(dk.t, 3, 76) == "▲"; }, 3000, "up marker"));
    EXPECT_FALSE(screen_contains(dk.t, "The file panels"));
    std::string page2 = rect_text(dk.t, {3, 4, 18, 72});
    send_key(dk.t, Key::F1); // help on help over it
    ASSERT_TRUE(shows(dk.t, "Using the help window"));
    send_key(dk.t, Key::PgDn); // a short topic stays in place
    ASSERT_TRUE(wait_quiet(dk.t, 100));
    EXPECT_TRUE(screen_contains(dk.t, "Using the help window"));
    EXPECT_EQ(cell_text(dk.t, 20, 76), "║");
    send_key(dk.t, Key::Esc);
    ASSERT_TRUE(until(
        dk.t, [&] { return !screen_contains(dk.t, "Using the help window"); }, 3000, "back"));
    EXPECT_EQ(rect_text(dk.t, {3, 4, 18, 72}), page2);
    // Holding the left button in the lower third scrolls to the end.
    mouse_press(dk.t, 19, 40);
    ASSERT_TRUE(until(
        dk.t, [&] { return cell_text(dk.t, 20, 76) == "║"; }, 3000, "scrolled to the end"));
    mouse_release(dk.t, 19, 40);
    ASSERT_TRUE(wait_quiet(dk.t, 100));
    EXPECT_TRUE(screen_contains(dk.t, " Esc to Exit ")); // a release inside keeps it open
    mouse_click(dk.t, 23, 40);                           // outside: closes
    ASSERT_TRUE(until(
        dk.t,
        [&] {
            return rect_text(dk.t, {0, 0, 25, 80}) == screen0;
        },
        3000, "closed"));
    dk.quit();
}

TEST(MenusE2E, F1InTheMenusShowsTheMenusTopic) {
    Dk dk;
    menu_keys(dk.t, "c");
    ASSERT_TRUE(shows(dk.t, "Compare Directories"));
    send_key(dk.t, Key::F1);
    ASSERT_TRUE(shows(dk.t, "The Commands menu"));
    send_key(dk.t, Key::Esc);
    ASSERT_TRUE(until(
        dk.t, [&] { return !screen_contains(dk.t, "The Commands menu"); }, 3000, "help closed"));
    EXPECT_TRUE(screen_contains(dk.t, "Compare Directories")); // the menu stays open
    send_key(dk.t, Key::Right);
    send_key(dk.t, Key::Right); // Right menu: the Left menu's topic
    send_key(dk.t, Key::F1);
    ASSERT_TRUE(shows(dk.t, "The Left and Right menus"));
    send_key(dk.t, Key::Esc);
    send_key(dk.t, Key::Esc);
    send_key(dk.t, Key::Esc);
    dk.quit();
}
