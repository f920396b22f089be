// The real dk running commands: typed commands through the shell, cd, a
// program file, strange terminal modes left by a program, the user menu,
// the history window, the manual and sessions of their own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/harness.h"

using namespace e2e;

namespace {

void make_file(const std::string& path, const std::string& text, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary) << text;
    chmod(path.c_str(), mode);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// dk in a work folder holding "alpha" (with inner.txt), notes.txt and run.sh.
struct Dk {
    TempHome home;
    Term t;
    std::string prompt;
    explicit Dk(std::vector<std::pair<std::string, std::string>> env = {}) {
        mkdir((home.work + "/alpha").c_str(), 0755);
        make_file(home.work + "/alpha/inner.txt", "inside\n");
        make_file(home.work + "/notes.txt", "notes\n");
        make_file(home.work + "/run.sh", "#!/bin/sh\necho ran > ran.txt\n", 0755);
        StartOptions o;
        o.argv = {DK_BINARY};
        o.home = &home;
        o.env = {{"DK_DRIVES", ""}};
        for (auto& e : env)
            o.env.push_back(e);
        start(t, o);
        prompt = shown_path(home.work) + ">";
        EXPECT_TRUE(wait_text(t, "10Quit"));
        EXPECT_TRUE(wait_text(t, prompt));
    }
    // Types a command line and runs it.
    void run(const std::string& command) {
        send_text(t, command);
        ASSERT_TRUE(wait_text(t, command.substr(command.size() > 20 ? command.size() - 20 : 0)));
        send_key(t, Key::Enter);
    }
    // The file holds the text and dk has the screen again (keys typed while a
    // command runs belong to the command's terminal settings).
    bool file_is(const std::string& name, const std::string& text) {
        return wait_for(
                   t, [&] { return read_file(home.work + "/" + name) == text; }, 5000,
                   name + " holding its text") &&
               wait_for(
                   t, [&] { return private_mode(t, 1049) && screen_contains(t, "10Quit"); }, 5000,
                   "dk's screen back");
    }
    // The command line holds exactly this text.
    bool line_is(const std::string& text) {
        return wait_for(
            t,
            [&] {
                std::string row = row_text(t, 23);
                while (!row.empty() && row.back() == ' ')
                    row.pop_back();
                return row == prompt + text;
            },
            5000, "command line " + text);
    }
    // An entry of the left panel.
    bool listed(const std::string& name) {
        for (int row = 1; row < 20; row++)
            if (row_text(t, row).rfind("║" + name + " ", 0) == 0) return true;
        return false;
    }
    // The command line is empty again and dk takes keys.
    void expect_responsive() {
        ASSERT_TRUE(wait_for(
            t, [&] { return row_text(t, 23).rfind(prompt, 0) == 0; }, 5000, "prompt back"));
        send_text(t, "xyz");
        ASSERT_TRUE(wait_text(t, prompt + "xyz"));
        send_key(t, Key::Esc);
        ASSERT_TRUE(wait_for(t, [&] { return !screen_contains(t, prompt + "xyz"); }));
    }
};

TEST(Commands, TypedCommandRunsInTheWorkingDirectory) {
    Dk dk;
    size_t mark = dk.t.raw.size();
    dk.run("echo hi > out.txt");
    ASSERT_TRUE(dk.file_is("out.txt", "hi\n"));
    // The screen is dk's once more and the panels are read again.
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return private_mode(dk.t, 1049); }, 5000, "alternate screen"));
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return dk.listed("out.txt"); }, 5000, "out.txt listed"));
    // The command was echoed on the normal screen with its directory.
    EXPECT_NE(raw_since(dk.t, mark).find(dk.prompt + "echo hi > out.txt"), std::string::npos);
    dk.expect_responsive();
}

TEST(Commands, OutputGoesToTheNormalScreen) {
    Dk dk;
    size_t mark = dk.t.raw.size();
    dk.run("echo marker-$((6*7))");
    ASSERT_TRUE(wait_for(dk.t, [&] {
        std::string raw = raw_since(dk.t, mark);
        size_t output = raw.find("marker-42");
        return output != std::string::npos && raw.find("\x1b[?1049h", output) != std::string::npos;
    }));
    std::string raw = raw_since(dk.t, mark);
    size_t left = raw.find("\x1b[?1049l"), output = raw.find("marker-42"),
           back = raw.find("\x1b[?1049h", output);
    EXPECT_LT(left, output);
    EXPECT_NE(back, std::string::npos);
    dk.expect_responsive();
    // Beneath the panels: the echo line, the output, two empty lines.
    send(dk.t, ctrl('o'));
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return !screen_contains(dk.t, "╔"); }, 5000, "panels off"));
    ASSERT_TRUE(wait_text(dk.t, dk.prompt + "echo marker-$((6*7))"));
    int row = 0;
    while (row < 25 && row_text(dk.t, row).rfind("marker-42", 0) != 0)
        row++;
    ASSERT_LT(row, 22) << screen_dump(dk.t);
    EXPECT_EQ(row_text(dk.t, row - 1).rfind(dk.prompt + "echo marker", 0), 0u);
    EXPECT_EQ(row_text(dk.t, row + 1), std::string(80, ' '));
    send(dk.t, ctrl('o'));
    ASSERT_TRUE(wait_text(dk.t, "╔"));
}

TEST(Commands, CdOnTheCommandLine) {
    Dk dk;
    dk.run("cd alpha");
    ASSERT_TRUE(wait_text(dk.t, shown_path(dk.home.work) + "/alpha>"));
    ASSERT_TRUE(wait_text(dk.t, "inner.txt"));
    dk.run("cd ..");
    ASSERT_TRUE(wait_text(dk.t, dk.prompt));
    dk.run("cd " + dk.home.work + "/alpha"); // a host path
    ASSERT_TRUE(wait_text(dk.t, shown_path(dk.home.work) + "/alpha>"));
    dk.run("cd ~");
    ASSERT_TRUE(wait_text(dk.t, "~>"));
    dk.run("cd\\");
    ASSERT_TRUE(wait_text(dk.t, "/>"));
}

TEST(Commands, EnterRunsAProgramFileAndLeavesOtherFiles) {
    Dk dk;
    // "..", alpha, notes.txt, run.sh
    send_key(dk.t, Key::Down);
    send_key(dk.t, Key::Down);
    send_key(dk.t, Key::Enter); // notes.txt: no association, not a program
    send_key(dk.t, Key::Down);
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(dk.file_is("ran.txt", "ran\n"));
    ASSERT_TRUE(wait_text(dk.t, "ran.txt"));
    // The echo line beneath the panels names the program as the panel does.
    send(dk.t, ctrl('o'));
    ASSERT_TRUE(wait_text(dk.t, ">run.sh"));
    EXPECT_FALSE(screen_contains(dk.t, ">./run.sh"));
    send(dk.t, ctrl('o'));
    dk.expect_responsive();
}

TEST(Commands, EchoOfAHostileNameIsNotObeyedByTheTerminal) {
    TempHome home;
    std::string name = "a\x1b]2;pwned\x07.sh";
    make_file(home.work + "/" + name, "#!/bin/sh\necho ran > ran.txt\n", 0755);
    Term t;
    StartOptions o;
    o.argv = {DK_BINARY};
    o.home = &home;
    o.env = {{"DK_DRIVES", ""}};
    ASSERT_TRUE(start(t, o));
    ASSERT_TRUE(wait_text(t, "10Quit"));
    size_t mark = t.raw.size();
    send_key(t, Key::Down); // "..", then the script
    send_key(t, Key::Enter);
    ASSERT_TRUE(wait_for(t, [&] { return read_file(home.work + "/ran.txt") == "ran\n"; }));
    ASSERT_TRUE(wait_quiet(t, 200));
    EXPECT_EQ(raw_since(t, mark).find("\x1b]2;pwned"), std::string::npos);
    EXPECT_NE(t.title, "pwned");
}

TEST(Commands, StrangeModesAndSignalsLeaveDkWorking) {
    Dk dk;
    dk.run("stty -echo -icanon; printf '\\033[?1049l\\033[?25l\\033[?1000l\\033[?7h'");
    ASSERT_TRUE(wait_quiet(dk.t, 300));
    EXPECT_TRUE(private_mode(dk.t, 1049));
    EXPECT_TRUE(private_mode(dk.t, 1000));
    dk.expect_responsive();
    dk.run("kill -KILL $$");
    ASSERT_TRUE(wait_quiet(dk.t, 300));
    dk.expect_responsive();
}

TEST(Commands, LongestCommandLineRuns) {
    Dk dk;
    std::string command = "echo " + std::string(490, 'y') + " > long.txt";
    command.resize(520, ' '); // the last 8 characters are refused
    send_text(dk.t, command);
    ASSERT_TRUE(wait_quiet(dk.t, 300));
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(dk.file_is("long.txt", std::string(490, 'y') + "\n"));
}

TEST(Commands, UserMenuLocalFileAndTaggedFiles) {
    Dk dk;
    make_file(
        dk.home.work + "/dk.mnu",
        "R: Record it\n echo local > menu.txt\nT: Tagged ones\n printf '<%s>' !t >> log.txt\n");
    send_key(dk.t, Key::F2);
    ASSERT_TRUE(wait_text(dk.t, " User  Menu "));
    ASSERT_TRUE(wait_text(dk.t, "Record it"));
    send_text(dk.t, "r");
    ASSERT_TRUE(dk.file_is("menu.txt", "local\n"));
    // Tag notes.txt and run.sh: "..", alpha, dk.mnu, menu.txt, notes.txt, run.sh.
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return dk.listed("menu.txt"); }, 5000, "menu.txt listed"));
    for (int i = 0; i < 4; i++)
        send_key(dk.t, Key::Down);
    send_key(dk.t, Key::Ins);
    send_key(dk.t, Key::Ins);
    send_key(dk.t, Key::F2);
    ASSERT_TRUE(wait_text(dk.t, "Tagged ones"));
    send_text(dk.t, "t");
    ASSERT_TRUE(dk.file_is("log.txt", "<notes.txt><run.sh>"));
}

TEST(Commands, UserMenuOthersMayWriteFallsBackToTheProgramsOwn) {
    Dk dk;
    make_file(dk.home.work + "/dk.mnu", "R: Planted\n echo planted > planted.txt\n", 0666);
    send_key(dk.t, Key::F2);
    ASSERT_TRUE(wait_text(dk.t, " User  Menu "));
    EXPECT_FALSE(screen_contains(dk.t, "Planted"));
    EXPECT_TRUE(screen_contains(dk.t, "Archive the tagged files")); // data/dk.mnu
    send_key(dk.t, Key::Esc);
    ASSERT_TRUE(wait_for(dk.t, [&] { return !screen_contains(dk.t, " User  Menu "); }));
    chmod((dk.home.work + "/dk.mnu").c_str(), 0644);
    send_key(dk.t, Key::F2, MOD_SHIFT); // always the program's own
    ASSERT_TRUE(wait_text(dk.t, " User  Menu "));
    EXPECT_FALSE(screen_contains(dk.t, "Planted"));
    send_key(dk.t, Key::Esc);
    EXPECT_FALSE(std::filesystem::exists(dk.home.work + "/planted.txt"));
}

TEST(Commands, HistoryWindowAndRecall) {
    Dk dk;
    dk.run("echo one > 1.txt");
    ASSERT_TRUE(dk.file_is("1.txt", "one\n"));
    ASSERT_TRUE(dk.line_is(""));
    dk.run("echo two > 2.txt");
    ASSERT_TRUE(dk.file_is("2.txt", "two\n"));
    ASSERT_TRUE(dk.line_is(""));
    send_key(dk.t, Key::F8, MOD_ALT);
    ASSERT_TRUE(wait_text(dk.t, " History "));
    ASSERT_TRUE(wait_text(dk.t, "echo one > 1.txt"));
    ASSERT_TRUE(wait_text(dk.t, "echo two > 2.txt"));
    send_key(dk.t, Key::Up);
    send(dk.t, ctrl('j')); // copy to the command line
    ASSERT_TRUE(dk.line_is("echo one > 1.txt"));
    send_key(dk.t, Key::Esc);
    ASSERT_TRUE(dk.line_is(""));
    send(dk.t, ctrl('e'));
    ASSERT_TRUE(dk.line_is("echo two > 2.txt"));
    send(dk.t, ctrl('e'));
    ASSERT_TRUE(dk.line_is("echo one > 1.txt"));
    send_key(dk.t, Key::Esc);
    ASSERT_TRUE(dk.line_is(""));
    // Enter in the window runs the entry again.
    std::filesystem::remove(dk.home.work + "/2.txt");
    send_key(dk.t, Key::F8, MOD_ALT);
    ASSERT_TRUE(wait_text(dk.t, " History "));
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(dk.file_is("2.txt", "two\n"));
}

TEST(Commands, ManualShownByMan) {
    if (access("/usr/bin/man", X_OK) != 0) GTEST_SKIP() << "no man";
    Dk dk({{"MANPAGER", "cat"}, {"PAGER", "cat"}});
    size_t mark = dk.t.raw.size();
    send_key(dk.t, Key::F1, MOD_SHIFT);
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return raw_since(dk.t, mark).find("User Commands") != std::string::npos; }));
    dk.expect_responsive();
}

TEST(Commands, AltEnterStartsASessionOfItsOwn) {
    Dk dk;
    send_text(dk.t, "echo bg > bg.txt");
    send_key(dk.t, Key::Enter, MOD_ALT);
    ASSERT_TRUE(dk.file_is("bg.txt", "bg\n"));
    // The echo line stands beneath the panels as for a command run here.
    send(dk.t, ctrl('o'));
    ASSERT_TRUE(wait_text(dk.t, ">start /f  echo bg > bg.txt"));
    send(dk.t, ctrl('o'));
    dk.expect_responsive();
}

TEST(Commands, VcdLeftWithEscStaysPut) {
    Dk dk;
    dk.run("vcd");
    // Esc stops the scan of the drive or leaves the chooser, whichever is up.
    auto up = [&] {
        return screen_contains(dk.t, "Scanning directories") ||
               screen_contains(dk.t, " Directory Tree ");
    };
    ASSERT_TRUE(wait_for(dk.t, up, 5000, "scan or chooser"));
    send_key(dk.t, Key::Esc);
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return !up(); }, 10000, "scan and chooser gone"));
    ASSERT_TRUE(wait_quiet(dk.t, 300));
    EXPECT_TRUE(screen_contains(dk.t, "notes.txt"));
    dk.expect_responsive();
}

} // namespace
