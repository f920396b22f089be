// The real dk with a shell living behind the panels: what one command sets
// is there for the next, the user's rc file is read, the panel and the shell
// follow each other's directory, a dead shell is replaced and none is left
// behind when dk ends.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/harness.h"

using namespace e2e;

namespace {

// A file that cannot be opened reads as an empty string, which the polls below take to mean "not
// written yet".
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A process that is gone or only waits to be reaped.
bool process_gone(pid_t pid) {
    // kill with signal 0 only probes for the process. A live pid is still counted as gone when
    // /proc shows it as a zombie ('Z'), since dk may not have reaped it yet.
    if (kill(pid, 0) != 0) return true;
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    // The state letter follows the ") " that closes the command name. rfind finds the last ')' in
    // case the name itself holds one. For "812 (bash) Z 1 …", paren is 9 and stat[11] is 'Z'.
    size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z';
}

// dk with SHELL=bash, a .bashrc in the test's home and a work folder holding alpha/.
struct Dk {
    TempHome home;
    Term t;
    std::string prompt;
    // Both rc files get the same alias, a prompt hook that appends to hook.txt, and moreRc, so
    // whichever shell is started finds its own. A non-empty iniText is written to dk.ini and
    // passed as dk's argument. The constructor returns once the key bar and the work folder's
    // prompt are on screen.
    explicit Dk(const std::string& shell = "/bin/bash", const std::string& iniText = "",
                const std::string& moreRc = "") {
        mkdir((home.work + "/alpha").c_str(), 0755);
        put_file(home.home + "/.bashrc", "alias greet='echo hello-from-alias'\n"
                                         "PROMPT_COMMAND='echo user-hook >> \"$HOME/hook.txt\"'\n" +
                                             moreRc);
        put_file(home.home + "/.zshrc", "alias greet='echo hello-from-alias'\n"
                                        "user_hook() { echo user-hook >> \"$HOME/hook.txt\"; }\n"
                                        "precmd_functions+=(user_hook)\n" +
                                            moreRc);
        StartOptions o;
        o.argv = {DK_BINARY};
        if (!iniText.empty()) {
            put_file(home.root + "/dk.ini", iniText);
            o.argv.push_back(home.root + "/dk.ini");
        }
        o.home = &home;
        // TMPDIR points into home.root so that the rc files dk writes for the shell land where
        // VariablesAliasesAndFunctionsLast looks for leftovers.
        o.env = {{"DK_DRIVES", ""}, {"SHELL", shell}, {"TMPDIR", home.root}};
        start(t, o);
        prompt = shown_path(home.work) + ">";
        EXPECT_TRUE(wait_text(t, "10Quit"));
        EXPECT_TRUE(wait_text(t, prompt));
    }
    void run(const std::string& command) {
        send_text(t, command);
        // Only the command's last 20 characters are awaited before Enter. For a 25-character
        // command that is substr(5); shorter commands are awaited whole.
        ASSERT_TRUE(wait_text(t, command.substr(command.size() > 20 ? command.size() - 20 : 0)));
        send_key(t, Key::Enter);
    }
    // The file of the work folder holds the text and dk has the screen again.
    bool file_is(const std::string& name, const std::string& text) {
        // Fails if the file does not hold exactly this text within 8 s, or if dk's alternate
        // screen (private mode 1049) and key bar are not back within 5 s after that.
        return wait_for(
                   t, [&] { return read_file(home.work + "/" + name) == text; }, 8000,
                   name + " holding " + text) &&
               wait_for(
                   t, [&] { return private_mode(t, 1049) && screen_contains(t, "10Quit"); }, 5000,
                   "dk's screen back");
    }
    pid_t shell_pid() {
        // The old pid.txt is removed first so the poll cannot pick up a previous shell's pid. The
        // path is absolute, so this works from any folder the shell is in. An unreadable file
        // makes atoi return 0.
        unlink((home.work + "/pid.txt").c_str());
        run("echo $$ > " + home.work + "/pid.txt");
        EXPECT_TRUE(wait_for(
            t, [&] { return !read_file(home.work + "/pid.txt").empty(); }, 8000, "pid.txt"));
        EXPECT_TRUE(wait_for(
            t, [&] { return private_mode(t, 1049) && screen_contains(t, "10Quit"); }, 5000,
            "dk's screen back"));
        return pid_t(atoi(read_file(home.work + "/pid.txt").c_str()));
    }
};

// Each test on this fixture skips itself when the shell binary is not executable.
class SubshellOf : public ::testing::TestWithParam<const char*> {};

TEST_P(SubshellOf, VariablesAliasesAndFunctionsLast) {
    if (access(GetParam(), X_OK) != 0) GTEST_SKIP() << GetParam() << " is not installed";
    Dk dk(GetParam());
    // An exported variable, a plain variable and a function are set in one command. They can only
    // be seen by later commands if the same shell runs them all.
    dk.run("export FOO=bar; BAR=baz; hi() { echo \"fn-$1\"; }; echo set > set.txt");
    ASSERT_TRUE(dk.file_is("set.txt", "set\n"));
    dk.run("echo \"[$FOO][$BAR]\" > var.txt");
    ASSERT_TRUE(dk.file_is("var.txt", "[bar][baz]\n"));
    dk.run("greet > alias.txt; hi x > fn.txt");
    ASSERT_TRUE(dk.file_is("fn.txt", "fn-x\n"));
    // alias.txt is written before fn.txt in the same line, so once fn.txt is complete alias.txt
    // can be read directly.
    EXPECT_EQ(read_file(dk.home.work + "/alias.txt"), "hello-from-alias\n");
    // The user's own prompt hook still runs beside dk's.
    EXPECT_NE(read_file(dk.home.home + "/hook.txt").find("user-hook"), std::string::npos);
    // The rc files dk wrote for the shell's start are gone.
    for (const auto& entry : std::filesystem::directory_iterator(dk.home.root))
        EXPECT_EQ(entry.path().filename().string().rfind("dk-shell.", 0), std::string::npos)
            << entry.path();
}

TEST_P(SubshellOf, CdInAFunctionMovesThePanelAndTheStatusIsKept) {
    if (access(GetParam(), X_OK) != 0) GTEST_SKIP() << GetParam() << " is not installed";
    Dk dk(GetParam());
    // The line ends with false so that $? is 1. The next command must still see that status after
    // dk has followed the cd.
    dk.run("go() { cd \"$1\"; }; go alpha; false");
    ASSERT_TRUE(wait_text(dk.t, shown_path(dk.home.work) + "/alpha>", 8000));
    dk.run("echo \"$?\" > status.txt");
    // The file lands in alpha because the shell itself moved there.
    ASSERT_TRUE(dk.file_is("alpha/status.txt", "1\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Shells, SubshellOf, ::testing::Values("/bin/bash", "/usr/bin/zsh"), [](const auto& info) {
        // Test names are the part after the last '/', giving "bash" and "zsh".
        return std::string(info.param).substr(std::string(info.param).rfind('/') + 1);
    });

TEST(Subshell, OutputGoesBeneathThePanelsWithoutThePrompt) {
    Dk dk;
    // mark is the length of the raw output before the command; raw_since returns only what came
    // after it.
    size_t mark = dk.t.raw.size();
    dk.run("echo out-$((6*7))");
    ASSERT_TRUE(wait_for(dk.t, [&] {
        std::string raw = raw_since(dk.t, mark);
        size_t output = raw.find("out-42");
        // The output must appear, and after it the switch back to dk's alternate screen (ESC
        // [?1049h).
        return output != std::string::npos && raw.find("\x1b[?1049h", output) != std::string::npos;
    }));
    std::string raw = raw_since(dk.t, mark);
    // Nothing of dk's own traffic with the shell ("__dk" text or OSC 7770 sequences) may reach the
    // terminal.
    EXPECT_EQ(raw.find("__dk"), std::string::npos) << raw;
    EXPECT_EQ(raw.find("\x1b]7770"), std::string::npos);
    // Ctrl-O hides the panels, which shows the user screen where the output went.
    send(dk.t, ctrl('o'));
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return !screen_contains(dk.t, "╔"); }, 5000, "panels off"));
    ASSERT_TRUE(wait_text(dk.t, dk.prompt + "echo out-"));
    int row = 0;
    // Finds the first row that starts with out-42. It must lie above row 22, directly under the
    // prompt line that typed it.
    while (row < 25 && row_text(dk.t, row).rfind("out-42", 0) != 0)
        row++;
    ASSERT_LT(row, 22) << screen_dump(dk.t);
    EXPECT_EQ(row_text(dk.t, row - 1).rfind(dk.prompt + "echo out-", 0), 0u) << screen_dump(dk.t);
    // The row after the output is 80 blanks, so no shell prompt was printed after it.
    EXPECT_EQ(row_text(dk.t, row + 1), std::string(80, ' ')) << screen_dump(dk.t);
    send(dk.t, ctrl('o'));
    ASSERT_TRUE(wait_text(dk.t, "╔"));
}

TEST(Subshell, CdInACompoundCommandMovesThePanel) {
    Dk dk;
    dk.run("mkdir -p deep/er && cd deep/er && touch here.txt");
    ASSERT_TRUE(wait_text(dk.t, shown_path(dk.home.work) + "/deep/er>", 8000));
    // here.txt shows up in the panel's listing of deep/er.
    ASSERT_TRUE(wait_text(dk.t, "here.txt"));
    // The shell is there too: a relative name is found from it.
    dk.run("pwd > where.txt");
    ASSERT_TRUE(wait_for(
        dk.t,
        [&] {
            return read_file(dk.home.work + "/deep/er/where.txt") == dk.home.work + "/deep/er\n";
        },
        8000, "where.txt"));
}

TEST(Subshell, ThePanelsDirectoryReachesTheShell) {
    Dk dk;
    // Getting the pid first makes sure the shell has started, and in the work folder, before the
    // panel moves.
    dk.shell_pid(); // the shell lives in the work folder
    dk.run("cd alpha");
    ASSERT_TRUE(wait_text(dk.t, shown_path(dk.home.work) + "/alpha>"));
    // cd - goes back to OLDPWD. The second pwd printing the work folder proves the shell itself
    // had made the earlier cd, not just the panel.
    dk.run("pwd > where.txt; cd - > /dev/null; pwd >> alpha/where.txt");
    // The second pwd shows where the shell was before: in the work folder.
    ASSERT_TRUE(wait_for(
        dk.t,
        [&] {
            return read_file(dk.home.work + "/alpha/where.txt") ==
                   dk.home.work + "/alpha\n" + dk.home.work + "\n";
        },
        8000, "where.txt"));
    // And the panel followed that cd back.
    ASSERT_TRUE(wait_text(dk.t, dk.prompt + " ", 8000));
}

TEST(Subshell, AStrangeDirectoryNameReachesTheShellAsItIs) {
    Dk dk;
    // Quotes, substitutions and keys of the shell's line editing (kill line, interrupt, Enter).
    std::string name = "zz'\x15 $(touch pwned) \x03`touch pwned2`\r";
    ASSERT_EQ(mkdir((dk.home.work + "/" + name).c_str(), 0755), 0);
    dk.shell_pid();            // the shell lives in the work folder
    // Two Downs from ".." pass alpha and stop on the strange name.
    send_key(dk.t, Key::Down); // "..", alpha, the strange one
    send_key(dk.t, Key::Down);
    send_key(dk.t, Key::Enter);
    // The panel is inside once row 23 shows the tail of the name.
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return row_text(dk.t, 23).find("pwned2`") != std::string::npos; }, 5000,
        "panel inside"));
    dk.run("pwd > " + dk.home.work + "/where.txt");
    // pwd must print the name byte for byte, control bytes included.
    ASSERT_TRUE(dk.file_is("where.txt", dk.home.work + "/" + name + "\n"));
    // None of the substitutions in the name may have run, in any folder the shell could have been
    // in.
    for (const std::string& where : {dk.home.work, dk.home.work + "/" + name, dk.home.home})
        for (const char* file : {"/pwned", "/pwned2"})
            EXPECT_FALSE(file_exists(where + file)) << where << file;
}

TEST(Subshell, AKilledShellIsNoticedAndReplaced) {
    Dk dk;
    pid_t first = dk.shell_pid();
    ASSERT_GT(first, 0);
    // SIGKILL cannot be caught, so the shell gets no chance to tell dk it is ending.
    kill(first, SIGKILL);
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return process_gone(first); }, 5000, "shell gone"));
    // The next command must still run, in a new shell.
    dk.run("echo again > again.txt");
    ASSERT_TRUE(dk.file_is("again.txt", "again\n"));
    send(dk.t, ctrl('o'));
    // The user screen, shown by Ctrl-O, carries dk's note that the shell had ended.
    ASSERT_TRUE(wait_text(dk.t, "[the shell had ended"));
    send(dk.t, ctrl('o'));
    ASSERT_TRUE(wait_text(dk.t, "╔"));
    pid_t second = dk.shell_pid();
    EXPECT_NE(second, first);
    EXPECT_FALSE(process_gone(second));
}

TEST(Subshell, ExitTypedEndsTheShellAndTheNextCommandGetsANewOne) {
    Dk dk;
    pid_t first = dk.shell_pid();
    dk.run("exit");
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return process_gone(first); }, 5000, "shell gone"));
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return private_mode(dk.t, 1049) && screen_contains(dk.t, "10Quit"); }));
    send(dk.t, ctrl('o'));
    ASSERT_TRUE(wait_text(dk.t, "[the shell ended"));
    // A typed exit is reported as the shell ending, not as a failed command.
    EXPECT_FALSE(screen_contains(dk.t, "did not take the command"));
    send(dk.t, ctrl('o'));
    ASSERT_TRUE(wait_text(dk.t, "╔"));
    dk.run("echo again > again.txt");
    ASSERT_TRUE(dk.file_is("again.txt", "again\n"));
}

TEST(Subshell, NoShellOrJobIsLeftWhenDkEnds) {
    Dk dk;
    pid_t shell = dk.shell_pid();
    // $! is the pid of the background sleep; the shell writes it to job.txt.
    dk.run("sleep 300 & echo $! > job.txt");
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return !read_file(dk.home.work + "/job.txt").empty(); }, 8000));
    pid_t job = pid_t(atoi(read_file(dk.home.work + "/job.txt").c_str()));
    ASSERT_GT(job, 0);
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return private_mode(dk.t, 1049) && screen_contains(dk.t, "10Quit"); }));
    send_key(dk.t, Key::F10);
    ASSERT_TRUE(wait_text(dk.t, "Are you sure"));
    send_key(dk.t, Key::Enter);
    EXPECT_EQ(wait_exit(dk.t), 0);
    bool gone = false;
    // Polls up to 200 × 20 ms = 4 s for both the shell and the job to be gone or zombies.
    for (int i = 0; i < 200 && !gone; i++) {
        gone = process_gone(shell) && process_gone(job);
        if (!gone) usleep(20000);
    }
    EXPECT_TRUE(gone) << "shell " << shell << " job " << job;
    // Kills a leftover sleep so a failing test does not leave it behind.
    if (!process_gone(job)) kill(job, SIGKILL);
}

TEST(Subshell, OffRunsEachCommandOnItsOwn) {
    // With subshell=off, FOO does not survive into the next command, so var.txt holds "[]".
    Dk dk("/bin/bash", "subshell=off\n");
    dk.run("export FOO=bar; echo set > set.txt");
    ASSERT_TRUE(dk.file_is("set.txt", "set\n"));
    dk.run("echo \"[$FOO]\" > var.txt");
    ASSERT_TRUE(dk.file_is("var.txt", "[]\n"));
}

TEST(Subshell, ATerminalQueryFromTheRcFileIsAnswered) {
    // The rc file sends a cursor position query and reads the reply up to its final 'R', with a 20
    // s timeout. A reply of ESC[1;1R leaves GOT as ESC[1;1, and ${GOT#*[} strips through the '['
    // to give "1;1".
    Dk dk("/bin/bash", "", "printf '\\033[6n'; IFS= read -rs -d R -t 20 GOT; export GOT\n");
    auto begin = std::chrono::steady_clock::now();
    dk.run("echo \"[${GOT#*[}]\" > got.txt");
    ASSERT_TRUE(dk.file_is("got.txt", "[1;1]\n"));
    // Finishing within 4 s shows the query was answered, not left to time out.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(4));
}

TEST(Subshell, EscWhileTheShellStartsGivesUp) {
    // The rc file sleeps 30 s, so the shell cannot reach its prompt in time.
    Dk dk("/bin/bash", "", "sleep 30\n");
    dk.run("echo ran > ran.txt");
    // While dk waits for the shell it is on the normal screen.
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return !private_mode(dk.t, 1049); }, 5000, "normal screen"));
    send_key(dk.t, Key::Esc);
    // Esc must bring dk back within 2 s, long before the sleep ends.
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return private_mode(dk.t, 1049) && screen_contains(dk.t, "10Quit"); }, 2000,
        "dk back at once"));
    send(dk.t, ctrl('o'));
    ASSERT_TRUE(wait_text(dk.t, "[the shell did not take the command"));
    // The given-up command was never run.
    EXPECT_FALSE(file_exists(dk.home.work + "/ran.txt"));
}

TEST(Subshell, AShellThatNeverReachesItsPromptIsGivenUp) {
    Dk dk("/bin/bash", "", "sleep 30\n");
    dk.run("echo ran > ran.txt");
    // After the start-up deadline the command runs on its own.
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return file_exists(dk.home.work + "/ran.txt"); }, 9000, "ran.txt"));
    ASSERT_TRUE(dk.file_is("ran.txt", "ran\n"));
    send(dk.t, ctrl('o'));
    ASSERT_TRUE(wait_text(dk.t, "[no shell could be started"));
}

// Counts the rows that contain the text; the live-shell tests use it to count prompts.
int rows_holding(const Term& t, const std::string& text) {
    int n = 0;
    for (int row = 0; row < t.rows; row++)
        n += row_text(t, row).find(text) != std::string::npos;
    return n;
}

TEST_P(SubshellOf, CtrlOGivesTheLiveShellAndThePanelsFollowIt) {
    if (access(GetParam(), X_OK) != 0) GTEST_SKIP() << GetParam() << " is not installed";
    // PS1 is set in the rc file, so the live shell's prompt can be recognised and counted.
    Dk dk(GetParam(), "", "PS1='LIVE> '\n");
    put_file(dk.home.work + "/alpha/inner.txt", "inside\n");
    send(dk.t, ctrl('o'));
    ASSERT_TRUE(wait_text(dk.t, "LIVE> ", 8000));
    EXPECT_FALSE(screen_contains(dk.t, "╔"));
    // \r is Enter in the live shell. A second prompt means the line has finished.
    send_text(dk.t, "cd alpha; LIVEVAR=7\r");
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return rows_holding(dk.t, "LIVE> ") == 2; }, 5000, "second prompt"));
    // A full-screen program has the terminal and its keys.
    send_text(dk.t, "less inner.txt\r");
    // less takes the alternate screen. After q the screen is normal again and a third prompt
    // follows.
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return private_mode(dk.t, 1049) && screen_contains(dk.t, "inside"); }, 5000,
        "less"));
    send_text(dk.t, "q");
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return !private_mode(dk.t, 1049) && rows_holding(dk.t, "LIVE> ") == 3; }, 5000,
        "third prompt"));
    send(dk.t, ctrl('o'));
    ASSERT_TRUE(wait_text(dk.t, "╔"));
    // After Ctrl-O the panel has followed the live shell into alpha.
    ASSERT_TRUE(wait_text(dk.t, shown_path(dk.home.work) + "/alpha>"));
    dk.run("echo \"[$LIVEVAR]\" > v.txt");
    // LIVEVAR, set in the live shell, is seen by a command typed in dk.
    ASSERT_TRUE(dk.file_is("alpha/v.txt", "[7]\n"));
    // The dk-typed lines are not in the shell's history; the commands are.
    dk.run("history > h.txt");
    // h.txt is only complete once it holds the history command's own echo line, which comes last.
    ASSERT_TRUE(wait_for(dk.t, [&] {
        return read_file(dk.home.work + "/alpha/h.txt").find("LIVEVAR]") != std::string::npos;
    }));
    std::string history = read_file(dk.home.work + "/alpha/h.txt");
    EXPECT_EQ(history.find("__dk"), std::string::npos) << history;
    EXPECT_NE(history.find("cd alpha; LIVEVAR=7"), std::string::npos) << history;
    EXPECT_NE(history.find("echo \"[$LIVEVAR]\""), std::string::npos) << history;
}

} // namespace

namespace {

// Runs dk with the live shell prompt set to "LIVE> " via PS1.
TEST(Subshell, CtrlZInTheLiveShellStopsTheJobNotDkAndTheJobIsHungUpAtTheEnd) {
    Dk dk("/bin/bash", "", "PS1='LIVE> '\n");
    send(dk.t, ctrl('o'));
    ASSERT_TRUE(wait_text(dk.t, "LIVE> ", 8000));
    send_text(dk.t, "sleep 300\r");
    // 200 ms without output means sleep is running and holds the terminal.
    ASSERT_TRUE(wait_quiet(dk.t, 200)); // sleep has the terminal
    send(dk.t, ctrl('z'));
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return rows_holding(dk.t, "LIVE> ") == 2; }, 5000, "prompt after Ctrl-Z"));
    EXPECT_TRUE(screen_contains(dk.t, "Stopped"));
    // jobs -p writes the stopped job's pid for the check after dk ends.
    send_text(dk.t, "jobs -p > job.txt\r");
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return !read_file(dk.home.work + "/job.txt").empty(); }, 5000, "job.txt"));
    pid_t job = pid_t(atoi(read_file(dk.home.work + "/job.txt").c_str()));
    ASSERT_GT(job, 0);
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return rows_holding(dk.t, "LIVE> ") == 3; }, 5000, "third prompt"));
    send(dk.t, ctrl('o'));
    ASSERT_TRUE(wait_text(dk.t, "10Quit"));
    send_key(dk.t, Key::F10);
    ASSERT_TRUE(wait_text(dk.t, "Are you sure"));
    send_key(dk.t, Key::Enter);
    EXPECT_EQ(wait_exit(dk.t), 0);
    bool gone = false;
    // Waits up to 4 s for the stopped job to be gone once dk has quit.
    for (int i = 0; i < 200 && !gone; i++) {
        gone = process_gone(job);
        if (!gone) usleep(20000);
    }
    EXPECT_TRUE(gone) << "job " << job;
    if (!gone) kill(job, SIGKILL);
}

} // namespace
