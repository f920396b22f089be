// Terminal cost of dk against another file manager on the same directory and
// terminal size: bytes sent for one Down and one PgDn in a full panel, and the
// key-to-screen latency (time from writing a key to the first byte of the answer).
// Usage: term_bench ROWS COLS DIR PROGRAM [ARGS...]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

using namespace e2e;
using Clock = std::chrono::steady_clock;

namespace {

// Bytes written in answer to one key, once the screen is quiet again.
size_t bytes_for(Term& t, Key k) {
    wait_quiet(t, 300, 10000);
    size_t mark = t.raw.size();
    send_key(t, k);
    wait_quiet(t, 300, 10000);
    if (getenv("TERM_BENCH_DUMP")) {
        std::string s;
        for (char c : t.raw.substr(mark))
            s += c == 27 ? std::string("\\e") : std::string(1, c);
        fprintf(stderr, "%s\n", s.c_str());
    }
    return t.raw.size() - mark;
}

// Microseconds from writing a key to the first byte of the answer.
double latency_us(Term& t, Key k) {
    wait_quiet(t, 200, 10000);
    size_t mark = t.raw.size();
    auto start = Clock::now();
    send_key(t, k);
    while (t.raw.size() == mark)
        if (!pump(t, 1000)) break;
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: term_bench ROWS COLS DIR PROGRAM [ARGS...]\n");
        return 2;
    }
    int rows = atoi(argv[1]), cols = atoi(argv[2]);
    StartOptions o;
    for (int i = 4; i < argc; i++)
        o.argv.push_back(argv[i]);
    o.rows = rows;
    o.cols = cols;
    o.cwd = argv[3];
    TempHome home;
    o.home = &home;
    Term t;
    if (!start(t, o)) return 1;
    wait_quiet(t, 1000, 20000);
    size_t down = bytes_for(t, Key::Down);
    // Move to the middle of the list so a page down scrolls a whole page.
    size_t pgdn = bytes_for(t, Key::PgDn);
    std::vector<double> lat;
    for (int i = 0; i < 60; i++)
        lat.push_back(latency_us(t, i % 2 ? Key::Up : Key::Down));
    std::sort(lat.begin(), lat.end());
    printf(
        "%s %dx%d: Down %zu bytes, PgDn %zu bytes, latency median %.0f us (min %.0f, max %.0f)\n",
        argv[4], cols, rows, down, pgdn, lat[lat.size() / 2], lat.front(), lat.back());
    stop(t);
    return 0;
}
