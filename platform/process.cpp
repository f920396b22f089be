/*
 * Starts host programs and reads the user's environment. run_program_and_wait forks and waits
 * while BreakKeysIgnored holds the break keys, and start_detached double-forks into a new session;
 * both learn of a failed exec through a close-on-exec pipe that the child writes errno into.
 * command_processor picks the shell and its flag, and session_kind decides where start_session
 * puts a command. The rest reads the locale's date format, /proc/meminfo and the XDG directory
 * settings.
 */
#include "platform/process.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/errors.h"

namespace {

// stat follows symbolic links, and access checks execute permission for the real user id; S_ISREG
// rejects a directory that has x bits.
bool is_executable_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string env_or_empty(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string home_dir() {
    std::string home = env_or_empty("HOME");
    if (!home.empty()) return home;
    if (struct passwd* pw = getpwuid(getuid())) return pw->pw_dir ? pw->pw_dir : "/";
    return "/";
}

// Reads the errno a child wrote before its exec failed; 0 when exec succeeded.
int read_exec_error(int fd) {
    // The pipe is O_CLOEXEC, so a successful exec closes the child's write end and read returns 0
    // (end of file), giving 0; only a complete int counts as an error code.
    int err = 0;
    ssize_t n;
    do
        n = read(fd, &err, sizeof err);
    while (n < 0 && errno == EINTR);
    close(fd);
    return n == sizeof err ? err : 0;
}

// In a child: exec argv, or report errno through fd and leave.
[[noreturn]] void exec_or_report(const std::vector<std::string>& argv, int fd) {
    std::vector<char*> args = to_argv(argv);
    execvp(args[0], args.data());
    // errno is saved before write can change it; _exit skips atexit handlers and stdio flushing,
    // which would repeat the parent's buffered output, and 127 is the usual status for a command
    // that could not be run.
    int err = errno;
    ssize_t ignored = write(fd, &err, sizeof err);
    (void)ignored;
    _exit(127);
}

std::string terminal_emulator() {
    std::string t = find_program(env_or_empty("TERMINAL"));
    if (!t.empty()) return t;
    return find_program("x-terminal-emulator");
}

} // namespace

// The pointers stay valid only while args lives unchanged; the final nullptr ends the list, as
// exec requires.
std::vector<char*> to_argv(const std::vector<std::string>& args) {
    std::vector<char*> out;
    for (const std::string& a : args)
        out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

pid_t wait_for_child(pid_t pid, int& status) {
    for (;;) {
        // WUNTRACED makes waitpid report stops too, so a stopped child is resumed and waited for
        // again; EINTR is retried, and any other failure returns -1.
        pid_t w = waitpid(pid, &status, WUNTRACED);
        if (w < 0 && errno == EINTR) continue;
        if (w > 0 && WIFSTOPPED(status)) {
            // No job control here: a stopped child is let go on.
            kill(pid, SIGCONT);
            continue;
        }
        return w;
    }
}

void reset_child_signals() {
    // Ignored dispositions and a blocked mask survive exec, so without this reset the child would
    // inherit SIGINT and SIGQUIT ignored by BreakKeysIgnored.
    for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGCHLD, SIGTERM, SIGHUP})
        signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

BreakKeysIgnored::BreakKeysIgnored() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
}

BreakKeysIgnored::~BreakKeysIgnored() {
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
}

// A program name as exec would find it: a path with a slash, else along PATH; "" when none.
std::string find_program(const std::string& name) {
    if (name.empty()) return "";
    if (name.find('/') != std::string::npos) return is_executable_file(name) ? name : "";
    const char* path = std::getenv("PATH");
    // With PATH unset a fixed list is searched; an empty element means the current directory, so
    // "/usr/bin::/bin" for "ls" tries /usr/bin/ls, ./ls and /bin/ls in that order.
    std::istringstream dirs(path ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::string full = (dir.empty() ? "." : dir) + "/" + name;
        if (is_executable_file(full)) return full;
    }
    return "";
}

CommandProcessor command_processor() {
    CommandProcessor p;
    // COMSPEC is tried before SHELL and is not filtered by shell name; a variable counts only when
    // find_program resolves it, but the value is stored as written, not the resolved path.
    for (const char* var : {"COMSPEC", "SHELL"}) {
        std::string value = env_or_empty(var);
        std::string found = find_program(value);
        if (found.empty()) continue;
        // Names are put into commands with POSIX shell quoting; a login shell
        // that reads another syntax would take them differently.
        std::string base = value.substr(value.rfind('/') + 1);
        if (std::string(var) == "SHELL" &&
            (base == "fish" || base == "csh" || base == "tcsh" || base == "nu" || base == "xonsh" ||
             base == "elvish" || base == "rc" || base == "es"))
            continue;
        p.program = value;
        break;
    }
    if (p.program.empty()) p.program = "/bin/sh";
    std::string base = p.program.substr(p.program.rfind('/') + 1);
    std::transform(base.begin(), base.end(), base.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // The base is lowercased first, so "CMD.EXE" and "cmd.com" take "/c" while "bash" takes "-c";
    // the size check keeps a bare ".exe" out.
    bool dos =
        base == "cmd" || (base.size() > 4 && (base.compare(base.size() - 4, 4, ".exe") == 0 ||
                                              base.compare(base.size() - 4, 4, ".com") == 0));
    p.flag = dos ? "/c" : "-c";
    return p;
}

std::string shell_quote(const std::string& bytes) {
    // Inside single quotes the shell interprets nothing; each quote closes the string, adds an
    // escaped quote and reopens it, so "it's" becomes 'it'\''s' and "" becomes ''.
    std::string out = "'";
    for (char c : bytes) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

RunResult run_program_and_wait(const std::vector<std::string>& argv) {
    RunResult r;
    if (argv.empty()) {
        r.error = ERR_INVALID_PARAMETER;
        return r;
    }
    int pipefd[2];
    if (pipe2(pipefd, O_CLOEXEC) != 0) {
        r.error = error_from_errno(errno);
        return r;
    }
    // Like system(): the break keys belong to the command while it runs.
    BreakKeysIgnored breakKeys;
    pid_t pid = fork();
    if (pid == 0) {
        close(pipefd[0]);
        reset_child_signals();
        exec_or_report(argv, pipefd[1]);
    }
    // The parent must drop its copy of the write end before reading, or read_exec_error would
    // never see end of file.
    close(pipefd[1]);
    if (pid < 0) {
        r.error = error_from_errno(errno);
        close(pipefd[0]);
    } else {
        // This blocks until the child has exec'd or written errno; the child is reaped in both
        // cases, since a failed child still exits with 127.
        int err = read_exec_error(pipefd[0]);
        int status = 0;
        pid_t w = wait_for_child(pid, status);
        if (err) {
            r.error = error_from_errno(err);
        } else {
            r.started = true;
            // w < 0: reaped elsewhere (SIGCHLD ignored), the status is unknown.
            if (w > 0 && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
            if (w > 0 && WIFSIGNALED(status)) r.signal = WTERMSIG(status);
        }
    }
    return r;
}

RunResult run_and_wait(const std::string& command) {
    CommandProcessor p = command_processor();
    // The command goes in as one argument: "ls -l" runs as {"/bin/sh", "-c", "ls -l"}.
    return run_program_and_wait({p.program, p.flag, command});
}

SessionKind session_kind() {
    // A terminal window needs both a desktop and a terminal emulator, and tmux needs both $TMUX
    // and the tmux program; anything else runs in the background.
    if (desktop_present() && !terminal_emulator().empty()) return SessionKind::TerminalWindow;
    if (!env_or_empty("TMUX").empty() && !find_program("tmux").empty())
        return SessionKind::TmuxWindow;
    return SessionKind::Background;
}

int start_detached(const std::vector<std::string>& argv) {
    if (argv.empty()) return ERR_INVALID_PARAMETER;
    int pipefd[2];
    if (pipe2(pipefd, O_CLOEXEC) != 0) return error_from_errno(errno);
    pid_t pid = fork();
    if (pid == 0) {
        // Middle child: a new session, then the program in a grandchild so
        // that nothing is left for this process to wait for.
        close(pipefd[0]);
        reset_child_signals();
        // setsid leaves the controlling terminal; the middle child then exits, 0 after a
        // successful fork and 1 after a failed one, so the grandchild is reparented and never
        // waited for here.
        setsid();
        pid_t g = fork();
        if (g != 0) _exit(g < 0 ? 1 : 0);
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            // When open returned 0, 1 or 2, that descriptor is now one of the standard ones and
            // must stay open.
            if (null > 2) close(null);
        }
        exec_or_report(argv, pipefd[1]);
    }
    close(pipefd[1]);
    if (pid < 0) {
        close(pipefd[0]);
        return error_from_errno(errno);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Returns once the grandchild has exec'd, which closes its write end, or has written errno;
    // the middle child's copy closed when it exited.
    int err = read_exec_error(pipefd[0]);
    if (err) return error_from_errno(err);
    // A nonzero status from the middle child means its fork failed, which is reported as
    // ERR_NOT_ENOUGH_MEMORY.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return ERR_NOT_ENOUGH_MEMORY;
    return 0;
}

int start_session(const std::string& command) {
    CommandProcessor p = command_processor();
    switch (session_kind()) {
    case SessionKind::TerminalWindow:
        return start_detached({terminal_emulator(), "-e", p.program, p.flag, command});
    case SessionKind::TmuxWindow: {
        char cwd[PATH_MAX];
        std::string dir = getcwd(cwd, sizeof cwd) ? cwd : home_dir();
        return start_detached({"tmux", "new-window", "-c", dir, p.program, p.flag, command});
    }
    case SessionKind::Background:
        break;
    }
    return start_detached({p.program, p.flag, command});
}

bool desktop_present() {
    return !env_or_empty("DISPLAY").empty() || !env_or_empty("WAYLAND_DISPLAY").empty();
}

bool windowed_session() {
    // Test-only: DK_TEST_CONSOLE=1 declares the session a console, where the saver may run.
    if (env_or_empty("DK_TEST_CONSOLE") == "1") return false;
    if (env_or_empty("TERM") != "linux") return true;
    for (int fd : {0, 1, 2}) {
        const char* name = ttyname(fd);
        if (!name) continue;
        std::string n = name;
        // Only "/dev/tty" followed by digits is a virtual console: "/dev/tty2" matches, but
        // "/dev/ttyS0" and "/dev/tty" do not.
        if (n.size() > 8 && n.compare(0, 8, "/dev/tty") == 0 &&
            std::all_of(n.begin() + 8, n.end(), [](unsigned char c) { return std::isdigit(c); }))
            return false;
    }
    return true;
}

std::optional<std::string> get_env(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

void set_env(const std::string& name, const std::string& value, bool unset) {
    if (unset)
        unsetenv(name.c_str());
    else
        setenv(name.c_str(), value.c_str(), 1);
}

void parse_date_format(const std::string& format, DateOrder& order, char& separator) {
    std::string fields; // 'D', 'M', 'Y' in the order met
    separator = 0;
    // At most three fields are collected; the separator is the first ASCII punctuation that
    // follows a field, so "%d.%m.%Y" gives "DMY" and '.'.
    for (size_t i = 0; i < format.size() && fields.size() < 3; i++) {
        char c = format[i];
        if (c != '%') {
            if (!fields.empty() && !separator && static_cast<unsigned char>(c) < 128 &&
                std::ispunct(static_cast<unsigned char>(c)))
                separator = c;
            continue;
        }
        i++;
        // Flags and the E and O modifiers after '%' are skipped, so "%-d" counts as "%d".
        while (i < format.size() && std::strchr("-_0^#EO", format[i]))
            i++;
        if (i >= format.size()) break;
        switch (format[i]) {
        case 'd':
        case 'e':
            fields += 'D';
            break;
        case 'm':
        case 'b':
        case 'B':
        case 'h':
            fields += 'M';
            break;
        case 'y':
        case 'Y':
        case 'G':
        case 'g':
            fields += 'Y';
            break;
        case 'D':
            fields += "MDY";
            // %D and %F stand for whole dates and bring their own separator unless one was already
            // seen.
            if (!separator) separator = '/';
            break;
        case 'F':
            fields += "YMD";
            if (!separator) separator = '-';
            break;
        default:
            break;
        }
    }
    if (!separator) separator = '/';
    // Fewer than three fields fall back to the first one: "%d %B" gives "DM" and so DMY, and no
    // fields at all give MDY with '/'.
    if (fields.compare(0, 3, "DMY") == 0)
        order = DateOrder::DMY;
    else if (fields.compare(0, 3, "YMD") == 0)
        order = DateOrder::YMD;
    else if (fields.compare(0, 3, "MDY") == 0)
        order = DateOrder::MDY;
    else if (!fields.empty() && fields[0] == 'D')
        order = DateOrder::DMY;
    else if (!fields.empty() && fields[0] == 'Y')
        order = DateOrder::YMD;
    else
        order = DateOrder::MDY;
}

void country_date_format(DateOrder& order, char& separator) {
    std::string format = "%m/%d/%y";
    // The empty locale name takes LC_TIME from the environment; "%m/%d/%y" stays when no locale
    // can be made or its D_FMT is empty.
    locale_t loc = newlocale(LC_TIME_MASK, "", nullptr);
    if (loc) {
        const char* f = nl_langinfo_l(D_FMT, loc);
        // The text is copied into format here because it belongs to loc and is gone after
        // freelocale.
        if (f && *f) format = f;
        freelocale(loc);
    }
    parse_date_format(format, order, separator);
}

bool parse_meminfo(const std::string& text, MemoryInfo& info) {
    std::istringstream lines(text);
    std::string key;
    uint64_t value = 0, freeKb = 0, buffers = 0, cached = 0;
    bool total = false, available = false;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        // Lines without a key and a number are skipped; the values are in kB, hence the 1024.
        if (!(f >> key >> value)) continue;
        if (key == "MemTotal:")
            info.total = value * 1024, total = true;
        else if (key == "MemAvailable:")
            info.available = value * 1024, available = true;
        else if (key == "MemFree:")
            freeKb = value;
        else if (key == "Buffers:")
            buffers = value;
        else if (key == "Cached:")
            cached = value;
    }
    // Without MemAvailable the estimate is free + buffers + cached: 100 + 20 + 380 kB gives 512000
    // bytes. With no MemTotal, info.total is left as it was.
    if (!available) info.available = (freeKb + buffers + cached) * 1024;
    return total;
}

bool query_memory(MemoryInfo& info) {
    std::ifstream in("/proc/meminfo");
    std::ostringstream text;
    text << in.rdbuf();
    return parse_meminfo(text.str(), info);
}

std::string executable_directory() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, size_t(n));
    size_t slash = path.rfind('/');
    // readlink writes no NUL, so the string is built from the length n; "/dk" gives "/" rather
    // than "".
    return slash == 0 ? "/" : path.substr(0, slash);
}

namespace {

std::string first_existing(const std::string& beside, const std::string& installed) {
    struct stat st;
    if (stat(beside.c_str(), &st) == 0) return beside;
    if (stat(installed.c_str(), &st) == 0) return installed;
    return beside;
}

} // namespace

std::string program_data_file(const std::string& name) {
    std::string dir = executable_directory();
    return first_existing(dir + "/" + name, dir + "/../share/dk/" + name);
}

std::string program_helper_file(const std::string& name) {
    std::string dir = executable_directory();
    return first_existing(dir + "/" + name, dir + "/../libexec/dk/" + name);
}

std::string current_host_directory() {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

namespace {

std::string xdg_dir(const char* var, const char* fallback) {
    std::string dir = env_or_empty(var);
    // A relative or empty value is ignored: XDG_CONFIG_HOME="cfg" falls back to $HOME/.config.
    if (dir.empty() || dir[0] != '/') dir = home_dir() + "/" + fallback;
    return dir;
}

} // namespace

std::string user_config_dir() {
    return xdg_dir("XDG_CONFIG_HOME", ".config") + "/dk";
}

std::string user_state_dir() {
    return xdg_dir("XDG_STATE_HOME", ".local/state") + "/dk";
}

std::string user_cache_dir() {
    return xdg_dir("XDG_CACHE_HOME", ".cache") + "/dk";
}

std::string user_desktop_dir() {
    std::string env = env_or_empty("XDG_DESKTOP_DIR");
    if (!env.empty() && env[0] == '/') return env;
    std::string home = home_dir();
    // The first line that gives an absolute path after quote removal and $HOME expansion wins:
    // "$HOME/Bureau" becomes the home directory plus "/Bureau"; a missing file leaves ~/Desktop.
    std::ifstream in(xdg_dir("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DESKTOP_DIR=";
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string v = line.substr(key.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        if (v.compare(0, 5, "$HOME") == 0) v = home + v.substr(5);
        if (!v.empty() && v[0] == '/') return v;
    }
    return home + "/Desktop";
}
