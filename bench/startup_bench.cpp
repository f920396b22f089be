// Start-up of a file manager to a full screen on a directory: the time from
// starting the program until the screen shows a given name and the key bar,
// and the program's resident memory then.
// Usage: startup_bench ROWS COLS DIR TEXT PROGRAM [ARGS...]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/e2e/harness.h"

using namespace e2e;
using Clock = std::chrono::steady_clock;

namespace {

// Resident set size of a process in KiB (0 when unknown).
long rss_kib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return atol(line.c_str() + 6);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        fprintf(stderr, "usage: startup_bench ROWS COLS DIR TEXT PROGRAM [ARGS...]\n");
        return 2;
    }
    StartOptions o;
    for (int i = 5; i < argc; i++)
        o.argv.push_back(argv[i]);
    o.rows = atoi(argv[1]);
    o.cols = atoi(argv[2]);
    o.cwd = argv[3];
    std::string text = argv[4];
    TempHome home;
    o.home = &home;
    Term t;
    auto start_at = Clock::now();
    if (!start(t, o)) return 1;
    bool shown = wait_for(
        t, [&] { return screen_contains(t, text) && screen_contains(t, "10Quit"); }, 120000,
        "full screen");
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start_at).count();
    long rss = rss_kib(t.pid);
    printf("%s: full screen in %.0f ms, resident %ld KiB%s\n", argv[5], ms, rss,
           shown ? "" : " (never shown)");
    stop(t);
    return shown ? 0 : 1;
}
