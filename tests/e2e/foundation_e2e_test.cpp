// The real dk in a pseudo-terminal: start-up, panels, key bar, switches, quit.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e/harness.h"

using namespace e2e;

namespace {

// Binary mode keeps the bytes exact. The temporary stream closes the file before returning.
void make_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A fixture tree in the home's work folder and dk started there.
struct Dk {
    // Declared before t, so the program is killed before its folders are removed.
    TempHome home;
    Term t;
    // extra is appended after the binary's path. rows and cols give the pseudo-terminal size, 25
    // by 80 by default.
    explicit Dk(std::vector<std::string> extra = {}, int rows = 25, int cols = 80) {
        mkdir((home.work + "/alpha").c_str(), 0755);
        mkdir((home.work + "/beta").c_str(), 0755);
        make_file(home.work + "/alpha/inner.txt", "inside\n");
        make_file(home.work + "/readme.txt", "hello\n");
        make_file(home.work + "/zeta.c", "int x;\n");
        StartOptions o;
        o.argv = {DK_BINARY};
        for (auto& a : extra)
            o.argv.push_back(a);
        o.home = &home;
        o.rows = rows;
        o.cols = cols;
        o.env = {{"DK_DRIVES", ""}};
        start(t, o);
    }
};

} // namespace

// t.raw holds every byte the program wrote, so text printed outside the alternate screen is still
// found after exit.
TEST(Switches, ViewWithoutFileSaysSoAndExitsOne) {
    TempHome home;
    Term t;
    ASSERT_TRUE(start(t, {DK_BINARY, "/v"}, &home));
    EXPECT_EQ(wait_exit(t), 1);
    EXPECT_NE(t.raw.find("No file specified"), std::string::npos);
}

TEST(Switches, UnknownSwitchNamesItselfWithoutLineFeed) {
    TempHome home;
    Term t;
    ASSERT_TRUE(start(t, {DK_BINARY, "/x"}, &home));
    EXPECT_EQ(wait_exit(t), 0);
    EXPECT_NE(t.raw.find("Invalid switch: /x"), std::string::npos);
    // This second search must fail: the message ends without a line feed.
    EXPECT_EQ(t.raw.find("Invalid switch: /x\n"), std::string::npos);
}

TEST(Startup, TwoPanelsKeyBarAndPrompt) {
    Dk dk;
    ASSERT_TRUE(wait_text(dk.t, "10Quit"));
    // Row 24 is the last of the default 25 rows.
    std::string bar = row_text(dk.t, 24);
    EXPECT_EQ(bar.substr(0, 5), "1Help");
    EXPECT_NE(bar.find("2Menu"), std::string::npos);
    EXPECT_NE(bar.find("9PullDn"), std::string::npos);
    // Both frames on the top row, the left title holding the directory.
    std::string top = row_text(dk.t, 0);
    // "╔" takes three bytes in UTF-8, so the first three bytes of the row are exactly its first
    // cell.
    EXPECT_EQ(top.substr(0, 3), "╔");
    std::string dir = shown_path(dk.home.work);
    // The prompt is the active panel's directory followed by ">".
    ASSERT_TRUE(wait_text(dk.t, dir + ">"));
    // Entries: directories first, then files by name.
    EXPECT_TRUE(screen_contains(dk.t, "alpha"));
    EXPECT_TRUE(screen_contains(dk.t, "readme.txt"));
    EXPECT_TRUE(screen_contains(dk.t, "\u25BASUBDIR\u25C4"));
    EXPECT_TRUE(screen_contains(dk.t, "\u25BAUP-DIR\u25C4"));
}

TEST(Startup, QuitAsksAndEnds) {
    Dk dk;
    ASSERT_TRUE(wait_text(dk.t, "10Quit"));
    send_key(dk.t, Key::F10);
    ASSERT_TRUE(wait_text(dk.t, "Are you sure you want to exit RO/2 ?"));
    send_key(dk.t, Key::Esc);
    ASSERT_TRUE(wait_for(dk.t, [&] { return !screen_contains(dk.t, "Are you sure"); }));
    send_key(dk.t, Key::F10);
    ASSERT_TRUE(wait_text(dk.t, "Are you sure you want to exit RO/2 ?"));
    // Enter accepts the question, and the program must end with status 0.
    send_key(dk.t, Key::Enter);
    EXPECT_EQ(wait_exit(dk.t), 0);
    // Mode 1049 was last seen switched off, so the program left the alternate screen before it
    // ended.
    EXPECT_FALSE(private_mode(dk.t, 1049)); // alternate screen left
}

TEST(Navigation, EnterDirectoryAndComeBack) {
    Dk dk;
    ASSERT_TRUE(wait_text(dk.t, "10Quit"));
    // Cursor starts on "..": Down to alpha, Enter.
    send_key(dk.t, Key::Down);
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(wait_text(dk.t, "inner.txt"));
    ASSERT_TRUE(wait_text(dk.t, shown_path(dk.home.work) + "/alpha>"));
    // Ctrl+PgUp goes to the parent directory.
    send_key(dk.t, Key::PgUp, MOD_CTRL);
    ASSERT_TRUE(wait_text(dk.t, shown_path(dk.home.work) + ">"));
    // The cursor bar is back on alpha (Highlight 0x30 on a directory is Directory High 0x20).
    ASSERT_TRUE(wait_for(
        dk.t,
        [&] {
            for (int r = 1; r < 20; r++)
                if (row_text(dk.t, r).find("alpha") != std::string::npos)
                    return cell_attr(dk.t, r, 1) == 0x20;
            return false;
        },
        3000, "cursor on alpha"));
}

TEST(Navigation, TabSwitchesPanelAndPromptFollows) {
    Dk dk;
    ASSERT_TRUE(wait_text(dk.t, "10Quit"));
    send_key(dk.t, Key::Down);
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(wait_text(dk.t, "/alpha>"));
    // The other panel never left the work folder. Once it is active, the prompt shows that folder
    // instead of alpha.
    send_key(dk.t, Key::Tab);
    ASSERT_TRUE(wait_text(dk.t, shown_path(dk.home.work) + ">"));
}

TEST(CommandLine, TypingAndEditingKeys) {
    Dk dk;
    ASSERT_TRUE(wait_text(dk.t, "10Quit"));
    send_text(dk.t, "echo abc");
    std::string prompt = shown_path(dk.home.work) + ">";
    // The typed text appears right after the prompt on the command line.
    ASSERT_TRUE(wait_text(dk.t, prompt + "echo abc"));
    send_key(dk.t, Key::Backspace);
    ASSERT_TRUE(wait_text(dk.t, prompt + "echo ab"));
    send(dk.t, ctrl('s')); // left one
    send(dk.t, ctrl('s'));
    // Two moves left from the end of "echo ab" put the cursor on 'a'. Del then removes it, leaving
    // "echo b".
    send_key(dk.t, Key::Del);
    ASSERT_TRUE(wait_text(dk.t, prompt + "echo b"));
    send_key(dk.t, Key::Esc);
    // Row 23 is the command line just above the key bar on 25 rows.
    ASSERT_TRUE(
        wait_for(dk.t, [&] { return row_text(dk.t, 23).find("echo") == std::string::npos; }));
}

TEST(Exit, OneTermOrHangUpSignalEndsTheProgramAndGivesTheTerminalBack) {
    // Each signal gets a fresh program and terminal.
    for (int sig : {SIGTERM, SIGHUP}) {
        Dk dk;
        ASSERT_TRUE(wait_text(dk.t, "10Quit"));
        ASSERT_TRUE(private_mode(dk.t, 1049));
        kill(dk.t.pid, sig);
        // Both signals must give status 3, not the 128 + signal number that try_reap reports for a
        // program killed outright.
        EXPECT_EQ(wait_exit(dk.t), 3) << sig;
        // The alternate screen must be left even when the program ends by signal.
        EXPECT_FALSE(private_mode(dk.t, 1049)) << sig;
    }
}

TEST(Panels, CtrlF1HidesLeftPanelAndRightBecomesActive) {
    Dk dk;
    ASSERT_TRUE(wait_text(dk.t, "10Quit"));
    send_key(dk.t, Key::F1, MOD_CTRL);
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return cell_text(dk.t, 0, 0) != "╔"; }, 3000, "left frame gone"));
    // On 80 columns the right panel's frame starts at column 40.
    EXPECT_EQ(cell_text(dk.t, 0, 40), "╔");
    send_key(dk.t, Key::F1, MOD_CTRL);
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return cell_text(dk.t, 0, 0) == "╔"; }, 3000, "left frame back"));
}

// The colour of a panel's title on the top frame line (the first cell that is no frame).
int title_attr(Term& t, int firstCol) {
    // Scans at most the 38 columns after the panel's first one. Frame pieces are skipped, so the
    // first other cell is the title.
    for (int c = firstCol + 1; c < firstCol + 39; c++) {
        std::string x = cell_text(t, 0, c);
        if (x != "═" && x != "╤" && x != "╔" && x != "╗") return cell_attr(t, 0, c);
    }
    // -1 when the whole span is frame, for example when the panel is not drawn.
    return -1;
}

TEST(Panels, APanelSwitchedOnAgainLeavesTheActiveOne) {
    Dk dk;
    ASSERT_TRUE(wait_text(dk.t, "10Quit"));
    // Waits until the program sits in its input wait, so both titles show their final colours.
    ASSERT_TRUE(wait_idle(dk.t));
    int active = title_attr(dk.t, 0), passive = title_attr(dk.t, 40);
    // The active and passive titles must differ, or the swap checked below would prove nothing.
    ASSERT_NE(active, passive);
    send_key(dk.t, Key::F1, MOD_CTRL); // left off: the right one is active
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return cell_text(dk.t, 0, 0) != "╔"; }, 3000, "left off"));
    send_key(dk.t, Key::F1, MOD_CTRL); // left on again; the right one stays active
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return cell_text(dk.t, 0, 0) == "╔"; }, 3000, "left back"));
    ASSERT_TRUE(wait_idle(dk.t));
    // The colours have traded places: the right title now has the active colour.
    EXPECT_EQ(title_attr(dk.t, 40), active);
    EXPECT_EQ(title_attr(dk.t, 0), passive);
}

TEST(Panels, ResizeLaysTheScreenOutAgain) {
    Dk dk;
    ASSERT_TRUE(wait_text(dk.t, "10Quit"));
    // Both the terminal model and the kernel's window size change.
    resize(dk.t, 30, 100);
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return row_text(dk.t, 29).find("10Quit") != std::string::npos; }, 3000,
        "key bar on the new last row"));
    // On 100 columns the right panel starts at column 50.
    EXPECT_EQ(cell_text(dk.t, 0, 50), "╔");
}

TEST(Panels, TinyTerminalsWorkClipped) {
    Dk dk({}, 12, 40);
    ASSERT_TRUE(wait_text(dk.t, "work>"));
    // Sizes far below and above the normal layout, each followed by cursor and panel keys. The
    // test needs the program to keep answering and still quit with status 0 at 24 by 100.
    for (auto size : {std::pair{8, 20}, std::pair{5, 10}, std::pair{30, 132}, std::pair{24, 100}}) {
        resize(dk.t, size.first, size.second);
        send_key(dk.t, Key::Down);
        send_key(dk.t, Key::Tab);
        ASSERT_TRUE(wait_quiet(dk.t, 100));
    }
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return screen_contains(dk.t, "10Quit"); }, 3000, "key bar"));
    send_key(dk.t, Key::F10);
    ASSERT_TRUE(wait_text(dk.t, "Are you sure"));
    send_key(dk.t, Key::Enter);
    EXPECT_EQ(wait_exit(dk.t), 0);
}

TEST(Break, CtrlCAsksAndYesEndsWithStatusThree) {
    Dk dk;
    ASSERT_TRUE(wait_text(dk.t, "10Quit"));
    send(dk.t, ctrl('c'));
    ASSERT_TRUE(wait_text(dk.t, "Terminate RO/2 ?"));
    send_text(dk.t, " "); // a blank asks again
    ASSERT_TRUE(wait_text(dk.t, "Terminate RO/2 ?"));
    send_key(dk.t, Key::Esc);
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return !screen_contains(dk.t, "Terminate"); }, 3000, "box gone"));
    send(dk.t, ctrl('c'));
    ASSERT_TRUE(wait_text(dk.t, "Terminate RO/2 ?"));
    send_key(dk.t, Key::Enter);
    EXPECT_EQ(wait_exit(dk.t), 3);
}

TEST(Settings, IniNamedOnTheCommandLineIsReadAndSaved) {
    TempHome home;
    std::string ini = home.root + "/my.ini";
    // The left panel and clock are off, and the left directory is a path that does not exist.
    make_file(ini, "leftshowing=off\nclock=off\nleft=" + home.root + "/nothere\n");
    Term t;
    StartOptions o;
    // The ini path is the only argument.
    o.argv = {DK_BINARY, ini};
    o.home = &home;
    ASSERT_TRUE(start(t, o));
    ASSERT_TRUE(wait_text(t, "10Quit"));
    // Left panel off: its frame is missing and the right panel is active.
    EXPECT_NE(cell_text(t, 0, 0), "╔");
    EXPECT_EQ(cell_text(t, 0, 40), "╔");
    send_key(t, Key::F9, MOD_SHIFT); // Save Setup
    // Gives the program time to finish writing before the quit keys are sent.
    ASSERT_TRUE(wait_quiet(t, 100));
    send_key(t, Key::F10);
    ASSERT_TRUE(wait_text(t, "Are you sure"));
    send_key(t, Key::Enter);
    EXPECT_EQ(wait_exit(t), 0);
    std::ifstream f(ini);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("leftshowing=off\n"), std::string::npos) << text;
    // The right panel was never switched off, so it is saved as on.
    EXPECT_NE(text.find("rightshowing=on\n"), std::string::npos) << text;
    // The colours line is compared whole, including its trailing space before the line feed.
    EXPECT_NE(text.find("colours=27 48 30 62 26 32 7 112 79 48 3 63 48 15 14 7 27 48 \n"),
              std::string::npos)
        << text;
}

TEST(Settings, LeftSettingNamingAFileIsIgnored) {
    TempHome home;
    make_file(home.root + "/plain", "x");
    std::string ini = home.root + "/a.ini";
    // The left setting names a plain file, not a directory.
    make_file(ini, "left=" + home.root + "/plain\n");
    Term t;
    StartOptions o;
    o.argv = {DK_BINARY, ini};
    o.home = &home;
    ASSERT_TRUE(start(t, o));
    // The left panel shows the start directory, the home's work folder, since the setting is not
    // used.
    ASSERT_TRUE(wait_text(t, shown_path(home.work) + ">"));
}
