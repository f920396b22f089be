// Test helpers for the desktop clipboard: a private X server (Xvfb) per
// test, xclip as the other desktop program, and a look at the running
// pmbridge processes of one display.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace cliptest {

inline long long now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Polls ready() every 20 ms for at most ms milliseconds.
inline bool eventually(const std::function<bool()>& ready, int ms = 5000) {
    long long end = now_ms() + ms;
    for (;;) {
        if (ready()) return true;
        if (now_ms() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Waits for a child at most ms milliseconds, killing it after; its exit code or -1.
inline int wait_child(pid_t pid, int ms) {
    long long end = now_ms() + ms;
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0) return -1;
        if (now_ms() >= end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The real path of a program found along PATH; empty when there is none.
inline std::string tool_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::string full = dir + "/" + name;
        char real[4096];
        if (!dir.empty() && access(full.c_str(), X_OK) == 0 && realpath(full.c_str(), real))
            return real;
    }
    return "";
}

// True when a program of that name can be found along PATH.
inline bool tool_available(const std::string& name) {
    return !tool_path(name).empty();
}

// Output and exit code of a program run on one display.
struct ToolRun {
    int status = -1; // -1: could not run, or killed at the time limit
    std::string out;
};

// Runs argv with DISPLAY set, feeding it input; with capture false its output
// goes to /dev/null (for programs that leave a child behind, as xclip -i does).
inline ToolRun run_tool(const std::vector<std::string>& argv, const std::string& display,
                        const std::string& input, bool capture, int ms = 5000) {
    ToolRun result;
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return result;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return result;
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        int null = open("/dev/null", O_WRONLY);
        dup2(capture ? out[1] : null, 1);
        dup2(null, 2);
        setenv("DISPLAY", display.c_str(), 1);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    if (pid < 0) {
        close(in[1]);
        close(out[0]);
        return result;
    }
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    size_t written = 0;
    int inFd = in[1];
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    }
    long long end = now_ms() + ms;
    bool outOpen = true;
    while ((outOpen || inFd >= 0) && now_ms() < end) {
        pollfd fds[2] = {{out[0], short(outOpen ? POLLIN : 0), 0}, {inFd, POLLOUT, 0}};
        poll(fds, 2, 50);
        if (fds[0].revents) {
            char buf[65536];
            ssize_t n = read(out[0], buf, sizeof buf);
            if (n > 0)
                result.out.append(buf, size_t(n));
            else
                outOpen = false;
        }
        if (inFd >= 0 && fds[1].revents) {
            ssize_t n = write(inFd, input.data() + written, input.size() - written);
            if (n > 0) written += size_t(n);
            if (n < 0 && errno != EAGAIN) written = input.size();
            if (written == input.size()) {
                close(inFd);
                inFd = -1;
            }
        }
    }
    if (inFd >= 0) close(inFd);
    close(out[0]);
    result.status = wait_child(pid, int(std::max(end - now_ms(), 100LL)));
    return result;
}

// The display's CLIPBOARD text as xclip reads it; false when there is none.
inline bool xclip_get(const std::string& display, std::string& text) {
    ToolRun r = run_tool({"xclip", "-o", "-selection", "clipboard"}, display, "", true);
    text = r.out;
    return r.status == 0;
}

// Puts text on the display's CLIPBOARD with xclip (which then owns it); true
// once another xclip reads it back (the owner's claim reaches the server late).
inline bool xclip_set(const std::string& display, const std::string& text) {
    if (run_tool({"xclip", "-i", "-selection", "clipboard"}, display, text, false).status != 0)
        return false;
    std::string got;
    return eventually([&] { return xclip_get(display, got) && got == text; });
}

// Live processes running that program with DISPLAY=display in their environment.
inline std::vector<pid_t> program_pids(const std::string& program, const std::string& display) {
    std::vector<pid_t> pids;
    DIR* d = opendir("/proc");
    if (!d) return pids;
    while (dirent* e = readdir(d)) {
        pid_t pid = pid_t(std::atoi(e->d_name));
        if (pid <= 0) continue;
        std::string base = std::string("/proc/") + e->d_name;
        char exe[4096];
        ssize_t n = readlink((base + "/exe").c_str(), exe, sizeof exe - 1);
        if (n <= 0 || std::string(exe, size_t(n)) != program) continue;
        std::ifstream stat(base + "/stat");
        std::string statText((std::istreambuf_iterator<char>(stat)), {});
        size_t paren = statText.rfind(')');
        if (paren == std::string::npos || paren + 2 >= statText.size() ||
            statText[paren + 2] == 'Z')
            continue;
        std::ifstream env(base + "/environ");
        std::string envText((std::istreambuf_iterator<char>(env)), {});
        std::string want = "DISPLAY=" + display;
        std::stringstream vars(envText);
        std::string var;
        bool match = false;
        while (std::getline(vars, var, '\0'))
            if (var == want) match = true;
        if (match) pids.push_back(pid);
    }
    closedir(d);
    return pids;
}

// The process has ended: gone, or a zombie whose files are closed.
inline bool process_ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    size_t paren = text.rfind(')');
    return paren == std::string::npos || paren + 2 >= text.size() || text[paren + 2] == 'Z' ||
           text[paren + 2] == 'X';
}

// Removes the semaphore and shared memory dk and pmbridge used for a display.
inline void unlink_bridge_objects(const std::string& display) {
    std::string tail = "-" + std::to_string(getuid()) + "-" + display;
    sem_unlink(("/Ro2_Clipboard" + tail).c_str());
    shm_unlink(("/Ro2_ClipText" + tail).c_str());
}

// A private X server on a free display, stopped when the record dies.
struct Xvfb {
    pid_t pid = -1;
    std::string display; // ":n"
    std::string error;   // why it did not start

    bool start() {
        if (!tool_available("Xvfb")) {
            error = "Xvfb is not installed (Debian package xvfb)";
            return false;
        }
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            error = "no pipe";
            return false;
        }
        pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            fcntl(fds[1], F_SETFD, 0);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                   "640x480x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        long long end = now_ms() + 10000;
        while (now_ms() < end && number.find('\n') == std::string::npos) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[32];
            ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            number.append(buf, size_t(n));
        }
        close(fds[0]);
        if (number.empty() || number.find('\n') == std::string::npos) {
            error = "it gave no display number within 10 s";
            stop();
            return false;
        }
        display = ":" + number.substr(0, number.find('\n'));
        return true;
    }

    void stop() {
        if (pid <= 0) return;
        kill(-pid, SIGTERM);
        if (wait_child(pid, 3000) < 0) kill(-pid, SIGKILL);
        pid = -1;
    }

    ~Xvfb() { stop(); }
};

} // namespace cliptest
