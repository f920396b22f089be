// The end-to-end harness: a program under forkpty, its output through libvterm.
#include "tests/e2e/harness.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

// The test process's environment, which start copies as the base of the child's.
extern char** environ;

namespace e2e {

namespace fs = std::filesystem;

namespace {

const char ESC = '\x1b';

// Uses the steady clock, so changes to the wall clock do not shorten or stretch any deadline.
long long now_us() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

long long now_ms() {
    return now_us() / 1000;
}

void nap_ms(int ms) {
    // Splits milliseconds into seconds and nanoseconds: 1500 gives {1, 500000000}. A signal can
    // end the sleep early.
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

// Encodes one code point as UTF-8. For example, U+2554 is below 0x10000, so it takes three bytes:
// 0xE2 0x95 0x94.
std::string utf8(uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += char(cp);
    } else if (cp < 0x800) {
        s += char(0xC0 | (cp >> 6));
        s += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += char(0xE0 | (cp >> 12));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    } else {
        s += char(0xF0 | (cp >> 18));
        s += char(0x80 | ((cp >> 12) & 0x3F));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    }
    return s;
}

// Control bytes shown readably, for failure messages.
std::string escaped(std::string_view bytes) {
    std::string s;
    for (unsigned char c : bytes) {
        if (c == 0x1b) {
            s += "\\e";
        } else if (c == '\n') {
            s += "\\n";
        } else if (c == '\r') {
            s += "\\r";
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            snprintf(buf, sizeof buf, "\\x%02x", c);
            s += buf;
        } else {
            s += char(c);
        }
    }
    return s;
}

// ANSI colour order (black red green yellow blue magenta cyan white) to PC order.
const int ANSI_TO_PC[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The default colours map to 7 (foreground) and 0 (background). Indexes 0 to 15 are reordered,
// keeping the bright bit: ANSI 9 gives ANSI_TO_PC[1] + 8 = 12. Any other colour gives -1.
int pc_colour(const VTermColor& c, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c))
        return foreground ? 7 : 0;
    if (!VTERM_COLOR_IS_INDEXED(&c) || c.indexed.idx > 15) return -1;
    return ANSI_TO_PC[c.indexed.idx & 7] + (c.indexed.idx & 8);
}

// Answers the terminal sends are queued here and written after the input is fed.
void on_output(const char* s, size_t len, void* user) {
    // vterm calls this with the bytes a real terminal would send back, such as answers to status
    // queries. flush_replies later writes them to the program.
    static_cast<Term*>(user)->replies.append(s, len);
}

int on_settermprop(VTermProp prop, VTermValue* val, void* user) {
    Term& t = *static_cast<Term*>(user);
    // Records cursor visibility and window title for cursor_visible and screen_dump. Returning 1
    // tells vterm the property was taken.
    if (prop == VTERM_PROP_CURSORVISIBLE) t.cursorVisible = val->boolean != 0;
    if (prop == VTERM_PROP_TITLE && val->string) t.title = val->string;
    return 1;
}

int on_bell(void* user) {
    // Counts bells for tests to read from the Term.
    static_cast<Term*>(user)->bells++;
    return 1;
}

// Queries vterm leaves to us: CSI 18 t (text area size in cells).
int on_unknown_csi(const char* leader, const long args[], int argc, const char* intermed,
                   char command, void* user) {
    Term& t = *static_cast<Term*>(user);
    // Only the plain form with no leader and no intermediates, first argument 18, is answered. The
    // reply reports the current size, for example "\e[8;25;80t".
    if (!leader && !intermed && command == 't' && argc >= 1 && CSI_ARG(args[0]) == 18) {
        t.replies += "\x1b[8;" + std::to_string(t.rows) + ";" + std::to_string(t.cols) + "t";
        return 1;
    }
    // 0 leaves any other unknown sequence unhandled.
    return 0;
}

// Positional initialisers: each position fills the matching field of vterm's callback struct in
// declaration order.
const VTermScreenCallbacks SCREEN_CALLBACKS = {
    nullptr, nullptr, nullptr, on_settermprop, on_bell, nullptr, nullptr, nullptr,
};

const VTermParserCallbacks FALLBACKS = {
    nullptr, nullptr, nullptr, on_unknown_csi, nullptr, nullptr, nullptr,
};

// Follows CSI ? n;m h / l in the output to know the program's private modes.
void scan_modes(Term& t, std::string_view bytes) {
    // The partial sequence lives in the Term, so a mode switch split across two reads is still
    // recognised. Every ESC restarts it.
    std::string& s = t.modeScan;
    for (char c : bytes) {
        if (c == ESC) {
            s.assign(1, ESC);
            continue;
        }
        if (s.empty()) continue;
        s += c;
        // The second byte must be '[' and the third '?'. Anything over 64 bytes is dropped as not
        // a private-mode sequence.
        if ((s.size() == 2 && c != '[') || (s.size() == 3 && c != '?') || s.size() > 64) {
            s.clear();
        } else if (s.size() > 3 && !(c >= '0' && c <= '?')) {
            if (c == 'h' || c == 'l') {
                // The parameters sit between "\e[?" and the final byte. For example,
                // "\e[?1049;25h" gives "1049;25", and both modes are set on.
                std::string params = s.substr(3, s.size() - 4);
                size_t at = 0;
                while (at <= params.size()) {
                    size_t end = params.find(';', at);
                    if (end == std::string::npos) end = params.size();
                    // Empty fields between semicolons are skipped, not read as mode 0.
                    if (end > at) t.privateModes[atoi(params.c_str() + at)] = c == 'h';
                    at = end + 1;
                }
            }
            s.clear();
        }
    }
}

void feed(Term& t, const char* data, size_t n) {
    t.raw.append(data, n);
    scan_modes(t, std::string_view(data, n));
    // Bytes go into the raw log, the mode scan and the screen model in the same order they
    // arrived.
    vterm_input_write(t.vt, data, n);
}

// Reads everything there is now; true if anything came.
bool read_available(Term& t) {
    bool got = false;
    char buf[65536];
    while (!t.eof) {
        // The descriptor is non-blocking, so the loop ends at EAGAIN once everything available is
        // read.
        ssize_t n = read(t.fd, buf, sizeof buf);
        if (n > 0) {
            feed(t, buf, size_t(n));
            got = true;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            // Any other error or a zero read marks end of file, and later reads are not tried.
            t.eof = true; // EIO: the program's side of the pty is closed
        }
    }
    return got;
}

// Writes all bytes, reading output meanwhile so a busy program cannot block us.
void write_all(Term& t, std::string_view bytes) {
    // 5 s for the whole write. A program that reads none of its input in that time fails the test.
    long long end = now_ms() + 5000;
    while (!bytes.empty()) {
        ssize_t n = write(t.fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            ADD_FAILURE() << "write to the pty failed: " << strerror(errno);
            return;
        }
        long long left = end - now_ms();
        if (left <= 0) {
            ADD_FAILURE() << "the program does not read its input\n" << screen_dump(t);
            return;
        }
        pollfd p{t.fd, POLLIN | POLLOUT, 0};
        // Waits at most 50 ms for room to write. Output that arrives meanwhile is read, so a
        // program blocked on writing its screen can go on and read again.
        if (poll(&p, 1, int(std::min(left, 50LL))) > 0 && (p.revents & POLLIN)) read_available(t);
    }
}

void flush_replies(Term& t) {
    // Writing can read output, and that output can queue new replies. The string is swapped out
    // first, so those replies go to a fresh string and are sent on the next round.
    while (!t.replies.empty() && !t.eof) {
        std::string out;
        out.swap(t.replies);
        write_all(t, out);
    }
}

// Reaps the program if it has ended.
void try_reap(Term& t) {
    if (t.pid <= 0 || t.reaped) return;
    int st = 0;
    // WNOHANG: returns at once while the program still runs.
    if (waitpid(t.pid, &st, WNOHANG) != t.pid) return;
    t.reaped = true;
    // The status follows the shell's rule: the exit code, 128 + signal number for a killed
    // program, and -1 otherwise.
    t.status = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
}

// Gives back write and search permission on a tree a test may have locked.
void unlock_tree(const fs::path& p) {
    std::error_code ec;
    // symlink_status, so a link to a directory is neither followed nor changed.
    if (!fs::is_directory(fs::symlink_status(p, ec))) return;
    // 0700 on each directory before reading it, so its entries can be listed and removed even
    // where a test took the rights away.
    chmod(p.c_str(), 0700);
    for (const auto& e : fs::directory_iterator(p, ec))
        unlock_tree(e.path());
}

// Calls letter for each cell of the rectangle. Rows are joined by '\n' with none after the last.
std::string picture(const Term& t, Rect r, const std::function<char(int, int)>& letter) {
    std::string s;
    for (int row = r.top; row < r.top + r.height; row++) {
        if (row > r.top) s += '\n';
        for (int col = r.left; col < r.left + r.width; col++)
            s += letter(row, col);
    }
    return s;
}

} // namespace

TempHome::TempHome() {
    const char* tmp = getenv("TMPDIR");
    // TMPDIR when set and not empty, otherwise /tmp.
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/dk_e2e_XXXXXX";
    // mkdtemp replaces the XXXXXX in the buffer in place. On failure root stays empty, and the
    // destructor then removes nothing.
    if (!mkdtemp(templ.data())) {
        ADD_FAILURE() << "mkdtemp failed: " << strerror(errno);
        return;
    }
    root = templ;
    home = root + "/home";
    config = root + "/config";
    cache = root + "/cache";
    work = root + "/work";
    // Four subfolders: home, config, cache and work. start points HOME and the XDG variables at
    // the first three and starts the program in work.
    for (const std::string* d : {&home, &config, &cache, &work})
        fs::create_directory(*d);
}

TempHome::~TempHome() {
    if (root.empty()) return;
    std::error_code ec;
    // The error_code form does not throw. A failure is retried once, after unlock_tree has given
    // rights back.
    fs::remove_all(root, ec);
    if (ec) {
        unlock_tree(root);
        fs::remove_all(root, ec);
    }
}

Term::~Term() {
    // The program is killed and reaped before the pseudo-terminal is closed and the screen model
    // freed.
    stop(*this);
    if (fd >= 0) close(fd);
    if (vt) vterm_free(vt);
}

bool start(Term& t, const StartOptions& opt) {
    // A Term is started at most once.
    if (t.pid > 0 || opt.argv.empty()) {
        ADD_FAILURE() << "start: already started or no program given";
        return false;
    }
    TempHome* home = opt.home;
    // Without a home from the caller, the Term makes its own, kept alive as long as the Term.
    if (!home) {
        t.ownHome = std::make_unique<TempHome>();
        home = t.ownHome.get();
    }

    // The environment is rebuilt from scratch in a sorted map.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; e++) {
        std::string kv = *e;
        size_t eq = kv.find('=');
        if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const char* name : {"TMUX", "TMUX_PANE", "DISPLAY", "WAYLAND_DISPLAY", "COLUMNS", "LINES",
                             "LC_ALL", "COMSPEC"})
        env.erase(name);
    // Every inherited DK_ variable is dropped, so only opt.env can hand one to the program.
    std::erase_if(env, [](const auto& kv) { return kv.first.rfind("DK_", 0) == 0; });
    // These fixed values replace whatever the test process had.
    env["TERM"] = "xterm-256color";
    env["LANG"] = "C.UTF-8";
    env["SHELL"] = "/bin/sh";
    env["HOME"] = home->home;
    env["XDG_CONFIG_HOME"] = home->config;
    env["XDG_CACHE_HOME"] = home->cache;
    // Removals and then additions from the options come last, so they win over everything above,
    // including TERM and HOME.
    for (const std::string& name : opt.unsetEnv)
        env.erase(name);
    for (const auto& [name, value] : opt.env)
        env[name] = value;

    // Everything the child needs is built before fork.
    std::vector<std::string> envStrings;
    for (const auto& [name, value] : env)
        envStrings.push_back(name + "=" + value);
    std::vector<char*> envp, argv;
    for (std::string& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    // The strings are kept in locals, so the char pointers in argv and envp stay valid until exec.
    std::vector<std::string> args = opt.argv;
    for (std::string& s : args)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    // The start directory defaults to the home's work folder.
    std::string cwd = opt.cwd.empty() ? home->work : opt.cwd;

    t.rows = opt.rows;
    t.cols = opt.cols;
    t.vt = vterm_new(t.rows, t.cols);
    vterm_set_utf8(t.vt, 1);
    vterm_output_set_callback(t.vt, on_output, &t);
    t.screen = vterm_obtain_screen(t.vt);
    vterm_screen_set_callbacks(t.screen, &SCREEN_CALLBACKS, &t);
    vterm_screen_set_unrecognised_fallbacks(t.screen, &FALLBACKS, &t);
    // With the alternate screen enabled, mode 1049 switches buffers as a real terminal does.
    vterm_screen_enable_altscreen(t.screen, 1);
    // A hard reset puts the new screen in its start state before any output.
    vterm_screen_reset(t.screen, 1);

    winsize ws{};
    ws.ws_row = (unsigned short)t.rows;
    ws.ws_col = (unsigned short)t.cols;
    // Pixel sizes assume 8 by 16 pixels per cell.
    ws.ws_xpixel = (unsigned short)(t.cols * 8);
    ws.ws_ypixel = (unsigned short)(t.rows * 16);
    // forkpty gives the child a new session with the pseudo-terminal as its controlling terminal,
    // and returns the master side in t.fd.
    pid_t pid = forkpty(&t.fd, nullptr, nullptr, &ws);
    if (pid < 0) {
        ADD_FAILURE() << "forkpty failed: " << strerror(errno);
        return false;
    }
    if (pid == 0) {
        const char* what = "chdir";
        if (chdir(cwd.c_str()) == 0) {
            // execvpe searches PATH for argv[0]. It returns only on failure.
            execvpe(argv[0], argv.data(), envp.data());
            what = "exec";
        }
        // After a failed chdir or exec, only write and _exit are used. Status 127 is what a shell
        // gives for a command it could not run.
        const char* err = strerror(errno);
        (void)!write(2, what, strlen(what));
        (void)!write(2, " failed: ", 9);
        (void)!write(2, err, strlen(err));
        _exit(127);
    }
    t.pid = pid;
    // The slave's name lets input_waiting open the program's side.
    if (const char* name = ptsname(t.fd)) t.slaveName = name;
    // Close-on-exec, so programs started later do not inherit the master side.
    fcntl(t.fd, F_SETFD, FD_CLOEXEC);
    // Non-blocking, as read_available and write_all require.
    fcntl(t.fd, F_SETFL, fcntl(t.fd, F_GETFL) | O_NONBLOCK);
    return true;
}

bool start(Term& t, const std::vector<std::string>& argv, TempHome* home, int rows, int cols) {
    StartOptions opt;
    opt.argv = argv;
    opt.home = home;
    opt.rows = rows;
    opt.cols = cols;
    return start(t, opt);
}

// Replies are sent before and after waiting, so the program gets answers to its queries without a
// round of delay. Returns true only if output came.
bool pump(Term& t, int ms) {
    flush_replies(t);
    if (t.eof || t.fd < 0) return false;
    pollfd p{t.fd, POLLIN, 0};
    int r = poll(&p, 1, std::max(ms, 0));
    bool got = r > 0 && read_available(t);
    flush_replies(t);
    return got;
}

// Fails the test when there is no program to wait for.
static bool started(const Term& t) {
    if (t.fd >= 0) return true;
    ADD_FAILURE() << "the program was not started";
    return false;
}

bool wait_quiet(Term& t, int quietMs, int deadlineMs) {
    // started reports a test failure when there is no program.
    if (!started(t)) return false;
    long long end = now_ms() + deadlineMs;
    long long last = now_ms();
    while (true) {
        long long now = now_ms();
        // Done once quietMs has passed since the last output, or when the program has closed the
        // terminal. For example, with 150, every burst of output restarts the 150 ms.
        if (now - last >= quietMs || t.eof) return true;
        if (now >= end) return false;
        // Waits no longer than until the quiet time would be reached or the deadline passes,
        // whichever comes first.
        if (pump(t, int(std::min(last + quietMs - now, end - now)))) last = now_ms();
    }
}

// True when a terminal descriptor has bytes to read. poll, unlike FIONREAD,
// first moves on what the other side wrote that is still on its way.
static bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

// True when bytes written to the program wait to be read by it; false when
// that cannot be told.
static bool input_waiting(const Term& t) {
    if (t.slaveName.empty() || t.eof) return false;
    // Opened non-blocking and without becoming the test's controlling terminal. Polling it shows
    // input the program has not read yet.
    int fd = open(t.slaveName.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool waiting = readable(fd);
    close(fd);
    return waiting;
}

// True when the program sleeps in a wait for input with a timeout (the idle
// loop), not in a zero-timeout check made while it works.
static bool blocked_in_wait(pid_t pid) {
    // Linux only. The file holds the number of the system call the process is in and its arguments
    // in hex, or a word such as "running".
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/syscall", int(pid));
    FILE* f = fopen(path, "r");
    if (!f) return false;
    long number = -1;
    unsigned long long args[3] = {0, 0, 0};
    int got = fscanf(f, "%ld %llx %llx %llx", &number, &args[0], &args[1], &args[2]);
    fclose(f);
    // No number read means the process is not in a system call.
    if (got < 1) return false; // "running"
    // For poll the third argument is the timeout. Zero is a check made while working; anything
    // else, including -1 for no limit, is the idle wait.
    if (number == SYS_poll) return got == 4 && args[2] != 0;
    // These calls count whatever their timeout.
    return number == SYS_ppoll || number == SYS_pselect6 || number == SYS_select ||
           number == SYS_epoll_wait || number == SYS_epoll_pwait;
}

bool wait_idle(Term& t, int deadlineMs) {
    if (!started(t)) return false;
    long long start = now_ms(), end = start + deadlineMs;
    while (true) {
        pump(t, 0);
        if (t.eof) return true;
        // Idle means all three hold: the program sleeps in its wait, it has read all input, and
        // the test has read all of its output.
        if (blocked_in_wait(t.pid) && !input_waiting(t) && !readable(t.fd)) return true;
        if (now_ms() >= end) break;
        // Gives the program 5 ms before looking again.
        pump(t, 5);
    }
    ADD_FAILURE() << "timed out after " << now_ms() - start
                  << " ms waiting for the program to wait for input\n"
                  << screen_dump(t);
    return false;
}

bool wait_for(Term& t, const std::function<bool()>& ready, int deadlineMs, std::string_view what) {
    if (!started(t)) return false;
    long long start = now_ms();
    long long end = start + deadlineMs;
    // Reads what has already arrived, so a condition that is already true passes at once.
    pump(t, 0);
    while (true) {
        if (ready()) return true;
        // When the program has gone, the failure message includes its exit status if it can be
        // reaped now.
        if (t.eof) {
            try_reap(t);
            ADD_FAILURE() << "the program closed the terminal while waiting for " << what
                          << (t.reaped ? " (exit status " + std::to_string(t.status) + ")" : "")
                          << "\n"
                          << screen_dump(t);
            return false;
        }
        long long left = end - now_ms();
        if (left <= 0) break;
        // Pumps in steps of at most 100 ms and checks the condition after each one.
        pump(t, int(std::min(left, 100LL)));
    }
    ADD_FAILURE() << "timed out after " << now_ms() - start << " ms waiting for " << what << "\n"
                  << screen_dump(t);
    return false;
}

bool wait_text(Term& t, std::string_view text, int deadlineMs) {
    // The waited-for text is quoted in any failure message.
    return wait_for(
        t, [&] { return screen_contains(t, text); }, deadlineMs, "\"" + std::string(text) + "\"");
}

int wait_exit(Term& t, int deadlineMs) {
    if (!started(t)) return -1;
    long long start = now_ms();
    long long end = start + deadlineMs;
    while (true) {
        try_reap(t);
        if (t.reaped) {
            // After the program has ended, all remaining output is read, so raw and the screen
            // hold everything it wrote.
            while (pump(t, 0)) {
            }
            return t.status;
        }
        long long left = end - now_ms();
        if (left <= 0) break;
        // After end of file pump returns at once, so a short sleep keeps the loop from spinning
        // until waitpid succeeds.
        if (t.eof)
            nap_ms(int(std::min(left, 5LL)));
        else
            pump(t, int(std::min(left, 20LL)));
    }
    ADD_FAILURE() << "the program still runs after " << now_ms() - start << " ms\n"
                  << screen_dump(t);
    return -1;
}

void stop(Term& t) {
    if (t.pid <= 0 || t.reaped) return;
    // The child of forkpty leads its own process group, so -pid also kills processes the program
    // started. The second kill reaches the program in case it has left that group.
    kill(-t.pid, SIGKILL);
    kill(t.pid, SIGKILL);
    int st = 0;
    // Blocks until the program is reaped, retrying after signals.
    while (waitpid(t.pid, &st, 0) < 0 && errno == EINTR) {
    }
    t.reaped = true;
    // The status is set as if killed, whatever the program did.
    t.status = 128 + SIGKILL;
}

void resize(Term& t, int rows, int cols) {
    t.rows = rows;
    t.cols = cols;
    // The screen model and the kernel's window size both change. The program learns of the change
    // from the kernel.
    vterm_set_size(t.vt, rows, cols);
    winsize ws{};
    ws.ws_row = (unsigned short)rows;
    ws.ws_col = (unsigned short)cols;
    ws.ws_xpixel = (unsigned short)(cols * 8);
    ws.ws_ypixel = (unsigned short)(rows * 16);
    if (ioctl(t.fd, TIOCSWINSZ, &ws) < 0) ADD_FAILURE() << "TIOCSWINSZ failed: " << strerror(errno);
}

CellView cell(const Term& t, int row, int col) {
    CellView v;
    VTermScreenCell c{};
    // A cell outside the current size fails the test and returns an empty view.
    if (!t.screen || row < 0 || col < 0 || row >= t.rows || col >= t.cols ||
        !vterm_screen_get_cell(t.screen, VTermPos{row, col}, &c)) {
        ADD_FAILURE() << "no cell at " << row << "," << col;
        return v;
    }
    // An empty cell reads as one space, so row text keeps its columns.
    if (c.chars[0] == 0) {
        v.text = " ";
    } else if (c.chars[0] != uint32_t(-1)) { // -1 marks the right half of a wide character
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; i++)
            v.text += utf8(c.chars[i]);
    }
    v.fg = pc_colour(c.fg, true);
    v.bg = pc_colour(c.bg, false);
    v.bold = c.attrs.bold;
    v.underline = c.attrs.underline != 0;
    v.blink = c.attrs.blink;
    v.reverse = c.attrs.reverse;
    // Reverse video swaps the colours, so fg and bg are what is seen.
    if (v.reverse) std::swap(v.fg, v.bg);
    return v;
}

std::string cell_text(const Term& t, int row, int col) {
    return cell(t, row, col).text;
}

int cell_fg(const Term& t, int row, int col) {
    return cell(t, row, col).fg;
}

int cell_bg(const Term& t, int row, int col) {
    return cell(t, row, col).bg;
}

int cell_attr(const Term& t, int row, int col) {
    CellView v = cell(t, row, col);
    // Packs the colours as background*16 + foreground: background 2 on foreground 0 is 0x20. It is
    // -1 if either colour is not one of the 16.
    return v.fg < 0 || v.bg < 0 ? -1 : v.bg * 16 + v.fg;
}

std::string row_text(const Term& t, int row) {
    // Always spans the full current width.
    return rect_text(t, Rect{row, 0, 1, t.cols});
}

std::string rect_text(const Term& t, Rect r) {
    std::string s;
    for (int row = r.top; row < r.top + r.height; row++) {
        if (row > r.top) s += '\n';
        for (int col = r.left; col < r.left + r.width; col++)
            s += cell_text(t, row, col);
    }
    return s;
}

char colour_letter(int pc) {
    // Letters in PC colour order, lowercase for 0 to 7 and uppercase for 8 to 15: 1 gives 'b', 12
    // gives 'R'. Anything else gives '?'.
    static const char LETTERS[] = "kbgcrmywKBGCRMYW";
    return pc >= 0 && pc < 16 ? LETTERS[pc] : '?';
}

std::string fg_picture(const Term& t, Rect r) {
    return picture(t, r, [&](int row, int col) { return colour_letter(cell_fg(t, row, col)); });
}

std::string bg_picture(const Term& t, Rect r) {
    return picture(t, r, [&](int row, int col) { return colour_letter(cell_bg(t, row, col)); });
}

std::string attr_picture(const Term& t, Rect r, const std::map<int, char>& legend) {
    return picture(t, r, [&](int row, int col) {
        auto it = legend.find(cell_attr(t, row, col));
        // An attribute missing from the legend shows as '?'.
        return it == legend.end() ? '?' : it->second;
    });
}

bool screen_contains(const Term& t, std::string_view text) {
    // Searches row by row, so text that wraps onto the next row is not found.
    for (int row = 0; row < t.rows; row++)
        if (row_text(t, row).find(text) != std::string::npos) return true;
    return false;
}

Pos cursor_pos(const Term& t) {
    VTermPos p{};
    vterm_state_get_cursorpos(vterm_obtain_state(t.vt), &p);
    return Pos{p.row, p.col};
}

bool cursor_visible(const Term& t) {
    return t.cursorVisible;
}

bool private_mode(const Term& t, int mode) {
    auto it = t.privateModes.find(mode);
    return it != t.privateModes.end() && it->second;
}

std::string raw_since(const Term& t, size_t mark) {
    // A mark at or past the end gives an empty string.
    return mark < t.raw.size() ? t.raw.substr(mark) : std::string();
}

std::string screen_dump(const Term& t) {
    std::string s;
    if (!t.vt) return "(no terminal)";
    Pos cur = cursor_pos(t);
    s += "screen " + std::to_string(t.rows) + "x" + std::to_string(t.cols) + ", cursor " +
         std::to_string(cur.row) + "," + std::to_string(cur.col) +
         (t.cursorVisible ? " shown" : " hidden") + "\n";
    for (int row = 0; row < t.rows; row++) {
        char num[16];
        snprintf(num, sizeof num, "%2d|", row);
        s += num + row_text(t, row) + "|\n";
    }
    // Only the last 400 bytes of output are shown, with control bytes escaped.
    size_t tail = std::min<size_t>(t.raw.size(), 400);
    s += "last " + std::to_string(tail) + " of " + std::to_string(t.raw.size()) +
         " bytes written: " + escaped(std::string_view(t.raw).substr(t.raw.size() - tail));
    return s;
}

std::string key_bytes(Key k, int mods, bool appCursor) {
    // Only the three known modifier bits are kept. param is the xterm modifier number, 1 + the
    // bits.
    mods &= MOD_SHIFT | MOD_ALT | MOD_CTRL;
    std::string param = std::to_string(1 + mods);
    // Alt is written as a leading ESC only for Enter, Tab, Backspace and Esc. The other keys carry
    // it in param.
    std::string prefix = (mods & MOD_ALT) ? std::string(1, ESC) : std::string();
    switch (k) {
    case Key::Enter:
        return prefix + "\r";
    case Key::Tab:
        return prefix + ((mods & MOD_SHIFT) ? "\x1b[Z" : "\t");
    case Key::Backspace:
        return prefix + ((mods & MOD_CTRL) ? "\x08" : "\x7f");
    case Key::Esc:
        return prefix + "\x1b";
    default:
        break;
    }
    // Cursor keys and F1-F4: CSI 1;m X with modifiers, else CSI X (SS3 X in DECCKM / for F1-F4).
    static const std::map<Key, char> LETTER = {
        {Key::Up, 'A'},  {Key::Down, 'B'}, {Key::Right, 'C'}, {Key::Left, 'D'}, {Key::Home, 'H'},
        {Key::End, 'F'}, {Key::F1, 'P'},   {Key::F2, 'Q'},    {Key::F3, 'R'},   {Key::F4, 'S'},
    };
    if (auto it = LETTER.find(k); it != LETTER.end()) {
        // F1 to F4 without modifiers always use SS3. Cursor keys use it only in application cursor
        // mode: Down gives "\eOB" there and "\e[B" otherwise.
        bool ss3 = appCursor || (k >= Key::F1 && k <= Key::F4);
        // With any modifier the CSI 1;m form is used, whatever the mode.
        if (mods) return "\x1b[1;" + param + it->second;
        return std::string(ss3 ? "\x1bO" : "\x1b[") + it->second;
    }
    // The rest: CSI n ~ or CSI n;m ~.
    static const std::map<Key, int> NUMBER = {
        {Key::Ins, 2}, {Key::Del, 3},  {Key::PgUp, 5}, {Key::PgDn, 6},
        {Key::F5, 15}, {Key::F6, 17},  {Key::F7, 18},  {Key::F8, 19},
        {Key::F9, 20}, {Key::F10, 21}, {Key::F11, 23}, {Key::F12, 24},
    };
    // For example, F5 gives "\e[15~". at throws for a key found in neither table.
    std::string n = std::to_string(NUMBER.at(k));
    return "\x1b[" + n + (mods ? ";" + param : "") + "~";
}

std::string ctrl(char letter) {
    if ((letter >= 'a' && letter <= 'z') || (letter >= '@' && letter <= '_'))
        return std::string(1, char(letter & 0x1f));
    // Ctrl+Space is NUL and Ctrl+? is DEL, as on xterm.
    if (letter == ' ') return std::string(1, '\0');
    if (letter == '?') return "\x7f";
    ADD_FAILURE() << "no Ctrl+" << letter << " on an xterm keyboard";
    return std::string(1, letter);
}

std::string alt(std::string_view text) {
    return std::string(1, ESC) + std::string(text);
}

void send(Term& t, std::string_view bytes) {
    if (t.fd < 0 || bytes.empty()) return;
    // Nothing may follow a lone Esc before the program has read it and its
    // Esc timeout has run out from then (the program stamps bytes no later
    // than it reads them, and ends a waiting Esc when later bytes come after
    // its timeout).
    if (t.lastEscUs >= 0) {
        wait_for(
            t, [&] { return !input_waiting(t); }, 10000, "the program to read a lone Esc");
        // Counts the gap from the moment the lone Esc is known to be read, not from when it was
        // written.
        long long readUs = now_us();
        // Rounds the rest up to whole milliseconds, so 1500 µs left waits 2 ms, and pump never
        // waits 0 while time remains.
        for (long long left; (left = readUs + t.escGapMs * 1000LL - now_us()) > 0;)
            pump(t, int((left + 999) / 1000));
        t.lastEscUs = -1;
    }
    flush_replies(t);
    write_all(t, bytes);
    // Only a write of exactly one ESC byte starts the gap. Sequences that begin with ESC do not.
    if (bytes == "\x1b") t.lastEscUs = now_us();
}

void send_text(Term& t, std::string_view utf8) {
    send(t, utf8);
}

void send_key(Term& t, Key k, int mods) {
    // Private mode 1 is application cursor mode, which changes the cursor keys' bytes.
    send(t, key_bytes(k, mods, private_mode(t, 1)));
}

void send_paste(Term& t, std::string_view utf8) {
    // Wrapped in paste markers only while the program has bracketed paste (mode 2004) on.
    if (private_mode(t, 2004))
        send(t, "\x1b[200~" + std::string(utf8) + "\x1b[201~");
    else
        send(t, utf8);
}

// SGR mouse format with 1-based column then row: row 0, column 0, button 0 pressed gives
// "\e[<0;1;1M". Release ends in 'm'.
std::string mouse_report(int code, int row, int col, bool press) {
    return "\x1b[<" + std::to_string(code) + ";" + std::to_string(col + 1) + ";" +
           std::to_string(row + 1) + (press ? "M" : "m");
}

// Modifier bits in a mouse report: Shift 4, Alt 8, Ctrl 16.
static int mouse_mods(int mods) {
    // The modifier bits moved two places up give the report's values.
    return (mods & (MOD_SHIFT | MOD_ALT | MOD_CTRL)) * 4;
}

void mouse_press(Term& t, int row, int col, int button, int mods) {
    send(t, mouse_report(button + mouse_mods(mods), row, col, true));
}

void mouse_release(Term& t, int row, int col, int button, int mods) {
    send(t, mouse_report(button + mouse_mods(mods), row, col, false));
}

void mouse_click(Term& t, int row, int col, int button, int mods) {
    mouse_press(t, row, col, button, mods);
    // Press and release at the same cell, sent one straight after the other.
    mouse_release(t, row, col, button, mods);
}

void mouse_double_click(Term& t, int row, int col, int button) {
    // Two clicks with no pause between them.
    mouse_click(t, row, col, button);
    mouse_click(t, row, col, button);
}

void mouse_drag(Term& t, int row, int col, int button, int mods) {
    // 32 marks motion with the button held.
    send(t, mouse_report(32 + button + mouse_mods(mods), row, col, true));
}

void mouse_move(Term& t, int row, int col, int mods) {
    // 35 is motion with no button held.
    send(t, mouse_report(35 + mouse_mods(mods), row, col, true));
}

void mouse_wheel(Term& t, int row, int col, bool up, int mods) {
    // 64 is wheel up, 65 wheel down, each sent as a press only.
    send(t, mouse_report((up ? 64 : 65) + mouse_mods(mods), row, col, true));
}

void put_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Returns "<missing>" when the file cannot be opened, as a marker distinct from an empty file.
std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// lstat, so a dangling symlink counts.
bool file_exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

int mounts_under(const std::string& dir) {
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    int n = 0;
    // Counts every mountinfo line containing a space and then dir, so a mount anywhere under dir,
    // or at a path that starts with the same text, counts too.
    while (std::getline(in, line))
        n += line.find(" " + dir) != std::string::npos;
    return n;
}

int entries_in(const std::string& dir) {
    int n = 0;
    std::error_code ec;
    // Names starting with '.' are not counted. A folder that cannot be read gives 0.
    for (const auto& e : fs::directory_iterator(dir, ec))
        n += e.path().filename().string()[0] != '.';
    return n;
}

std::string shown_path(const std::string& host) {
    // The host path is returned unchanged.
    return host;
}

std::string c_drive_path(const std::string& host) {
    std::string s = "C:";
    // Prefixes "C:" and turns each '/' into a backslash: "/tmp/x" gives "C:\tmp\x".
    for (char c : host)
        s += c == '/' ? '\\' : c;
    return s;
}

} // namespace e2e
