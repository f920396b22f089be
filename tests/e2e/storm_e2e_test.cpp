// A random-key storm: the real dk (built with the sanitizers) gets a seeded
// stream of keys, mouse reports, pastes and resizes inside a fixture tree,
// in a mount namespace where every other mount is read-only. It passes when
// dk never crashes, hangs or trips a sanitizer, gives the terminal back on
// every exit, and nothing outside the fixture changed.
//
//   DK_STORM_SEED=n      the seed (default 1; "random" takes one from the clock; printed)
//   DK_STORM_SHOW=1      print the screen the storm left
//   DK_STORM_EVENTS=n    events per run (default 2000, some 20 s; more for a long run)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

// Makes every mount but the fixture read-only (devices still work on a
// read-only mount), checks it, then runs the program.
const char* SANDBOX = R"(
fix=$1; shift
mount --make-rprivate / && mount --bind "$fix" "$fix" || { echo SANDBOX-FAILED; exit 99; }
for mp in $(awk '{print $5}' /proc/self/mountinfo); do
  [ "$mp" = "$fix" ] || mount -o remount,bind,ro "$mp" 2>/dev/null
done
# Only the last mount on a mount point can be reached.
if awk -v fix="$fix" '{opts[$5] = $6} END {for (m in opts) if (m != fix && opts[m] !~ /(^|,)ro(,|$)/) bad = 1; exit !bad}' /proc/self/mountinfo; then
  echo SANDBOX-FAILED; exit 99
fi
exec "$@"
)";

long env_number(const char* name, long fallback) {
    const char* v = getenv(name);
    return v && *v ? strtol(v, nullptr, 10) : fallback;
}

// Every file below dir with its size, mode and modification time.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        struct stat st;
        if (lstat(e.path().c_str(), &st) != 0) continue;
        out[e.path().string()] = std::to_string(st.st_size) + " " + std::to_string(st.st_mode) +
                                 " " + std::to_string(st.st_mtim.tv_sec) + "." +
                                 std::to_string(st.st_mtim.tv_nsec);
    }
    return out;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (char& c : text)
        if (c == 0) c = ' ';
    return text;
}

// What a process and its children are doing, for a hang's report.
std::string process_report(pid_t pid) {
    std::string out;
    std::vector<pid_t> todo = {pid};
    while (!todo.empty()) {
        pid_t p = todo.back();
        todo.pop_back();
        std::string dir = "/proc/" + std::to_string(p);
        out += std::to_string(p) + ": " + read_text(dir + "/cmdline") + " | syscall " +
               read_text(dir + "/syscall") + " | wchan " + read_text(dir + "/wchan") + "\n";
        std::istringstream children(read_text(dir + "/task/" + std::to_string(p) + "/children"));
        for (pid_t c; children >> c;)
            todo.push_back(c);
    }
    return out;
}

struct Storm {
    std::mt19937 rng;
    TempHome home; // the fixture: home, config, cache, work and the ini file
    std::string ini;
    std::unique_ptr<Term> term = std::make_unique<Term>();
    std::string failure;
    std::deque<std::string> recent; // the last events, for a failure's report

    explicit Storm(uint32_t seed) : rng(seed) {
        ini = home.root + "/dk.ini";
        std::ofstream(ini) << "autosave=on\nclock=on\n";
        fs::create_directories(home.work + "/sub/deeper");
        for (int i = 0; i < 12; i++)
            std::ofstream(home.work + "/f" + std::to_string(i) + (i % 3 ? ".txt" : ".dat"))
                << std::string(size_t(i) * 300, char('a' + i));
        std::ofstream(home.work + "/descript.ion") << "f1.txt first file\r\n\"f 2\" odd\r\n";
        std::ofstream(home.work + "/dk.mnu") << "A: list\n  ls\nF3: echo\n  echo hi\n";
        std::ofstream(home.work + "/sub/deeper/long line.txt") << std::string(5000, 'x') << "\n";
    }

    int pick(int n) { return int(rng() % uint32_t(n)); }

    // Starts dk in the sandbox; false (with the reason) when it cannot be made.
    bool launch() {
        // The storm may have moved or deleted the working directory.
        std::error_code ignored;
        fs::create_directories(home.work, ignored);
        StartOptions o;
        std::vector<std::string> sandbox = {"unshare", "--mount"};
        if (geteuid() != 0) sandbox.push_back("--map-root-user");
        o.argv = sandbox;
        for (const char* a : {"--", "/bin/sh", "-c", SANDBOX, "sandbox"})
            o.argv.push_back(a);
        o.argv.push_back(home.root);
        o.argv.push_back(DK_BINARY);
        o.argv.push_back(ini);
        o.home = &home;
        o.rows = 25 + pick(20);
        o.cols = 80 + pick(60);
        // Drive C: is the fixture; commands run by a processor that does nothing.
        o.env = {{"DK_DRIVES", "C=" + home.root}, {"COMSPEC", "/bin/true"}};
        term = std::make_unique<Term>();
        Term& t = *term;
        if (!start(t, o)) return false;
        // Started (perhaps with messages about an ini file the storm edited), or ended.
        return wait_idle(t, 60000);
    }

    bool sandbox_failed() const { return term->raw.find("SANDBOX-FAILED") != std::string::npos; }

    // After dk ended: a normal or a terminated exit, no sanitizer report, the terminal given back.
    void check_exit(const char* when) {
        Term& t = *term;
        int status = wait_exit(t, 60000);
        if (status != 0 && status != 3)
            failure += std::string("exit status ") + std::to_string(status) + " " + when + "\n";
        for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"}) {
            size_t at = t.raw.find(report);
            if (at == std::string::npos) continue;
            failure += std::string(report) + " report " + when + ":\n" +
                       t.raw.substr(at > 200 ? at - 200 : 0, 6000) + "\n";
        }
        for (int mode : {1049, 1000, 1002, 1003, 1006, 2004})
            if (private_mode(t, mode))
                failure += "mode " + std::to_string(mode) + " left on " + when + "\n";
        if (!t.cursorVisible) failure += std::string("cursor left hidden ") + when + "\n";
    }

    std::string random_text(int maxLength) {
        static const char* const pieces[] = {"a", "Z", "7",  " ",  ".",  "*",  "\\", "/", ":", "?",
                                             "ä", "─", "日", "\t", "\r", "\n", "\"", "'", "x"};
        std::string s;
        for (int n = pick(maxLength) + 1; n > 0; n--)
            s += pieces[pick(int(sizeof pieces / sizeof pieces[0]))];
        return s;
    }

    void note(std::string what) {
        for (char& c : what)
            if (uint8_t(c) < 0x20 || c == 0x7F) c = '.';
        recent.push_back(what);
        if (recent.size() > 40) recent.pop_front();
    }

    std::string recent_events() const {
        std::string out = "last events:";
        for (const std::string& e : recent)
            out += " [" + e + "]";
        return out + "\n";
    }

    void one_event() {
        static const Key keys[] = {
            Key::Enter, Key::Tab,  Key::Backspace, Key::Esc,  Key::Up,   Key::Down, Key::Right,
            Key::Left,  Key::Home, Key::End,       Key::PgUp, Key::PgDn, Key::Ins,  Key::Del,
            Key::F1,    Key::F2,   Key::F3,        Key::F4,   Key::F5,   Key::F6,   Key::F7,
            Key::F8,    Key::F9,   Key::F10,       Key::F11,  Key::F12};
        Term& t = *term;
        int r = pick(100), row = pick(t.rows), col = pick(t.cols);
        if (r < 50) {
            int mods = pick(4) == 0 ? (1 << pick(3)) : 0;
            int k = pick(int(sizeof keys / sizeof keys[0]));
            note("key " + std::to_string(k) + " mods " + std::to_string(mods));
            send_key(t, keys[k], mods);
        } else if (r < 62) {
            std::string text = random_text(3);
            note("text " + text);
            send_text(t, text);
        } else if (r < 68) {
            char c = char('a' + pick(26));
            note(std::string("ctrl ") + c);
            send(t, ctrl(c));
        } else if (r < 72) {
            char c = char('a' + pick(26));
            note(std::string("alt ") + c);
            send(t, alt(std::string(1, c)));
        } else if (r < 80) {
            bool right = pick(3) == 0;
            note("click " + std::to_string(row) + "," + std::to_string(col) +
                 (right ? " right" : ""));
            mouse_click(t, row, col, right ? MOUSE_RIGHT : MOUSE_LEFT);
        } else if (r < 84) {
            note("double click " + std::to_string(row) + "," + std::to_string(col));
            mouse_double_click(t, row, col);
        } else if (r < 88) {
            int r2 = pick(t.rows), c2 = pick(t.cols), r3 = pick(t.rows), c3 = pick(t.cols);
            note("drag " + std::to_string(row) + "," + std::to_string(col) + " " +
                 std::to_string(r2) + "," + std::to_string(c2) + " " + std::to_string(r3) + "," +
                 std::to_string(c3));
            mouse_press(t, row, col);
            mouse_drag(t, r2, c2);
            mouse_release(t, r3, c3);
        } else if (r < 91) {
            bool up = pick(2) == 0;
            note(std::string("wheel ") + (up ? "up" : "down"));
            mouse_wheel(t, row, col, up);
        } else if (r < 96) {
            std::string text = random_text(40);
            note("paste " + text);
            send_paste(t, text);
        } else {
            int rows = pick(8) == 0 ? 3 + pick(12) : 20 + pick(40);
            int cols = pick(8) == 0 ? 8 + pick(30) : 60 + pick(100);
            note("resize " + std::to_string(rows) + "x" + std::to_string(cols));
            resize(t, rows, cols);
        }
    }
};

} // namespace

TEST(Storm, RandomInputNeverBreaksDk) {
    // A fixed seed by default, so that a run in CI can be repeated; "random" for a new one.
    const char* given = getenv("DK_STORM_SEED");
    uint32_t seed = given && std::string(given) == "random"
                        ? uint32_t(std::chrono::steady_clock::now().time_since_epoch().count())
                        : uint32_t(env_number("DK_STORM_SEED", 1));
    long events = env_number("DK_STORM_EVENTS", 2000);
    SCOPED_TRACE("storm seed " + std::to_string(seed) + " (DK_STORM_SEED=" + std::to_string(seed) +
                 " DK_STORM_EVENTS=" + std::to_string(events) + " to repeat)");
    std::printf("storm seed %u, %ld events\n", seed, events);

    // Files outside the fixture that must not change.
    TempHome outside;
    std::ofstream(outside.work + "/keep.txt") << "outside the fixture";
    auto before = snapshot(outside.root);

    Storm s(seed);
    ASSERT_TRUE(s.launch());
    if (s.sandbox_failed()) GTEST_SKIP() << "no mount namespace with read-only mounts here";
    auto started = std::chrono::steady_clock::now();
    int exits = 0;
    for (long i = 0; i < events && s.failure.empty(); i++) {
        s.one_event();
        pump(*s.term, 0);
        if (s.term->eof) { // dk ended (F10, Ctrl-C): it must have ended cleanly; start it again
            exits++;
            s.check_exit(("at event " + std::to_string(i)).c_str());
            if (!s.failure.empty() || !s.launch()) break;
            continue;
        }
        // Watchdog: dk comes back to wait for input after each event (which
        // also keeps a seed's run close to the same from one run to the next).
        if (!wait_idle(*s.term, 60000)) {
            s.failure += "no wait for input within 60 s at event " + std::to_string(i) + "\n" +
                         process_report(s.term->pid);
            break;
        }
    }
    if (s.failure.empty() && !s.term->eof) {
        if (getenv("DK_STORM_SHOW")) std::printf("%s\n", screen_dump(*s.term).c_str());
        kill(s.term->pid, SIGTERM);
        s.check_exit("at the end");
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("storm: %ld events, %d exits on the way, %.1f s\n", events, exits, seconds);
    EXPECT_EQ(s.failure, "") << "seed " << seed << "\n"
                             << s.recent_events() << screen_dump(*s.term);
    EXPECT_EQ(snapshot(outside.root), before) << "seed " << seed;
}
