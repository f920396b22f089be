// The desktop clipboard through pmbridge, against a private X server with
// xclip as the other desktop program. Skipped where Xvfb, xclip or the
// pmbridge program are missing.
#include "clipboard/bridge.h"
#include "clipboard/clipboard.h"
#include "config/settings.h"
#include "platform/errors.h"
#include "platform/process.h"
#include "tests/clipboard_xvfb.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>

#include <optional>

using cliptest::eventually;
using cliptest::now_ms;
using Lines = std::vector<std::string>;

namespace {

std::string bridge_program() {
    // The bridge is looked for beside the test executable. That path is both what the tests skip
    // on and what program_pids matches against /proc.
    return executable_directory() + "/pmbridge";
}

// Copies lines as the editor's Copy would hand them over.
void copy_lines(const Lines& lines) {
    // The pointers point into lines, which outlives the call; put_clip_on_desktop takes the array
    // of C strings and its count.
    std::vector<const char*> ptrs;
    for (const std::string& l : lines)
        ptrs.push_back(l.c_str());
    put_clip_on_desktop(ptrs.data(), int32_t(ptrs.size()));
}

// Paste until the desktop's text shows as these lines.
bool paste_gives(const Lines& want, Lines* last = nullptr) {
    // eventually repeats the paste every 20 ms for up to 5 s, because the bridge and the X server
    // answer asynchronously. last keeps the final attempt's lines for the failure message.
    return eventually([&] {
        Lines got;
        bool ok = take_desktop_clip(got);
        if (last) *last = got;
        return ok && got == want;
    });
}

// The environment of one test: DISPLAY, "pmclip", and the names of the
// semaphore and shared memory left behind.
class ClipboardEnv : public ::testing::Test {
  protected:
    // Captured when the fixture is built, before the test changes them, so that TearDown can put
    // them back.
    std::optional<std::string> oldDisplay = get_env("DISPLAY");
    bool oldPmclip = settings.pmclip;

    void use_display(const std::string& display) {
        set_env("DISPLAY", display);
        settings.pmclip = true;
    }

    // No pmbridge of this display may outlive the test.
    void forget_display(const std::string& display) {
        // Waits up to 5 s for the bridges to end by themselves and reports it if they do not. Then
        // it kills any still running, so none can serve a later test on the same display number.
        EXPECT_TRUE(eventually([&] { return bridges(display).empty(); }, 5000))
            << "a pmbridge still runs for " << display;
        for (pid_t p : bridges(display))
            kill(p, SIGKILL);
        sem_unlink(desktop_object_name(BRIDGE_SEM_NAME).c_str());
        shm_unlink(desktop_object_name(BRIDGE_SHM_NAME).c_str());
    }

    // A pmbridge holds the lock that tells dk it serves signals.
    static bool bridge_serving() {
        // A share that cannot be opened counts as no bridge serving; a share that was opened is
        // closed again before returning.
        BridgeShare share;
        if (open_bridge_share(share) != 0) return false;
        bool alive = bridge_alive(share);
        close_bridge_share(share);
        return alive;
    }

    std::vector<pid_t> bridges(const std::string& display) {
        return cliptest::program_pids(bridge_program(), display);
    }

    // Restores pmclip and DISPLAY. When DISPLAY was not set before the test, the set_env form with
    // true is used in place of a value.
    void TearDown() override {
        settings.pmclip = oldPmclip;
        if (oldDisplay)
            set_env("DISPLAY", *oldDisplay);
        else
            set_env("DISPLAY", "", true);
    }
};

// A private X server with pmbridge and xclip at hand.
class ClipboardDesktop : public ClipboardEnv {
  protected:
    cliptest::Xvfb x;

    // A missing prerequisite skips the test instead of failing it. DISPLAY and pmclip are switched
    // only once the private server runs.
    void SetUp() override {
        if (!host_program_exists(bridge_program()))
            GTEST_SKIP() << "pmbridge was not built beside the tests (needs libx11-dev)";
        if (!cliptest::tool_available("xclip"))
            GTEST_SKIP() << "xclip is not installed (Debian package xclip)";
        if (!x.start()) GTEST_SKIP() << "Xvfb cannot start: " << x.error;
        use_display(x.display);
    }

    void TearDown() override {
        // An empty display means either the server never started or the test has already stopped
        // it and forgotten the display, so there is nothing to stop.
        if (!x.display.empty()) {
            x.stop();
            forget_display(x.display);
        }
        ClipboardEnv::TearDown();
    }

    bool desktop_holds(const std::string& want) {
        std::string got;
        // Polls through xclip, because the bridge takes ownership of the desktop's clipboard
        // asynchronously.
        return eventually([&] { return cliptest::xclip_get(x.display, got) && got == want; });
    }

    // The one pmbridge running for this display, else -1.
    pid_t single_bridge() {
        std::vector<pid_t> p = bridges(x.display);
        // Both zero bridges and several bridges give -1, so EXPECT_GT(single_bridge(), 0) checks
        // that exactly one runs.
        return p.size() == 1 ? p[0] : -1;
    }
};

} // namespace

TEST_F(ClipboardDesktop, CopyReachesOtherProgramsInUtf8) {
    EXPECT_TRUE(desktop_clipboard_usable());
    copy_lines({"abc"});
    EXPECT_TRUE(desktop_holds("abc")) << "one line, no line end";
    // Checks the conversion. The code page bytes become their UTF-8 characters and the lines join
    // with \n. The final empty line leaves a trailing \n, while a single line gets no line end at
    // all.
    copy_lines({"Gr\x81\xe1"
                "e \xb0\xb1",
                "\tcd", ""});
    EXPECT_TRUE(desktop_holds("Gr\u00fc\u00dfe \u2591\u2592\n\tcd\n"));
}

TEST_F(ClipboardDesktop, CopyOutlivesTheProgramThatCopied) {
    // The copying child exits at once. The text must still be on the desktop, with a single bridge
    // still running to hold it.
    pid_t child = fork();
    if (child == 0) {
        copy_lines({"left", "behind"});
        _exit(0);
    }
    ASSERT_EQ(cliptest::wait_child(child, 10000), 0);
    EXPECT_TRUE(desktop_holds("left\nbehind"));
    EXPECT_GT(single_bridge(), 0);
}

TEST_F(ClipboardDesktop, PasteTakesAnotherProgramsText) {
    struct Case {
        std::string desktop;
        Lines lines;
    };
    // Every line end form (CRLF, lone CR, lone LF) splits lines, and a trailing line end gives a
    // final empty line. NUL bytes are dropped, and a character with no code page byte, the euro
    // sign here, becomes '?'.
    const Case cases[] = {
        {"x\r\ny\r\n", {"x", "y", ""}},
        {"one line", {"one line"}},
        {"lone\rcr", {"lone", "cr"}},
        {"lone\nlf\n", {"lone", "lf", ""}},
        {std::string("nul\0byte", 8), {"nulbyte"}},
        {"\u00fc \u20ac \u2554", {"\x81 ? \xc9"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(cliptest::xclip_set(x.display, c.desktop));
        Lines last;
        EXPECT_TRUE(paste_gives(c.lines, &last))
            << "desktop \"" << c.desktop << "\", last paste had " << last.size() << " lines";
    }
}

TEST_F(ClipboardDesktop, CopyThenPasteGivesTheSameLines) {
    // Control bytes and frame bytes must come back byte for byte after the round trip through
    // UTF-8.
    Lines lines = {"first \x01\x7f", "", "\xda\xc4\xbf last"};
    copy_lines(lines);
    EXPECT_TRUE(paste_gives(lines));
}

TEST_F(ClipboardDesktop, EmptyDesktopClipboardLeavesTheEditorsLines) {
    Lines lines = {"untouched"};
    // An empty desktop clipboard gives false both before and after a bridge is running, and the
    // editor's lines are never cleared.
    EXPECT_FALSE(take_desktop_clip(lines)); // starts the bridge
    EXPECT_GT(single_bridge(), 0);
    EXPECT_FALSE(take_desktop_clip(lines)); // and asks it
    EXPECT_EQ(lines, Lines{"untouched"});
}

// Sends 40000 lines of about 80 bytes out, over 3 MiB as the ASSERT checks. It then takes 30000
// CRLF-ended lines back, whose final line end yields the empty last line pushed after the loop.
TEST_F(ClipboardDesktop, MegabytesGoBothWays) {
    Lines lines;
    std::string text;
    for (int i = 0; i < 40000; i++) {
        lines.push_back("line " + std::to_string(i) + std::string(70, char('a' + i % 26)));
        text += (i ? "\n" : "") + lines.back();
    }
    ASSERT_GT(text.size(), 3u << 20);
    copy_lines(lines);
    EXPECT_TRUE(desktop_holds(text));

    std::string other;
    Lines otherLines;
    for (int i = 0; i < 30000; i++) {
        otherLines.push_back(std::to_string(i * 7) + std::string(60, char('A' + i % 26)));
        other += otherLines.back() + "\r\n";
    }
    otherLines.push_back("");
    ASSERT_TRUE(cliptest::xclip_set(x.display, other));
    EXPECT_TRUE(paste_gives(otherLines));
}

TEST_F(ClipboardDesktop, TextBeyondTheLimitStaysWithTheEditor) {
    copy_lines({"small"});
    ASSERT_TRUE(desktop_holds("small"));
    // One byte over MAX_CLIP_TEXT: this copy must not reach the desktop, which keeps the earlier
    // text.
    std::string huge(MAX_CLIP_TEXT + 1, 'h');
    copy_lines({huge.c_str()});
    std::string got;
    ASSERT_TRUE(cliptest::xclip_get(x.display, got));
    EXPECT_EQ(got, "small");
}

TEST_F(ClipboardDesktop, TwoClientsStartOneBridge) {
    pid_t kids[2];
    // Two children copy at the same time. Both must finish with status 0 within 10 s, and only one
    // bridge may exist afterwards.
    for (int i = 0; i < 2; i++) {
        kids[i] = fork();
        if (kids[i] == 0) {
            copy_lines({"client " + std::to_string(i)});
            _exit(0);
        }
    }
    for (pid_t k : kids)
        EXPECT_EQ(cliptest::wait_child(k, 10000), 0);
    EXPECT_EQ(bridges(x.display).size(), 1u);
    // A bridge started by hand ends at once and leaves the first one alone.
    pid_t first = single_bridge();
    pid_t extra = fork();
    if (extra == 0) {
        // A bridge run directly with no arguments must exit with status 0 within 5 s while the
        // first bridge keeps serving.
        execl(bridge_program().c_str(), "pmbridge", static_cast<char*>(nullptr));
        _exit(127);
    }
    EXPECT_EQ(cliptest::wait_child(extra, 5000), 0);
    EXPECT_EQ(single_bridge(), first);
    copy_lines({"still served"});
    EXPECT_TRUE(desktop_holds("still served"));
}

TEST_F(ClipboardDesktop, KilledBridgeIsReplaced) {
    copy_lines({"one"});
    ASSERT_TRUE(desktop_holds("one"));
    pid_t first = single_bridge();
    ASSERT_GT(first, 0);
    // Signals nobody serves pile up on the semaphore it leaves behind.
    kill(first, SIGKILL);
    ASSERT_TRUE(eventually([&] { return bridges(x.display).empty() && !bridge_serving(); }));
    EventSem stale;
    ASSERT_EQ(open_event_sem(desktop_object_name(BRIDGE_SEM_NAME), stale), 0);
    for (int i = 0; i < 3; i++)
        post_event_sem(stale);
    close_event_sem(stale);

    long long start = now_ms();
    copy_lines({"two"});
    // The copy must start a fresh bridge and return within 2.6 s despite the stale posts. The
    // paste afterwards checks that the new bridge also serves the other direction.
    EXPECT_LT(now_ms() - start, 2600);
    pid_t second = single_bridge();
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
    EXPECT_TRUE(desktop_holds("two"));
    ASSERT_TRUE(cliptest::xclip_set(x.display, "from xclip"));
    EXPECT_TRUE(paste_gives({"from xclip"}));
}

TEST_F(ClipboardDesktop, StoppedBridgeDoesNotHoldUpTheEditor) {
    copy_lines({"before"});
    ASSERT_TRUE(desktop_holds("before"));
    pid_t bridge = single_bridge();
    ASSERT_GT(bridge, 0);
    // A stopped bridge answers nothing, yet the paste and the copy together must return within
    // both waits plus 1 s.
    kill(bridge, SIGSTOP);
    long long start = now_ms();
    Lines lines;
    bool got = take_desktop_clip(lines);
    copy_lines({"while stopped"});
    long long took = now_ms() - start;
    kill(bridge, SIGCONT);
    EXPECT_LT(took, PASTE_WAIT_MS + ACCESS_WAIT_MS + 1000);
    // The paste may time out and be accepted as such; if it does return lines, they must be the
    // text copied last.
    if (got) {
        EXPECT_EQ(lines, Lines{"before"});
    }
    EXPECT_TRUE(desktop_holds("while stopped")) << "the signal is served once it runs again";
}

TEST_F(ClipboardDesktop, SilentOwnerNeverGivesAnOlderText) {
    ASSERT_TRUE(cliptest::xclip_set(x.display, "older"));
    ASSERT_TRUE(paste_gives({"older"}));
    ASSERT_TRUE(cliptest::xclip_set(x.display, "newer"));
    // The newer text's owner stops answering.
    std::vector<pid_t> owners = cliptest::program_pids(cliptest::tool_path("xclip"), x.display);
    ASSERT_EQ(owners.size(), 1u);
    kill(owners[0], SIGSTOP);
    Lines lines = {"editor"};
    long long start = now_ms();
    EXPECT_FALSE(take_desktop_clip(lines));
    EXPECT_LT(now_ms() - start, PASTE_WAIT_MS + ACCESS_WAIT_MS + 1000);
    EXPECT_EQ(lines, Lines{"editor"});
    kill(owners[0], SIGCONT);
    EXPECT_TRUE(paste_gives({"newer"}));
}

TEST_F(ClipboardDesktop, BridgeEndsWithTheDesktop) {
    copy_lines({"gone soon"});
    ASSERT_TRUE(desktop_holds("gone soon"));
    std::string display = x.display;
    // Stopping the X server must end the bridge and release its lock, which bridge_serving checks.
    // The bridges that the later paste and copy start must fail at once.
    x.stop();
    EXPECT_TRUE(eventually([&] { return bridges(display).empty() && !bridge_serving(); }));
    long long start = now_ms();
    Lines lines = {"mine"};
    EXPECT_FALSE(take_desktop_clip(lines));
    copy_lines({"nowhere"});
    EXPECT_LT(now_ms() - start, 1500) << "a bridge that cannot reach the desktop says so at once";
    EXPECT_EQ(lines, Lines{"mine"});
    forget_display(display); // the bridges started meanwhile end by themselves
    // Cleared so that TearDown neither stops the server again nor forgets the display a second
    // time.
    x.display.clear();
}

TEST_F(ClipboardDesktop, PmclipOffLeavesTheDesktopAlone) {
    // A bridge of an earlier server on the same display number is not this test's.
    std::vector<pid_t> before = bridges(x.display);
    ASSERT_TRUE(cliptest::xclip_set(x.display, "desktop text"));
    // With pmclip off no bridge may start, the paste returns false without touching the lines, and
    // the copy leaves the desktop's text as it was.
    settings.pmclip = false;
    EXPECT_FALSE(desktop_clipboard_usable());
    Lines lines = {"editor text"};
    EXPECT_FALSE(take_desktop_clip(lines));
    EXPECT_EQ(lines, Lines{"editor text"});
    copy_lines({"not for the desktop"});
    std::string got;
    EXPECT_TRUE(cliptest::xclip_get(x.display, got));
    EXPECT_EQ(got, "desktop text");
    EXPECT_EQ(bridges(x.display), before);
}

TEST_F(ClipboardEnv, WithoutDisplayOnlyTheEditorsLinesCount) {
    set_env("DISPLAY", "", true);
    settings.pmclip = true;
    EXPECT_FALSE(desktop_clipboard_usable());
    Lines lines = {"kept"};
    EXPECT_FALSE(take_desktop_clip(lines));
    EXPECT_EQ(lines, Lines{"kept"});
}

TEST_F(ClipboardEnv, UnreachableDisplayGivesUpAtOnce) {
    if (!host_program_exists(bridge_program()))
        GTEST_SKIP() << "pmbridge was not built beside the tests (needs libx11-dev)";
    // A display number from 30000 to 49999, where no X server is expected; for example, pid 12345
    // gives ":42345".
    std::string display = ":" + std::to_string(30000 + getpid() % 20000);
    use_display(display);
    EventSem sem;
    long long start = now_ms();
    // The bridge cannot reach that display, so opening it fails with ERR_SEM_NOT_FOUND within 1.5
    // s and leaves the handle null.
    EXPECT_EQ(open_bridge(sem), ERR_SEM_NOT_FOUND);
    EXPECT_LT(now_ms() - start, 1500);
    EXPECT_EQ(sem.handle, nullptr);
    forget_display(display);
}

TEST_F(ClipboardEnv, SharedMemoryOthersCanReadIsRefused) {
    // The pid + 1 keeps this display number apart from the one in UnreachableDisplayGivesUpAtOnce.
    std::string display = ":" + std::to_string(30000 + (getpid() + 1) % 20000);
    use_display(display);
    std::string name = desktop_object_name(BRIDGE_SHM_NAME);
    // Created exclusively with mode 0600, then widened to 0644 so others can read it. The share
    // must then be refused with ERR_ACCESS_DENIED, the paste must fail without touching the lines,
    // and no bridge may start.
    int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    fchmod(fd, 0644);
    close(fd);
    BridgeShare share;
    EXPECT_EQ(open_bridge_share(share), ERR_ACCESS_DENIED);
    Lines lines = {"private"};
    EXPECT_FALSE(take_desktop_clip(lines));
    EXPECT_EQ(lines, Lines{"private"});
    EXPECT_TRUE(bridges(display).empty());
    forget_display(display);
}
