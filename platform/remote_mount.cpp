// Remote hosts mounted with sshfs.
#include "platform/remote_mount.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/fuse_mount.h"
#include "platform/process.h"

namespace {

// Bytes below 0x20 and DEL count as control characters; bytes from 0x80 up, as in UTF-8 text,
// pass.
bool has_control(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

bool is_host_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

bool all_digits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool contains(const std::string& text, const char* what) {
    return text.find(what) != std::string::npos;
}

// A file for what sshfs writes on stderr, gone from the directory at once.
int open_error_file() {
    std::string base = mount_base_dir();
    if (base.empty()) base = "/tmp";
    // O_TMPFILE makes a file with no name in base. Where that is refused, mkostemp makes a named
    // file, which is unlinked at once while the descriptor is kept.
    int fd = open(base.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string name = base + "/sshfs-err-XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) unlink(name.c_str());
    return fd;
}

// The offset is rewound because sshfs wrote through a duplicate of this descriptor, which shares
// the offset and leaves it at the end. Reading stops once 64 KiB is reached, so the last chunk can
// push the total up to 4095 bytes past that.
std::string read_all(int fd) {
    std::string text;
    char buf[4096];
    lseek(fd, 0, SEEK_SET);
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0 && text.size() < 65536)
        text.append(buf, size_t(n));
    return text;
}

// Runs argv with stderr on errFd in a process group of its own that holds
// the terminal's foreground meanwhile (its prompts and Ctrl-C are the
// user's); then takes the terminal back. The exit status, or -1.
int run_on_terminal(const std::vector<std::string>& argv, int errFd) {
    // The foreground is handed over only when stdin is a terminal.
    int tty = isatty(STDIN_FILENO) ? STDIN_FILENO : -1;
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGTTOU);
    sigaddset(&block, SIGTTIN);
    // A tcsetpgrp call from a background group raises SIGTTOU. Blocking it here, and in the child,
    // which inherits the mask through fork, lets both hand-overs succeed, including the parent
    // taking the terminal back.
    sigprocmask(SIG_BLOCK, &block, &old);
    std::vector<char*> args = to_argv(argv);
    BreakKeysIgnored breakKeys;
    pid_t pid = fork();
    if (pid == 0) {
        // Both the child and the parent put the child in its own group, so the group exists before
        // either tcsetpgrp call, whichever process runs first.
        setpgid(0, 0);
        if (tty >= 0) tcsetpgrp(tty, getpid()); // SIGTTOU is still blocked here
        reset_child_signals();
        dup2(errFd, STDERR_FILENO);
        execv(args[0], args.data());
        const char msg[] = "cannot run sshfs\n";
        ssize_t ignored = write(STDERR_FILENO, msg, sizeof msg - 1);
        (void)ignored;
        _exit(127);
    }
    int result = -1;
    if (pid > 0) {
        setpgid(pid, pid);
        if (tty >= 0) tcsetpgrp(tty, pid);
        int status = 0;
        if (wait_for_child(pid, status) > 0 && WIFEXITED(status)) result = WEXITSTATUS(status);
        // The parent's own group gets the terminal back before SIGTTOU is unblocked.
        if (tty >= 0) tcsetpgrp(tty, getpgrp());
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return result;
}

} // namespace

// For example, "alice@[fe80::1%eth0]:2222:docs" gives user "alice", host "fe80::1%eth0", port 2222
// and path "docs". Only spaces are trimmed from the ends.
bool parse_remote_target(const std::string& text, RemoteTarget& target, std::string& why) {
    target = RemoteTarget{};
    std::string s = text;
    while (!s.empty() && s.front() == ' ')
        s.erase(0, 1);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    if (s.empty()) {
        why = "no host given";
        return false;
    }
    if (has_control(s)) {
        why = "control characters in the host";
        return false;
    }
    // '@' separates a user only when it comes before any colon and any '[', so in "host:a@b" the
    // '@' stays in the path.
    size_t at = s.find('@');
    size_t colon = s.find(':');
    size_t bracket = s.find('[');
    if (at != std::string::npos && (colon == std::string::npos || at < colon) &&
        (bracket == std::string::npos || at < bracket)) {
        target.user = s.substr(0, at);
        s.erase(0, at + 1);
        if (target.user.empty() || target.user[0] == '-' || contains(target.user, " ")) {
            why = "not a user name: " + target.user;
            return false;
        }
    }
    std::string rest;
    if (!s.empty() && s[0] == '[') {
        size_t close = s.find(']');
        if (close == std::string::npos) {
            why = "no closing ] after the address";
            return false;
        }
        target.host = s.substr(1, close - 1);
        rest = s.substr(close + 1);
        // Hex digits, colons and dots, and a zone ("%eth0") after the address.
        size_t zone = target.host.find('%');
        // A bracketed host must have a colon before its '%'. With no '%', find returns npos, so
        // any colon passes, and "[example]" is rejected.
        bool ok = target.host.find(':') < zone;
        for (size_t i = 0; i < target.host.size(); i++) {
            char c = target.host[i];
            // Before the '%', only hex digits, colons and dots are allowed; the '%' itself passes,
            // and after it the host-name characters.
            ok = ok && (i > zone ? is_host_char(c)
                                 : std::isxdigit(static_cast<unsigned char>(c)) || c == ':' ||
                                       c == '.' || i == zone);
        }
        if (!ok) {
            why = "not an address: " + target.host;
            return false;
        }
        if (!rest.empty() && rest[0] != ':') {
            why = "a colon must follow the address";
            return false;
        }
    } else {
        // Without brackets, the host runs up to the first colon, and rest keeps that colon for the
        // erase below.
        size_t end = s.find(':');
        target.host = s.substr(0, end);
        rest = end == std::string::npos ? "" : s.substr(end);
        for (char c : target.host)
            if (!is_host_char(c)) {
                why = "not a host name: " + target.host;
                return false;
            }
    }
    if (target.host.empty()) {
        why = "no host given";
        return false;
    }
    // ssh would read a leading '-' as an option.
    if (target.host[0] == '-') {
        why = "a host name cannot start with \"-\"";
        return false;
    }
    if (!rest.empty()) rest.erase(0, 1); // the colon
    size_t next = rest.find(':');
    std::string first = rest.substr(0, next);
    // Only an all-digit first field is a port. "host:22" is port 22 with the home directory, while
    // "host:22x" is the path "22x". More than five digits, or 0, fail the range check.
    if (all_digits(first)) {
        long port = first.size() <= 5 ? std::strtol(first.c_str(), nullptr, 10) : 0;
        if (port < 1 || port > 65535) {
            why = "not a port: " + first;
            return false;
        }
        target.port = int(port);
        rest = next == std::string::npos ? "" : rest.substr(next + 1);
    }
    target.path = rest;
    return true;
}

// For example, user "bob", host "::1", port 22 and an empty path give "bob@[::1]:22:"; a host with
// a colon is bracketed again.
std::string remote_label(const RemoteTarget& target) {
    std::string s;
    if (!target.user.empty()) s += target.user + "@";
    s += target.host.find(':') != std::string::npos ? "[" + target.host + "]" : target.host;
    if (target.port) s += ":" + std::to_string(target.port);
    return s + ":" + target.path;
}

// The whole value must be digits within 1..600: "20s" or "0" fall back to 15.
int remote_timeout_seconds() {
    const char* v = std::getenv("DK_REMOTE_TIMEOUT");
    if (v && *v) {
        char* end = nullptr;
        long n = std::strtol(v, &end, 10);
        if (end && *end == 0 && n >= 1 && n <= 600) return int(n);
    }
    return 15;
}

// A timeout of 15 gives ServerAliveInterval=5 and ConnectTimeout=15, so a silent connection fails
// after about 5 × 3 = 15 seconds. A timeout below 3 uses an interval of 1.
std::vector<std::string> sshfs_arguments(const std::string& program, const RemoteTarget& target,
                                         const std::string& dir, int timeoutSeconds) {
    std::string where;
    if (!target.user.empty()) where += target.user + "@";
    where += target.host.find(':') != std::string::npos ? "[" + target.host + "]" : target.host;
    where += ":" + target.path;
    // ssh gives up on a silent connection after interval x count seconds.
    int interval = timeoutSeconds >= 3 ? timeoutSeconds / 3 : 1;
    std::string options = "reconnect,ServerAliveInterval=" + std::to_string(interval) +
                          ",ServerAliveCountMax=3,ConnectTimeout=" + std::to_string(timeoutSeconds);
    // sshfs sends ssh's own messages to /dev/null: ssh writes them to a log beside the mount.
    std::string log = mount_log_path(dir);
    // Commas separate the -o options and blanks would split the command, so a log path containing
    // any of these characters leaves ssh's messages unlogged.
    if (log.find_first_of(" \t,\\'\"") == std::string::npos)
        options += ",ssh_command=ssh -E " + log;
    std::vector<std::string> argv = {program, where, dir, "-o", options};
    if (target.port) {
        argv.push_back("-o");
        argv.push_back("port=" + std::to_string(target.port));
    }
    return argv;
}

// The checks run in order and the first match wins: text holding both "Permission denied" and
// "Connection closed by" is REMOTE_LOGIN_REFUSED.
RemoteMountResult classify_remote_failure(const std::string& errorText) {
    const std::string& t = errorText;
    if (contains(t, "Permission denied") || contains(t, "Too many authentication failures"))
        return REMOTE_LOGIN_REFUSED;
    if (contains(t, "Host key verification failed") ||
        contains(t, "HOST IDENTIFICATION HAS CHANGED"))
        return REMOTE_HOST_KEY;
    for (const char* s :
         {"Connection refused", "Could not resolve hostname", "Name or service not known",
          "timed out", "No route to host", "Network is unreachable", "Connection closed by",
          "Temporary failure in name resolution"})
        if (contains(t, s)) return REMOTE_UNREACHABLE;
    if (contains(t, "fuse: device not found") || contains(t, "/dev/fuse")) return REMOTE_NO_FUSE;
    return REMOTE_FAILED;
}

// Lines are trimmed of trailing CR and spaces. For example, "read: Connection reset by
// peer\nPermission denied (publickey).\n" yields the second line; text holding only such notes
// yields the first note.
std::string remote_failure_line(const std::string& errorText) {
    std::string fallback;
    size_t i = 0;
    while (i < errorText.size()) {
        size_t end = errorText.find('\n', i);
        if (end == std::string::npos) end = errorText.size();
        std::string line = errorText.substr(i, end - i);
        i = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty()) continue;
        // sshfs's own note that the ssh it ran went away says nothing new.
        if (line.rfind("read: ", 0) == 0 || line.rfind("remote host has disconnected", 0) == 0) {
            if (fallback.empty()) fallback = line;
            continue;
        }
        return line;
    }
    return fallback;
}

RemoteMountOutcome mount_remote(const RemoteTarget& target) {
    RemoteMountOutcome out;
    std::string program = find_program("sshfs");
    if (program.empty()) {
        out.result = REMOTE_NO_SSHFS;
        return out;
    }
    // Without read-write access to /dev/fuse, sshfs is never started.
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
        out.result = REMOTE_NO_FUSE;
        return out;
    }
    // An empty dir leaves result at its default, REMOTE_FAILED.
    std::string dir = make_mount_dir("remote");
    if (dir.empty()) {
        out.message = "no private directory to mount on";
        return out;
    }
    int errFd = open_error_file();
    int rc =
        run_on_terminal(sshfs_arguments(program, target, dir, remote_timeout_seconds()), errFd);
    // With no error file, only the ssh log can explain a failure.
    std::string errors = errFd >= 0 ? read_all(errFd) : "";
    if (errFd >= 0) close(errFd);
    // O_NOFOLLOW refuses to open the log when its path is a symbolic link.
    int logFd = open(mount_log_path(dir).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (logFd >= 0) {
        // The ssh log comes first, so remote_failure_line sees ssh's reason before sshfs's own
        // notes.
        errors = read_all(logFd) + errors;
        close(logFd);
    }
    // A zero status alone is not enough; the directory must actually be a mount point.
    if (rc == 0 && is_mounted_here(dir)) {
        record_mount(dir, remote_label(target), MountKind::Remote);
        out.result = REMOTE_MOUNTED;
        out.dir = dir;
        return out;
    }
    unmount_made(dir); // a half-made mount and the directory go
    out.result = classify_remote_failure(errors);
    out.message = remote_failure_line(errors);
    // Used when no line was worth showing but sshfs failed.
    if (out.message.empty() && rc != 0)
        out.message = "sshfs ended with status " + std::to_string(rc);
    return out;
}

// Mounts of other kinds give "", as does a directory with no recorded mount.
std::string remote_of_mount(const std::string& dir) {
    const MadeMount* m = made_mount_at(dir);
    return m && m->kind == MountKind::Remote ? m->source : "";
}

// done is read and written only under lock; over is notified once done is set.
struct ReadAhead {
    std::mutex lock;
    std::condition_variable over;
    bool done = false;
};

std::shared_ptr<ReadAhead> start_read_ahead(const std::string& hostDir) {
    auto r = std::make_shared<ReadAhead>();
    try {
        // The thread holds its own share: one given up on may end long after.
        std::thread([r, hostDir] {
            if (DIR* d = opendir(hostDir.c_str())) {
                struct stat st;
                while (dirent* e = readdir(d))
                    fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW);
                closedir(d);
            }
            std::lock_guard<std::mutex> g(r->lock);
            r->done = true;
            r->over.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        r->done = true; // no thread: the caller reads as it always did
    }
    return r;
}

// Returns at once when done is already set; otherwise waits up to waitMs, and returns false if the
// read-ahead is still running. A waitMs of 0 only checks.
bool read_ahead_done(const std::shared_ptr<ReadAhead>& r, int waitMs) {
    std::unique_lock<std::mutex> g(r->lock);
    return r->over.wait_for(g, std::chrono::milliseconds(waitMs), [&] { return r->done; });
}
