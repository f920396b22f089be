// Drives a full-screen program in a pseudo-terminal by a small script and
// reports the wall time from start to exit and the bytes it wrote.
//
//   editor_pty_bench [-r ROWS] [-c COLS] STEP... -- PROGRAM ARGS...
//
// Steps:  wait=TEXT    until TEXT appears in the output written since the last step
//         send=BYTES   writes BYTES (\e, \r, \n and \xHH are understood)
//         quiet=MS     until the program has been silent for MS milliseconds
//         mark         starts counting output bytes
//         count=NAME   prints "NAME=<bytes since mark>"
//         clock        starts a stopwatch
//         lap=NAME     prints "NAME=<milliseconds since clock>"
//         exit         waits for the program to end
// Prints "time_ms=<start to exit>" at the end. Device attribute queries are
// answered as an xterm would, so that no program waits for a reply.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int masterFd = -1;
pid_t child = -1;
std::string output;   // everything written so far
size_t stepStart = 0; // where the current step's search begins
size_t markAt = 0;    // where counting began
size_t answered = 0;  // queries answered up to here
Clock::time_point lastOutput = Clock::now();
Clock::time_point stopwatch = Clock::now(); // set by the "clock" step

std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        if (c == 'e')
            out += '\x1b';
        else if (c == 'r')
            out += '\r';
        else if (c == 'n')
            out += '\n';
        else if (c == 'x' && i + 2 < s.size() + 1) {
            out += char(strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else
            out += c;
    }
    return out;
}

void write_all(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(masterFd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return;
        }
        done += size_t(n);
    }
}

// Answers the device attribute queries found in new output.
void answer_queries() {
    static const std::pair<const char*, const char*> replies[] = {
        {"\x1b[c", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"},
        {"\x1b[0c", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"},
        {"\x1b[>c", "\x1b[>41;370;0c"},
    };
    for (;;) {
        size_t best = std::string::npos;
        const char* reply = nullptr;
        size_t len = 0;
        for (auto& r : replies) {
            size_t at = output.find(r.first, answered);
            if (at < best) {
                best = at;
                reply = r.second;
                len = strlen(r.first);
            }
        }
        if (best == std::string::npos) return;
        write_all(reply);
        answered = best + len;
    }
}

// Reads what is there within ms; false when the pty closed.
bool pump(int ms) {
    pollfd p{masterFd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return true;
    char buf[65536];
    ssize_t n = read(masterFd, buf, sizeof buf);
    if (n <= 0) return false;
    output.append(buf, size_t(n));
    lastOutput = Clock::now();
    answer_queries();
    return true;
}

bool wait_text(const std::string& text) {
    auto deadline = Clock::now() + std::chrono::seconds(120);
    while (output.find(text, stepStart) == std::string::npos) {
        if (Clock::now() > deadline || !pump(50)) return false;
    }
    stepStart = output.find(text, stepStart) + text.size();
    return true;
}

void wait_quiet(int ms) {
    for (;;) {
        pump(ms);
        if (Clock::now() - lastOutput >= std::chrono::milliseconds(ms)) return;
    }
}

int wait_exit() {
    int status = 0;
    auto deadline = Clock::now() + std::chrono::seconds(60);
    for (;;) {
        pid_t r = waitpid(child, &status, WNOHANG);
        if (r == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (Clock::now() > deadline) {
            kill(child, SIGKILL);
            return -1;
        }
        if (!pump(10)) {
            waitpid(child, &status, 0);
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    int rows = 25, cols = 80;
    std::vector<std::string> steps;
    int i = 1;
    for (; i < argc && strcmp(argv[i], "--") != 0; i++) {
        if (!strcmp(argv[i], "-r") && i + 1 < argc)
            rows = atoi(argv[++i]);
        else if (!strcmp(argv[i], "-c") && i + 1 < argc)
            cols = atoi(argv[++i]);
        else
            steps.push_back(argv[i]);
    }
    if (i + 1 >= argc) {
        fprintf(stderr, "usage: editor_pty_bench [-r ROWS] [-c COLS] STEP... -- PROGRAM ARGS...\n");
        return 2;
    }
    winsize ws{};
    ws.ws_row = uint16_t(rows);
    ws.ws_col = uint16_t(cols);
    auto start = Clock::now();
    child = forkpty(&masterFd, nullptr, nullptr, &ws);
    if (child < 0) return 2;
    if (child == 0) {
        setenv("TERM", "xterm-256color", 1);
        execvp(argv[i + 1], argv + i + 1);
        _exit(127);
    }
    int status = 0;
    for (const std::string& step : steps) {
        if (step.rfind("wait=", 0) == 0) {
            if (!wait_text(unescape(step.substr(5)))) {
                fprintf(stderr, "timed out at %s\n", step.c_str());
                kill(child, SIGKILL);
                return 1;
            }
        } else if (step.rfind("send=", 0) == 0) {
            stepStart = output.size();
            write_all(unescape(step.substr(5)));
        } else if (step.rfind("quiet=", 0) == 0) {
            wait_quiet(atoi(step.c_str() + 6));
        } else if (step == "mark") {
            markAt = output.size();
        } else if (step.rfind("count=", 0) == 0) {
            printf("%s=%zu\n", step.c_str() + 6, output.size() - markAt);
        } else if (step == "clock") {
            stopwatch = Clock::now();
        } else if (step.rfind("lap=", 0) == 0) {
            printf("%s=%.2f\n", step.c_str() + 4,
                   std::chrono::duration<double, std::milli>(Clock::now() - stopwatch).count());
        } else if (step == "exit") {
            status = wait_exit();
        }
    }
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    printf("time_ms=%.1f\n", ms);
    printf("status=%d\n", status);
    return status == 0 ? 0 : 1;
}
