/*
 * Exercises the process and environment helpers of the platform layer against the real host. Shell
 * quoting is checked by running quoted names through /bin/sh, and the choice of command processor
 * and session kind by setting and clearing environment variables. Process runs are judged by exit
 * codes, signals and session ids. Local helpers capture shell output through popen and poll files
 * that detached children write. Each test that changes the environment first builds a
 * PlatformState naming those variables, so its destructor puts them back. Further cases cover
 * date-format parsing, /proc/meminfo parsing, the XDG directory rules and the environment
 * wrappers.
 */
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/process.h"
#include "platform_test_util.h"

namespace {

// Output of a command run by /bin/sh -c, bytes exact.
std::string sh_output(const std::string& command) {
    // popen hands the command to /bin/sh -c, so the result is exactly what the shell printed, with
    // no newline added or stripped.
    FILE* p = popen(command.c_str(), "r");
    if (!p) return "<popen failed>";
    std::string out;
    char buf[256];
    size_t n;
    // Appending n bytes rather than a C string keeps NUL and high bytes intact, which the quoting
    // test compares byte for byte.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    // pclose reaps the child; its status is dropped because callers compare only the output.
    pclose(p);
    return out;
}

// Binary mode keeps bytes unchanged; a missing file leaves the stream failed and yields an empty
// string.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Waits up to 5 s for a file to get content.
std::string wait_for_file(const std::string& path) {
    // 500 polls of 10 ms give the 5 s limit. Only content ending in a newline counts, so a file
    // caught while echo is still writing it is read again.
    for (int i = 0; i < 500; i++) {
        std::string s = read_file(path);
        if (!s.empty() && s.back() == '\n') return s;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Empty means the time ran out; callers take that as the command never having run.
    return "";
}

// Besides shell metacharacters, the list includes an empty name, an option-like name, a newline
// and non-UTF-8 bytes.
TEST(PlatformProcess, ShellQuotingSurvivesHostileNames) {
    TempDir tmp;
    const std::string pwned = tmp / "PWNED";
    const std::string names[] = {
        "plain",
        "a b",
        "it's",
        "''",
        "'",
        "\"dq\"",
        "$HOME",
        "${HOME}",
        "`touch " + pwned + "`",
        "$(touch " + pwned + ")",
        "a;touch " + pwned,
        "a|touch " + pwned,
        "a&&touch " + pwned,
        "line\nbreak\n",
        "back\\slash\\",
        "*",
        "-n",
        "",
        "tab\there",
        "%s%d",
        "!bang",
        "~root",
        "\xff\xfe\x01",
        "> " + pwned,
    };
    // printf %s prints its argument as is with no newline, so any expansion, word splitting or
    // lost quote changes the output; the quoted form is printed on failure.
    for (const std::string& n : names) {
        EXPECT_EQ(sh_output("printf %s " + shell_quote(n)), n) << shell_quote(n);
    }
    struct stat st;
    // Several names embed a command that would create PWNED if the shell ran it, so the file must
    // not exist afterwards.
    EXPECT_NE(stat(pwned.c_str(), &st), 0) << "a quoted name ran a command";
}

TEST(PlatformProcess, CommandProcessorChoice) {
    TempDir tmp;
    PlatformState keep({"COMSPEC", "SHELL"});
    unsetenv("COMSPEC");
    unsetenv("SHELL");
    // With neither variable set, the fallback is /bin/sh with -c.
    CommandProcessor p = command_processor();
    EXPECT_EQ(p.program, "/bin/sh");
    EXPECT_EQ(p.flag, "-c");

    setenv("SHELL", "/bin/sh", 1);
    setenv("COMSPEC", "CMD.EXE", 1); // names nothing that can run here
    p = command_processor();
    // A COMSPEC that cannot be run is ignored, so SHELL decides.
    EXPECT_EQ(p.program, "/bin/sh");

    // A runnable file at the COMSPEC path is taken as given, and this one is expected to get the
    // /c flag.
    write_host_file(tmp / "cmd.exe", "#!/bin/sh\n");
    chmod((tmp / "cmd.exe").c_str(), 0755);
    setenv("COMSPEC", (tmp / "cmd.exe").c_str(), 1);
    p = command_processor();
    EXPECT_EQ(p.program, tmp / "cmd.exe");
    EXPECT_EQ(p.flag, "/c");

    setenv("COMSPEC", "sh", 1); // found along PATH
    p = command_processor();
    // A bare name is kept as written rather than expanded to a full path, and it gets -c.
    EXPECT_EQ(p.program, "sh");
    EXPECT_EQ(p.flag, "-c");

    // A login shell of another syntax is passed over for /bin/sh.
    unsetenv("COMSPEC");
    // The script is executable, so being unrunnable cannot be why it is passed over.
    write_host_file(tmp / "fish", "#!/bin/sh\n");
    chmod((tmp / "fish").c_str(), 0755);
    setenv("SHELL", (tmp / "fish").c_str(), 1);
    p = command_processor();
    EXPECT_EQ(p.program, "/bin/sh");
}

TEST(PlatformProcess, RunAndWaitReportsHowItEnded) {
    PlatformState keep({"COMSPEC", "SHELL"});
    unsetenv("COMSPEC");
    setenv("SHELL", "/bin/sh", 1);
    // An ordinary exit must show as its code, with signal left at zero.
    RunResult r = run_and_wait("exit 3");
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.signal, 0);
    // $$ is the shell's own pid, so the shell kills itself and the result reports SIGTERM.
    r = run_and_wait("kill -TERM $$");
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.signal, SIGTERM);
    // A program that is not there is reported as never started, with ERR_FILE_NOT_FOUND instead of
    // an exit status.
    r = run_program_and_wait({"/no/such/program"});
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.error, ERR_FILE_NOT_FOUND);

    // The break signal's handler is back in place afterwards.
    struct sigaction before, after;
    // A null new action only reads the current SIGINT disposition, so the comparison sees whatever
    // run_and_wait left behind.
    sigaction(SIGINT, nullptr, &before);
    run_and_wait("true");
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(before.sa_handler, after.sa_handler);
}

TEST(PlatformProcess, DetachedProgramsRunInTheirOwnSession) {
    TempDir tmp;
    std::string out = tmp / "out";
    // Field 6 of /proc/PID/stat is the session id, and /proc/$$/fd/1 shows where the shell's
    // stdout points.
    ASSERT_EQ(start_detached({"/bin/sh", "-c",
                              "echo $(cut -d' ' -f6 /proc/$$/stat) $(readlink /proc/$$/fd/1) > " +
                                  shell_quote(out)}),
              0);
    // start_detached returns without waiting for the child, so its output file is polled.
    std::string text = wait_for_file(out);
    ASSERT_FALSE(text.empty()) << "the detached command did not run";
    std::istringstream in(text);
    long sid = 0;
    std::string stdoutTarget;
    in >> sid >> stdoutTarget;
    // A session id different from the test's shows the child was put in a new session.
    EXPECT_NE(sid, long(getsid(0)));
    EXPECT_EQ(stdoutTarget, "/dev/null");
    EXPECT_EQ(start_detached({"/no/such/program"}), ERR_FILE_NOT_FOUND);
}

TEST(PlatformProcess, SessionKindFollowsTheEnvironment) {
    TempDir tmp;
    PlatformState keep({"DISPLAY", "WAYLAND_DISPLAY", "TMUX", "TERMINAL", "COMSPEC", "SHELL"});
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("TMUX");
    unsetenv("COMSPEC");
    setenv("SHELL", "/bin/sh", 1);
    // With DISPLAY, WAYLAND_DISPLAY and TMUX all unset, no desktop is present and sessions run in
    // the background.
    EXPECT_FALSE(desktop_present());
    EXPECT_EQ(session_kind(), SessionKind::Background);

    std::string out = tmp / "bg";
    ASSERT_EQ(start_session("echo started > " + shell_quote(out)), 0);
    EXPECT_EQ(wait_for_file(out), "started\n");

    // Either display variable counts as a desktop; with TERMINAL naming a runnable program, the
    // session opens a terminal window.
    setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    EXPECT_TRUE(desktop_present());
    setenv("TERMINAL", "/bin/true", 1);
    EXPECT_EQ(session_kind(), SessionKind::TerminalWindow);
    unsetenv("WAYLAND_DISPLAY");
    setenv("DISPLAY", ":0", 1);
    EXPECT_EQ(session_kind(), SessionKind::TerminalWindow);
    unsetenv("DISPLAY");
    setenv("TMUX", "/tmp/tmux-0/default,1,0", 1);
    // command -v prints nothing when tmux is not on PATH, and the tmux kind is only expected when
    // it is.
    if (sh_output("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    EXPECT_EQ(session_kind(), SessionKind::TmuxWindow);
}

TEST(PlatformProcess, WindowedUnlessOnTheConsole) {
    PlatformState keep({"TERM"});
    setenv("TERM", "xterm-256color", 1);
    EXPECT_TRUE(windowed_session());
    // TERM=linux alone is not the console: the test's terminal is no /dev/ttyN.
    setenv("TERM", "linux", 1);
    // ttyname(0) gives the terminal on stdin or null. tty[8] is the character after "/dev/tty",
    // and a digit there marks a virtual console, where TERM=linux would be genuine.
    const char* tty = ttyname(0);
    if (tty && std::string(tty).rfind("/dev/tty", 0) == 0 &&
        std::isdigit(static_cast<unsigned char>(tty[8])))
        GTEST_SKIP() << "running on the Linux console";
    EXPECT_TRUE(windowed_session());
}

TEST(PlatformProcess, DateFormats) {
    // Formats whose fields are not split by one punctuation mark (spaces, multibyte text, empty)
    // expect '/' as separator, and the empty format expects MDY.
    struct Case {
        const char* format;
        DateOrder order;
        char separator;
    } cases[] = {
        {"%m/%d/%y", DateOrder::MDY, '/'},
        {"%d.%m.%Y", DateOrder::DMY, '.'},
        {"%Y-%m-%d", DateOrder::YMD, '-'},
        {"%F", DateOrder::YMD, '-'},
        {"%D", DateOrder::MDY, '/'},
        {"%d/%m/%Y", DateOrder::DMY, '/'},
        {"%-d/%-m/%Y", DateOrder::DMY, '/'},
        {"%e.%m.%Y", DateOrder::DMY, '.'},
        {"%Y\xe5\xb9\xb4%m\xe6\x9c\x88%d\xe6\x97\xa5", DateOrder::YMD, '/'},
        {"%d %b %Y", DateOrder::DMY, '/'},
        {"", DateOrder::MDY, '/'},
    };
    for (const Case& c : cases) {
        DateOrder order;
        char sep;
        parse_date_format(c.format, order, sep);
        // Casting to int lets the test framework print the enum on failure.
        EXPECT_EQ(int(order), int(c.order)) << c.format;
        EXPECT_EQ(sep, c.separator) << c.format;
    }
    PlatformState keep({"LC_ALL", "LC_TIME", "LANG"});
    // LC_ALL overrides LC_TIME and LANG; the C locale's date format is %m/%d/%y, giving
    // month-day-year with '/'.
    setenv("LC_ALL", "C", 1);
    DateOrder order;
    char sep;
    country_date_format(order, sep);
    EXPECT_EQ(order, DateOrder::MDY);
    EXPECT_EQ(sep, '/');
}

TEST(PlatformProcess, MemoryFigures) {
    MemoryInfo m;
    // Values in kB are multiplied by 1024 to give bytes.
    ASSERT_TRUE(parse_meminfo("MemTotal:       16318128 kB\nMemFree:  1000 kB\n"
                              "MemAvailable:   12000000 kB\nBuffers: 5 kB\n",
                              m));
    EXPECT_EQ(m.total, 16318128ull * 1024);
    EXPECT_EQ(m.available, 12000000ull * 1024);
    // Without MemAvailable, available is MemFree + Buffers + Cached: 10 + 1 + 2 = 13 kB.
    ASSERT_TRUE(
        parse_meminfo("MemTotal: 100 kB\nMemFree: 10 kB\nBuffers: 1 kB\nCached: 2 kB\n", m));
    EXPECT_EQ(m.available, 13u * 1024);
    EXPECT_FALSE(parse_meminfo("nothing here", m));
    // On the real host only loose bounds hold: over 1 MiB total and available no greater than
    // total.
    ASSERT_TRUE(query_memory(m));
    EXPECT_GT(m.total, 1ull << 20);
    EXPECT_LE(m.available, m.total);
}

TEST(PlatformProcess, ProgramAndUserDirectories) {
    struct stat st;
    // The directory must hold the test binary itself.
    EXPECT_EQ(stat((executable_directory() + "/dk_tests").c_str(), &st), 0)
        << executable_directory();

    TempDir tmp;
    PlatformState keep({"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DESKTOP_DIR"});
    // With the XDG variables unset, config and cache go under HOME's .config and .cache with a dk
    // subdirectory, and the desktop is HOME/Desktop.
    setenv("HOME", "/home/ann", 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CACHE_HOME");
    unsetenv("XDG_DESKTOP_DIR");
    EXPECT_EQ(user_config_dir(), "/home/ann/.config/dk");
    EXPECT_EQ(user_cache_dir(), "/home/ann/.cache/dk");
    EXPECT_EQ(user_desktop_dir(), "/home/ann/Desktop");
    setenv("XDG_CONFIG_HOME", tmp.path().c_str(), 1);
    setenv("XDG_CACHE_HOME", "/var/c", 1);
    EXPECT_EQ(user_config_dir(), tmp / "dk");
    EXPECT_EQ(user_cache_dir(), "/var/c/dk");
    // user-dirs.dirs is read from the XDG_CONFIG_HOME directory; the comment line is skipped and
    // $HOME is expanded.
    write_host_file(tmp / "user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    EXPECT_EQ(user_desktop_dir(), "/home/ann/Schreibtisch");
    // The environment variable takes precedence over the file.
    setenv("XDG_DESKTOP_DIR", "/elsewhere", 1);
    EXPECT_EQ(user_desktop_dir(), "/elsewhere");
}

TEST(PlatformProcess, Environment) {
    PlatformState keep({"DK_TEST_VAR"});
    // A value holding '=' and a space must come back unchanged.
    set_env("DK_TEST_VAR", "a=b c");
    EXPECT_EQ(get_env("DK_TEST_VAR").value_or(""), "a=b c");
    // An empty value with the third argument true removes the variable, so get_env returns no
    // value rather than an empty string.
    set_env("DK_TEST_VAR", "", true);
    EXPECT_FALSE(get_env("DK_TEST_VAR").has_value());
}

} // namespace
