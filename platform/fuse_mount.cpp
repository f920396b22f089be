// FUSE mounts made by the program, and their undoing.
#include "platform/fuse_mount.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include "platform/process.h"

namespace {

std::vector<MadeMount> mounts;
int watcherSocket = -1; // our end; the watcher sees its end close when we die

// A directory of this user's own, not reachable through a link, made mode 0700.
bool is_private_dir(const std::string& dir) {
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
    return (st.st_mode & 0777) == 0700 || chmod(dir.c_str(), 0700) == 0;
}

// A mount point as /proc/self/mountinfo writes it (octal escapes).
std::string mountinfo_escaped(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
            char buf[5];
            snprintf(buf, sizeof buf, "\\%03o", unsigned(static_cast<unsigned char>(c)));
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

bool inside(const std::string& host, const std::string& dir) {
    return host == dir || (host.size() > dir.size() && host.compare(0, dir.size(), dir) == 0 &&
                           host[dir.size()] == '/');
}

// Tells the watcher a mount was made ('+') or undone ('-').
void tell_watcher(char what, const std::string& dir) {
    if (watcherSocket < 0) return;
    std::string line = what + dir + "\n";
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = send(watcherSocket, p, left, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= size_t(n);
    }
}

void unmount_one(const std::string& dir, bool lazyOnly) {
    std::string tool = find_program("fusermount3");
    if (tool.empty()) tool = find_program("fusermount");
    if (!tool.empty()) {
        if (!lazyOnly) run_quietly({tool, "-u", dir}, 5000);
        if (is_mounted_here(dir)) run_quietly({tool, "-u", "-z", dir}, 5000);
    }
    if (is_mounted_here(dir)) {
        std::string umount = find_program("umount");
        if (!umount.empty()) run_quietly({umount, "-l", dir}, 5000);
    }
}

// The watcher: keeps the list of mounts it is told of; when the program's
// end of the socket closes, unmounts what is still on it.
[[noreturn]] void watch(int fd) {
    std::set<std::string> live;
    std::string pending;
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buf, size_t(n));
        size_t eol;
        while ((eol = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, eol);
            pending.erase(0, eol + 1);
            if (line.size() < 2) continue;
            if (line[0] == '+') live.insert(line.substr(1));
            if (line[0] == '-') live.erase(line.substr(1));
        }
    }
    for (const std::string& dir : live) {
        unmount_one(dir, true);
        rmdir(dir.c_str());
        unlink(mount_log_path(dir).c_str());
    }
    _exit(0);
}

// Starts the watcher once, as a grandchild in a session of its own (so that
// neither the terminal's signals nor our waits touch it).
void start_watcher() {
    if (watcherSocket >= 0) return;
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return;
    pid_t pid = fork();
    if (pid == 0) {
        pid_t grandchild = fork();
        if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
        setsid();
        for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE})
            signal(sig, SIG_IGN);
        for (int sig :
             {SIGTERM, SIGCHLD, SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGWINCH, SIGCONT})
            signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        int null = open("/dev/null", O_RDWR);
        for (int f = 0; f < 3; f++)
            dup2(null, f);
        dup2(sv[1], 3);
        close_range(4, ~0U, 0);
        watch(3);
    }
    close(sv[1]);
    if (pid < 0) {
        close(sv[0]);
        return;
    }
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    watcherSocket = sv[0];
}

} // namespace

std::string mount_log_path(const std::string& dir) {
    return dir + ".log";
}

std::string mount_base_dir() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        std::string base = std::string(runtime) + "/dk";
        mkdir(base.c_str(), 0700);
        if (is_private_dir(base)) return base;
    }
    // /tmp is shared: the name must be ours, a real directory, and private.
    static std::string tmpBase;
    if (!tmpBase.empty() && is_private_dir(tmpBase)) return tmpBase;
    std::string base = "/tmp/dk-" + std::to_string(getuid());
    mkdir(base.c_str(), 0700);
    if (is_private_dir(base)) return tmpBase = base;
    std::string fresh = "/tmp/dk-" + std::to_string(getuid()) + "-XXXXXX";
    if (mkdtemp(fresh.data())) return tmpBase = fresh;
    return "";
}

std::string make_mount_dir(const char* prefix) {
    std::string base = mount_base_dir();
    if (base.empty()) return "";
    std::string dir = base + "/" + prefix + "-XXXXXX";
    return mkdtemp(dir.data()) ? dir : "";
}

bool is_mounted_here(const std::string& dir) {
    std::ifstream in("/proc/self/mountinfo");
    std::string want = " " + mountinfo_escaped(dir) + " ";
    std::string line;
    while (std::getline(in, line)) {
        // Fields: id parent major:minor root mountpoint ...
        size_t p = 0;
        for (int field = 0; field < 4 && p != std::string::npos; field++)
            p = line.find(' ', p + (field ? 1 : 0));
        if (p != std::string::npos && line.compare(p, want.size(), want) == 0) return true;
    }
    return false;
}

int run_quietly(const std::vector<std::string>& argv, int timeoutMs) {
    // Made before the fork: a thread left reading a slow mount must not matter to the child.
    std::vector<char*> args = to_argv(argv);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        setsid();
        execv(args[0], args.data());
        _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0) return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void record_mount(const std::string& dir, const std::string& source, MountKind kind) {
    start_watcher();
    mounts.push_back({dir, source, kind});
    tell_watcher('+', dir);
}

bool unmount_made(const std::string& dir) {
    if (is_mounted_here(dir)) unmount_one(dir, false);
    if (is_mounted_here(dir)) return false;
    rmdir(dir.c_str());
    unlink(mount_log_path(dir).c_str());
    auto it = std::find_if(mounts.begin(), mounts.end(),
                           [&](const MadeMount& m) { return m.dir == dir; });
    if (it != mounts.end()) {
        mounts.erase(it);
        tell_watcher('-', dir);
    }
    return true;
}

void unmount_all_made() {
    std::vector<MadeMount> all = mounts;
    // The working directory may lie inside one: a busy mount is undone lazily.
    for (const MadeMount& m : all)
        unmount_made(m.dir);
}

size_t made_mount_count() {
    return mounts.size();
}

std::vector<MadeMount> made_mounts() {
    return mounts;
}

const MadeMount* made_mount_at(const std::string& dir) {
    for (const MadeMount& m : mounts)
        if (m.dir == dir) return &m;
    return nullptr;
}

const MadeMount* made_mount_holding(const std::string& host) {
    for (const MadeMount& m : mounts)
        if (inside(host, m.dir)) return &m;
    return nullptr;
}

std::string made_mount_shown_path(const std::string& host) {
    const MadeMount* m = made_mount_holding(host);
    if (!m) return host;
    std::string rest = host.substr(m->dir.size());
    // "host:" stands for the home directory there: what lies below is relative.
    if (!m->source.empty() && m->source.back() == ':' && !rest.empty()) rest.erase(0, 1);
    return m->source + rest;
}
