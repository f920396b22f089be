// dk's editor and desktop programs share the clipboard: a private X server,
// xclip as the other program, pmbridge started by dk.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "tests/clipboard_xvfb.h"
#include "tests/e2e/harness.h"

using namespace e2e;
using cliptest::eventually;

namespace {

// pmbridge is looked for in the directory of the dk binary: the path up to its last '/' followed
// by "/pmbridge".
std::string bridge_program() {
    std::string dk = DK_BINARY;
    return dk.substr(0, dk.rfind('/')) + "/pmbridge";
}

// Each test gets a private X server and a temporary home. SetUp skips the test when pmbridge,
// xclip or Xvfb is missing, and TearDown then finds an empty display name and does nothing.
class ClipboardE2E : public ::testing::Test {
  protected:
    cliptest::Xvfb x;
    TempHome home;

    void SetUp() override {
        if (access(bridge_program().c_str(), X_OK) != 0)
            GTEST_SKIP() << "pmbridge was not built beside dk (needs libx11-dev)";
        if (!cliptest::tool_available("xclip"))
            GTEST_SKIP() << "xclip is not installed (Debian package xclip)";
        if (!x.start()) GTEST_SKIP() << "Xvfb cannot start: " << x.error;
    }

    void TearDown() override {
        if (x.display.empty()) return;
        x.stop();
        // Once the X server is gone every bridge is expected to exit by itself; any that remain
        // are killed, and the bridge objects kept for this display are removed, so that they
        // cannot affect the next test.
        EXPECT_TRUE(eventually([&] { return bridges().empty(); }))
            << "pmbridge outlived its desktop";
        for (pid_t p : bridges())
            kill(p, SIGKILL);
        cliptest::unlink_bridge_objects(x.display);
    }

    std::vector<pid_t> bridges() { return cliptest::program_pids(bridge_program(), x.display); }

    // dk's editor on a file of the work folder, on this desktop; false (test
    // skipped) when this build has no editor.
    bool edit(Term& t, const std::string& name, const std::string& text) {
        std::string path = home.work + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        StartOptions o;
        o.argv = {DK_BINARY, "/E", path};
        o.home = &home;
        o.env = {{"DISPLAY", x.display}};
        if (!start(t, o)) return false;
        // The first line of the text shows that the editor has drawn the file; the other message
        // means this build has no editor.
        std::string first = text.substr(0, text.find('\n'));
        wait_for(t, [&] {
            return screen_contains(t, first) || screen_contains(t, "This command is not available");
        });
        if (screen_contains(t, "This command is not available")) {
            stop(t);
            return false;
        }
        return screen_contains(t, first);
    }

    // Marks the cursor's line to its end and copies it (F5).
    void copy_line(Term& t) {
        send_key(t, Key::Home);
        // Shift+End marks from the line start to its end; the quiet waits let the screen settle
        // before and after F5 copies.
        send_key(t, Key::End, MOD_SHIFT);
        wait_quiet(t, 100);
        send_key(t, Key::F5);
        wait_quiet(t, 100);
    }

    bool desktop_holds(const std::string& want) {
        std::string got;
        // Polls xclip until the desktop clipboard holds exactly the wanted text.
        return eventually([&] { return cliptest::xclip_get(x.display, got) && got == want; });
    }
};

// The do/while wrapper lets the macro stand as one statement, for example after an if.
#define EDIT_OR_SKIP(t, name, text)                                                                \
    do {                                                                                           \
        if (!edit(t, name, text)) GTEST_SKIP() << "dk's editor is not in this build";              \
    } while (0)

} // namespace

TEST_F(ClipboardE2E, CopiedLineReachesXclipAndStaysAfterDkQuits) {
    Term t;
    EDIT_OR_SKIP(t, "a.txt", "hello world\nsecond line\n");
    copy_line(t);
    EXPECT_TRUE(desktop_holds("hello world"));
    send_key(t, Key::F10);
    EXPECT_EQ(wait_exit(t), 0);
    // The text must outlive dk, so the bridge keeps serving it, and exactly one bridge remains.
    EXPECT_TRUE(desktop_holds("hello world")) << "the text stays on the desktop after dk quit";
    EXPECT_EQ(bridges().size(), 1u);
}

TEST_F(ClipboardE2E, XclipTextPastesIntoTheEditor) {
    Term t;
    EDIT_OR_SKIP(t, "b.txt", "first line\nsecond line\n");
    // The CRLF pasted at the start of the second line splits the text: "PASTED ü" becomes a line
    // of its own, and "next " is joined to "second line".
    ASSERT_TRUE(cliptest::xclip_set(x.display, "PASTED \u00fc\r\nnext "));
    send_key(t, Key::Down);
    send_key(t, Key::Home);
    send_key(t, Key::F6);
    EXPECT_TRUE(wait_text(t, "PASTED \u00fc"));
    EXPECT_TRUE(wait_text(t, "next second line"));
}

TEST_F(ClipboardE2E, TwoDksShareOneBridge) {
    Term a, b;
    EDIT_OR_SKIP(a, "one.txt", "from the first\n");
    // ASSERT rather than skip: the first edit already showed that the editor exists.
    ASSERT_TRUE(edit(b, "two.txt", "from the second\n"));
    copy_line(a);
    copy_line(b);
    EXPECT_TRUE(desktop_holds("from the second"));
    // The second dk reuses the bridge that the first one started, and a later copy from the first
    // dk still wins.
    EXPECT_EQ(bridges().size(), 1u);
    copy_line(a);
    EXPECT_TRUE(desktop_holds("from the first"));
    EXPECT_EQ(bridges().size(), 1u);
}

TEST_F(ClipboardE2E, KilledBridgeIsStartedAgain) {
    Term t;
    EDIT_OR_SKIP(t, "c.txt", "before the kill\nafter the kill\n");
    copy_line(t);
    ASSERT_TRUE(desktop_holds("before the kill"));
    std::vector<pid_t> first = bridges();
    ASSERT_EQ(first.size(), 1u);
    // After the bridge is killed the next copy must start a new one, with a different pid.
    kill(first[0], SIGKILL);
    ASSERT_TRUE(eventually([&] { return cliptest::process_ended(first[0]); }));
    send_key(t, Key::Down);
    copy_line(t);
    EXPECT_TRUE(desktop_holds("after the kill"));
    std::vector<pid_t> second = bridges();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0], first[0]);
}
