// The harness checked against small shell programs.
#include "tests/e2e/harness.h"

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace e2e;

namespace {

// Builds options that run `script` through `/bin/sh -c` on a terminal of the given size. The 25×80
// default is what the checks below assume when they pad a row to 80 cells.
StartOptions sh(const std::string& script, int rows = 25, int cols = 80) {
    StartOptions o;
    o.argv = {"/bin/sh", "-c", script};
    o.rows = rows;
    o.cols = cols;
    return o;
}

// Raw mode without echo, then "READY", then every input byte shown by cat -v.
const char* const ECHO_KEYS = "stty raw -echo; printf '%sREADY'; exec cat -v";

// The `setup` text goes into the `%s` of the shell's printf format, so escapes written as `\\033`
// are turned into bytes by the shell. A result longer than 255 bytes is cut short by snprintf.
std::string echo_keys(const std::string& setup = "") {
    char buf[256];
    snprintf(buf, sizeof buf, ECHO_KEYS, setup.c_str());
    return buf;
}

// Sends, then waits until the program's reply to it is exactly `expected`.
void expect_echo(Term& t, const std::function<void(Term&)>& act, const std::string& expected) {
    // The mark leaves out output that came before the action. The wait lasts only until enough
    // bytes have come, and the exact comparison after it makes any extra bytes fail the check.
    size_t mark = t.raw.size();
    act(t);
    EXPECT_TRUE(wait_for(
        t, [&] { return raw_since(t, mark).size() >= expected.size(); }, 2000, expected));
    EXPECT_EQ(raw_since(t, mark), expected);
}

// A missing or unreadable stat file counts as gone, and so does a zombie. The state letter is two
// characters after the last ')', because the command name in parentheses may itself hold ')'. For
// "12 (sh) Z 1", the ')' is at index 6 and the 'Z' is at index 8.
bool process_gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    size_t paren = line.rfind(')');
    return paren != std::string::npos && line.size() > paren + 2 && line[paren + 2] == 'Z';
}

TEST(E2eHarness, ScreenTextColoursAndCursor) {
    Term t;
    // The script writes a UTF-8 box line and é after "plain ", then puts "ab" and "cd" at 1-based
    // (3,5) and (4,5). It hides the cursor and sets the title with an OSC that ends in BEL, then
    // sends one more BEL. A count of 1 shows that the BEL ending the OSC is not counted as a bell.
    ASSERT_TRUE(start(t, sh("printf '\\033[2J\\033[1;1Hplain \\342\\224\\202\\303\\251"
                            "\\033[3;5Hab\\033[4;5Hcd\\033[7;20H\\033[?25l"
                            "\\033]2;The title\\007\\007'")));
    ASSERT_EQ(wait_exit(t), 0);
    // Each multi-byte glyph takes one cell: 6 cells for "plain ", plus 2 glyphs, leaves 72 blank
    // cells in the 80.
    EXPECT_EQ(row_text(t, 0), "plain │é" + std::string(72, ' '));
    EXPECT_EQ(cell_text(t, 0, 6), "│");
    EXPECT_EQ(cell_text(t, 0, 7), "é");
    EXPECT_EQ(cell_text(t, 0, 8), " ");
    // The rectangle is top, left, height, width: rows 2–4 and columns 3–6 (0-based), which frame
    // "ab" and "cd" with a blank line below them.
    EXPECT_EQ(rect_text(t, {2, 3, 3, 4}), " ab \n cd \n    ");
    // The escape's 1-based (7,20) comes back as the 0-based (6,19).
    EXPECT_EQ(cursor_pos(t).row, 6);
    EXPECT_EQ(cursor_pos(t).col, 19);
    EXPECT_FALSE(cursor_visible(t));
    EXPECT_TRUE(screen_contains(t, "plain │"));
    // "ab" and "cd" stand on different rows, so the text never appears joined.
    EXPECT_FALSE(screen_contains(t, "abcd"));
    EXPECT_EQ(t.title, "The title");
    EXPECT_EQ(t.bells, 1);
}

TEST(E2eHarness, ColoursMapToPcOrder) {
    struct Case {
        const char* sgr;
        int fg, bg;
    };
    // Colours are in PC order, where blue is 1 and red is 4, so ANSI 31/44 gives fg 4 and bg 1.
    // Codes 90–97 and 100–107 map to 8–15. SGR 7 swaps foreground and background: "34;43;7" gives
    // fg 6 and bg 1. A 256-colour index has no PC colour and reads as -1.
    const Case cases[] = {
        {"0", 7, 0},       {"30;47", 0, 7},     {"31;44", 4, 1},    {"32;46", 2, 3},
        {"33;45", 6, 5},   {"34;41", 1, 4},     {"35;43", 5, 6},    {"36;42", 3, 2},
        {"37;40", 7, 0},   {"90;107", 8, 15},   {"91;104", 12, 9},  {"93;100", 14, 8},
        {"94;101", 9, 12}, {"96;105", 11, 13},  {"97;102", 15, 10}, {"7", 0, 7},
        {"34;43;7", 6, 1}, {"38;5;200", -1, 0},
    };
    // Every case writes one "X" with a reset after it, so case i lands in column i of row 0.
    std::string script = "printf '";
    for (const Case& c : cases)
        script += std::string("\\033[") + c.sgr + "mX\\033[0m";
    script += "'";
    Term t;
    ASSERT_TRUE(start(t, sh(script)));
    ASSERT_EQ(wait_exit(t), 0);
    for (int i = 0; i < int(std::size(cases)); i++) {
        SCOPED_TRACE(cases[i].sgr);
        EXPECT_EQ(cell_text(t, 0, i), "X");
        EXPECT_EQ(cell_fg(t, 0, i), cases[i].fg);
        EXPECT_EQ(cell_bg(t, 0, i), cases[i].bg);
    }
    // Lower-case letters are normal colours and capitals are bright ones. Columns 9–15 have
    // backgrounds 15, 9, 8, 12, 13, 10 and 7, which read "WBKRMGw".
    EXPECT_EQ(fg_picture(t, {0, 0, 1, 6}), "wkrgyb");
    EXPECT_EQ(bg_picture(t, {0, 9, 1, 7}), "WBKRMGw");
    // The attribute is bg×16+fg: case 2 has fg 4 and bg 1, giving 0x14. Case 17 has an fg of -1,
    // so its whole attribute is -1.
    EXPECT_EQ(cell_attr(t, 0, 2), 0x14);
    EXPECT_EQ(cell_attr(t, 0, 17), -1);
    // Attributes missing from the map show as '?'. Column 3 is 0x32, so it shows '?'. The blank
    // second row has the default 0x07.
    EXPECT_EQ(attr_picture(t, {0, 0, 2, 4}, {{0x07, '.'}, {0x70, 'i'}, {0x14, 'e'}}), ".ie?\n....");
}

TEST(E2eHarness, KeysAreSentAsXtermSendsThem) {
    Term t;
    ASSERT_TRUE(start(t, sh(echo_keys())));
    // The wait for READY makes sure raw mode is set before any key bytes arrive.
    ASSERT_TRUE(wait_text(t, "READY"));
    struct Case {
        std::string bytes, shown;
    };
    // Modified keys carry xterm's 1+modifier parameter: Shift 2, Alt 3, Ctrl 5, Ctrl+Shift 6,
    // Ctrl+Alt 7. F1–F4 use SS3 only when no modifier is held. cat -v shows bytes above 0x7F as
    // "M-" and ESC as "^[".
    const Case cases[] = {
        {key_bytes(Key::F1), "^[OP"},
        {key_bytes(Key::F4), "^[OS"},
        {key_bytes(Key::F5), "^[[15~"},
        {key_bytes(Key::F10), "^[[21~"},
        {key_bytes(Key::F12), "^[[24~"},
        {key_bytes(Key::F5, MOD_SHIFT), "^[[15;2~"},
        {key_bytes(Key::F1, MOD_CTRL), "^[[1;5P"},
        {key_bytes(Key::F3, MOD_ALT), "^[[1;3R"},
        {key_bytes(Key::Up), "^[[A"},
        {key_bytes(Key::Left, MOD_CTRL), "^[[1;5D"},
        {key_bytes(Key::Right, MOD_CTRL | MOD_SHIFT), "^[[1;6C"},
        {key_bytes(Key::Home, MOD_SHIFT), "^[[1;2H"},
        {key_bytes(Key::End), "^[[F"},
        {key_bytes(Key::PgUp), "^[[5~"},
        {key_bytes(Key::PgDn, MOD_CTRL), "^[[6;5~"},
        {key_bytes(Key::Ins), "^[[2~"},
        {key_bytes(Key::Del, MOD_SHIFT), "^[[3;2~"},
        {key_bytes(Key::Enter), "^M"},
        {key_bytes(Key::Enter, MOD_ALT), "^[^M"},
        {key_bytes(Key::Tab), "\t"}, // cat -v leaves a tab as it is
        {key_bytes(Key::Tab, MOD_SHIFT), "^[[Z"},
        {key_bytes(Key::Backspace), "^?"},
        {key_bytes(Key::Backspace, MOD_CTRL), "^H"},
        {key_bytes(Key::Esc, MOD_ALT), "^[^["},
        {ctrl('a'), "^A"},
        {ctrl('Z'), "^Z"},
        {ctrl('\\'), "^\\"},
        {ctrl(' '), "^@"},
        {alt("x"), "^[x"},
        {"h\xc3\xa9", "hM-CM-)"},
    };
    // All cases share one running cat. The mark inside expect_echo keeps each reply apart from the
    // ones before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        expect_echo(
            t, [&](Term& t) { send(t, c.bytes); }, c.shown);
    }
    expect_echo(
        t, [](Term& t) { send_key(t, Key::F2, MOD_CTRL | MOD_ALT); }, "^[[1;7Q");
    expect_echo(
        t, [](Term& t) { send_text(t, "ok"); }, "ok");
}

TEST(E2eHarness, CursorKeysFollowApplicationModeAndPasteIsBracketed) {
    Term t;
    // The setup turns on application cursor keys (mode 1) and bracketed paste (mode 2004) before
    // READY is printed.
    ASSERT_TRUE(start(t, sh(echo_keys("\\033[?1h\\033[?2004h"))));
    ASSERT_TRUE(wait_text(t, "READY"));
    EXPECT_TRUE(private_mode(t, 1));
    EXPECT_TRUE(private_mode(t, 2004));
    // In application mode only unmodified cursor keys and Home switch to SS3. Ctrl+Up and PgUp
    // keep their CSI form.
    expect_echo(
        t, [](Term& t) { send_key(t, Key::Up); }, "^[OA");
    expect_echo(
        t, [](Term& t) { send_key(t, Key::Home); }, "^[OH");
    expect_echo(
        t, [](Term& t) { send_key(t, Key::Up, MOD_CTRL); }, "^[[1;5A");
    expect_echo(
        t, [](Term& t) { send_key(t, Key::PgUp); }, "^[[5~");
    expect_echo(
        t, [](Term& t) { send_paste(t, "a b"); }, "^[[200~a b^[[201~");
}

TEST(E2eHarness, MouseReportsInSgrForm) {
    Term t;
    ASSERT_TRUE(start(t, sh(echo_keys())));
    ASSERT_TRUE(wait_text(t, "READY"));
    struct Case {
        std::function<void(Term&)> act;
        std::string shown;
    };
    // Reports are 1-based column;row, so row 2, column 4 becomes "5;3". Button codes: 0 left, 2
    // right, +32 motion, 35 motion with no button, +16 Ctrl, 64 wheel up. A release ends in 'm'.
    const Case cases[] = {
        {[](Term& t) { mouse_press(t, 2, 4); }, "^[[<0;5;3M"},
        {[](Term& t) { mouse_release(t, 2, 4); }, "^[[<0;5;3m"},
        {[](Term& t) { mouse_click(t, 0, 0, MOUSE_RIGHT); }, "^[[<2;1;1M^[[<2;1;1m"},
        {[](Term& t) { mouse_drag(t, 24, 79); }, "^[[<32;80;25M"},
        {[](Term& t) { mouse_move(t, 9, 19); }, "^[[<35;20;10M"},
        {[](Term& t) { mouse_press(t, 1, 1, MOUSE_LEFT, MOD_CTRL); }, "^[[<16;2;2M"},
        {[](Term& t) { mouse_wheel(t, 3, 3, true); }, "^[[<64;4;4M"},
        {[](Term& t) { mouse_double_click(t, 5, 6); }, "^[[<0;7;6M^[[<0;7;6m^[[<0;7;6M^[[<0;7;6m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        expect_echo(t, c.act, c.shown);
    }
}

TEST(E2eHarness, LoneEscIsReadAloneAltLetterInOneRead) {
    // Prints the length of each read the program gets.
    Term t;
    // Each dd read takes at most 64 bytes, and wc -c prints that read's length, so every input
    // read becomes one line.
    ASSERT_TRUE(start(t, sh("stty raw -echo; printf READY; "
                            "while :; do dd bs=64 count=1 2>/dev/null | wc -c; done")));
    ASSERT_TRUE(wait_text(t, "READY"));
    size_t mark = t.raw.size();
    auto before = std::chrono::steady_clock::now();
    send_key(t, Key::Esc);
    send_text(t, "x");
    // The gap shows that the lone Esc was held back at least escGapMs before "x" was sent. That is
    // why the program reads them as two 1-byte reads ("1\n1\n", 4 bytes). The Alt form sends both
    // bytes at once and gives one 2-byte read.
    auto gap = std::chrono::steady_clock::now() - before;
    EXPECT_GE(gap, std::chrono::milliseconds(t.escGapMs));
    ASSERT_TRUE(wait_for(
        t, [&] { return raw_since(t, mark).size() >= 4; }, 2000, "two reads"));
    EXPECT_EQ(raw_since(t, mark), "1\n1\n");
    mark = t.raw.size();
    send(t, alt("x"));
    ASSERT_TRUE(wait_for(
        t, [&] { return raw_since(t, mark).size() >= 2; }, 2000, "one read"));
    EXPECT_EQ(raw_since(t, mark), "2\n");
}

TEST(E2eHarness, TerminalQueriesAreAnswered) {
    // Each query's answer is read in one read and shown by cat -v; CSI ? u gets no answer,
    // so the cursor report after it is what the program reads.
    Term t;
    // q prints a query and reads its reply into the screen. The first reply lands on row 2 after
    // the cursor moves to (3,5). The last query homes the cursor first, so its reply and "END"
    // overwrite row 0. 18t reports the 25×80 text area.
    ASSERT_TRUE(start(t, sh("stty raw -echo; q() { printf \"$1\"; dd bs=64 count=1 2>/dev/null "
                            "| cat -v; printf ' '; }; "
                            "q '\\033[3;5H\\033[6n'; q '\\033[c'; q '\\033[18t'; "
                            "q '\\033[?u\\033[1;1H\\033[6n'; printf END")));
    ASSERT_TRUE(wait_text(t, "END"));
    EXPECT_EQ(row_text(t, 0).substr(0, 36), "^[[1;1R END                         ");
    EXPECT_NE(row_text(t, 2).find("^[[3;5R ^[[?1;2c ^[[8;25;80t"), std::string::npos)
        << screen_dump(t);
}

TEST(E2eHarness, ExitStatus) {
    struct Case {
        const char* script;
        int status;
    };
    // A shell killed by SIGTERM is reported as 128 plus the signal number.
    const Case cases[] = {{"exit 0", 0}, {"exit 3", 3}, {"kill -TERM $$", 128 + SIGTERM}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Term t;
        ASSERT_TRUE(start(t, sh(c.script)));
        EXPECT_EQ(wait_exit(t), c.status);
    }
    Term t;
    // A program that cannot be executed gives status 127 and a message on the screen.
    ASSERT_TRUE(start(t, {"/nonexistent/program"}));
    EXPECT_EQ(wait_exit(t), 127);
    EXPECT_TRUE(screen_contains(t, "exec failed"));
}

TEST(E2eHarness, TeardownKillsTheProgramAndItsChildren) {
    pid_t pid = -1;
    pid_t child = -1;
    {
        Term t;
        // The program prints its background child's pid as "child N.", and the wait keeps the
        // shell alive.
        ASSERT_TRUE(start(t, sh("sleep 30 & printf 'child %s.' $!; wait")));
        ASSERT_TRUE(wait_text(t, "."));
        pid = t.pid;
        // The pid starts after the 6 characters of "child ".
        child = atoi(row_text(t, 0).c_str() + 6);
        ASSERT_GT(child, 0);
        EXPECT_FALSE(process_gone(pid));
        EXPECT_FALSE(process_gone(child));
    }
    // The Term is destroyed at the end of the block above. The shell is checked at once, while the
    // child is polled for up to 2 s (200 × 10 ms).
    EXPECT_TRUE(process_gone(pid));
    for (int i = 0; i < 200 && !process_gone(child); i++)
        usleep(10000);
    EXPECT_TRUE(process_gone(child));
}

TEST(E2eHarness, OwnHomeDirectoriesAndEnvironment) {
    std::string root;
    // Both variables are set in this test process. The expected "none" values show that neither
    // reaches the program: DK_DRIVES is not passed on, and E2E_SELFTEST_GONE is removed by
    // unsetEnv.
    setenv("DK_DRIVES", "D=/mnt", 1);
    setenv("E2E_SELFTEST_GONE", "1", 1);
    {
        TempHome home;
        root = home.root;
        std::filesystem::create_directories(home.work + "/locked/inner");
        // A directory without write permission inside the work directory checks that TempHome can
        // still remove its root (see the last check).
        chmod((home.work + "/locked").c_str(), 0500);
        Term t;
        StartOptions opt = sh("for v in \"$HOME\" \"$XDG_CONFIG_HOME\" \"$XDG_CACHE_HOME\" "
                              "\"$TERM\" \"$SHELL\" \"$(pwd)\" \"$FOO\" \"${DISPLAY-none}\" "
                              "\"${DK_DRIVES-none}\" \"${E2E_SELFTEST_GONE-none}\"; "
                              "do printf '%s\\n' \"$v\"; done");
        // DISPLAY is both set and unset, and the expected ":9" shows that the env entry wins.
        opt.env = {{"FOO", "bar"}, {"DISPLAY", ":9"}};
        opt.unsetEnv = {"E2E_SELFTEST_GONE", "DISPLAY"};
        opt.home = &home;
        ASSERT_TRUE(start(t, opt));
        ASSERT_EQ(wait_exit(t), 0);
        const std::string expected[] = {home.home, home.config, home.cache, "xterm-256color",
                                        "/bin/sh", home.work,   "bar",      ":9",
                                        "none",    "none"};
        for (int i = 0; i < int(std::size(expected)); i++)
            EXPECT_EQ(row_text(t, i), expected[i] + std::string(80 - expected[i].size(), ' '));
    }
    unsetenv("DK_DRIVES");
    unsetenv("E2E_SELFTEST_GONE");
    EXPECT_FALSE(std::filesystem::exists(root));
}

TEST(E2eHarness, ResizeReachesTheProgramAndTheScreen) {
    Term t;
    ASSERT_TRUE(
        start(t, sh("trap 'stty size' WINCH; stty size; while :; do sleep 0.02; done", 10, 40)));
    ASSERT_TRUE(wait_text(t, "10 40"));
    resize(t, 30, 100);
    ASSERT_TRUE(wait_text(t, "30 100"));
    EXPECT_EQ(t.rows, 30);
    // The screen model takes the new width as well as the new row count.
    EXPECT_EQ(row_text(t, 29).size(), 100u);
}

TEST(E2eHarness, AlternateScreenAndModesGivenBack) {
    Term t;
    // The program turns on the alternate screen, mouse mode 1000, SGR mouse mode 1006 and a hidden
    // cursor. It waits in `read` for Enter, then turns all of them off before it exits.
    ASSERT_TRUE(start(t, sh("printf MAIN; printf '\\033[?1049h\\033[?1000;1006h\\033[?25lALT'; "
                            "read x; printf '\\033[?1000;1006l\\033[?25h\\033[?1049l'")));
    ASSERT_TRUE(wait_text(t, "ALT"));
    EXPECT_FALSE(screen_contains(t, "MAIN"));
    EXPECT_TRUE(private_mode(t, 1006));
    EXPECT_TRUE(private_mode(t, 1049));
    EXPECT_FALSE(cursor_visible(t));
    // The mark limits the last check to the restoring output sent after Enter.
    size_t mark = t.raw.size();
    send_key(t, Key::Enter);
    ASSERT_EQ(wait_exit(t), 0);
    EXPECT_TRUE(screen_contains(t, "MAIN"));
    EXPECT_FALSE(screen_contains(t, "ALT"));
    EXPECT_FALSE(private_mode(t, 1000));
    EXPECT_FALSE(private_mode(t, 1006));
    EXPECT_FALSE(private_mode(t, 1049));
    EXPECT_TRUE(cursor_visible(t));
    EXPECT_NE(raw_since(t, mark).find("\x1b[?1049l"), std::string::npos);
}

TEST(E2eHarness, WaitQuietWaitsForAPause) {
    Term t;
    ASSERT_TRUE(start(t, sh("printf A; sleep 0.1; printf B; sleep 5")));
    ASSERT_TRUE(wait_text(t, "A"));
    // "B" comes 100 ms after "A", so this returns only after "B" and a pause after it.
    EXPECT_TRUE(wait_quiet(t, 400));
    EXPECT_TRUE(screen_contains(t, "AB"));

    Term busy;
    ASSERT_TRUE(start(busy, sh("while :; do printf x; sleep 0.01; done")));
    auto before = std::chrono::steady_clock::now();
    // Output every 10 ms never leaves a 200 ms pause. The elapsed-time check shows the wait gives
    // up instead of waiting on.
    EXPECT_FALSE(wait_quiet(busy, 200, 400));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1000));
}

TEST(E2eHarness, WaitingFailsWithAScreenDump) {
    struct Case {
        const char* script;
        const char* message;
        int maxMs;
    };
    // A running program lets the 300 ms wait time out. A program that has exited is noticed
    // sooner, hence its lower time limit.
    const Case cases[] = {
        {"printf hello; sleep 5", "timed out", 1000},
        {"printf hello", "closed the terminal", 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Term t;
        ASSERT_TRUE(start(t, sh(c.script)));
        ASSERT_TRUE(wait_text(t, "hello"));
        testing::TestPartResultArray failures;
        auto before = std::chrono::steady_clock::now();
        {
            // The expected failure is captured here, so it does not fail this test. Its message
            // must give the reason, the quoted text and a screen dump row such as " 0|hello  ".
            testing::ScopedFakeTestPartResultReporter catcher(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                &failures);
            EXPECT_FALSE(wait_text(t, "absent", 300));
        }
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(c.maxMs));
        ASSERT_EQ(failures.size(), 1);
        std::string msg = failures.GetTestPartResult(0).message();
        EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
        EXPECT_NE(msg.find("\"absent\""), std::string::npos) << msg;
        EXPECT_NE(msg.find(" 0|hello  "), std::string::npos) << msg;
    }
}

} // namespace
