// Copy without a reachable X desktop: the terminal's clipboard sequence.
#include "clipboard/bridge.h"
#include "clipboard/clipboard.h"
#include "config/settings.h"
#include "platform/process.h"
#include "platform/term.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace {

// The OSC 52 terminal sequence: the "c" selection, the copied text as UTF-8 in base64, ended by
// BEL.
const char* const OSC52_AB_CU = "\x1b]52;c;YWIKY8O8\x07"; // "ab\ncü"

class ClipboardTerminal : public ::testing::Test {
  protected:
    int master = -1, slave = -1;
    std::optional<std::string> oldDisplay = get_env("DISPLAY");
    bool oldPmclip = settings.pmclip;

    // The terminal is a pty of 25 rows by 80 columns in raw mode; whatever the program sends to it
    // is read back from master.
    void SetUp() override {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        const char reply[] = "\x1b[?62;22c"; // device attributes: ends the start-up wait
        // Written before term_open_fds, so the reply is already waiting when the start-up wait
        // begins.
        ASSERT_EQ(write(master, reply, sizeof reply - 1), ssize_t(sizeof reply - 1));
        ASSERT_TRUE(term_open_fds(slave, slave));
        // Drains the start-up output so that later reads see only the bytes of the copy.
        output();
        settings.pmclip = true;
    }

    void TearDown() override {
        term_close();
        close(master);
        close(slave);
        settings.pmclip = oldPmclip;
        if (oldDisplay)
            set_env("DISPLAY", *oldDisplay);
        else
            set_env("DISPLAY", "", true);
    }

    std::string output() {
        std::string out;
        char buf[4096];
        for (;;) {
            pollfd p{master, POLLIN, 0};
            // Reads until the pty stays quiet for 30 ms, so the call returns everything written up
            // to then.
            if (poll(&p, 1, 30) <= 0) break;
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, size_t(n));
        }
        return out;
    }

    std::string copy_ab_cu() {
        const char* lines[] = {"ab", "c\x81"};
        put_clip_on_desktop(lines, 2);
        // Flushed so that the sequence is already in the pty when output() reads.
        term_flush();
        return output();
    }
};

} // namespace

TEST_F(ClipboardTerminal, WithoutDisplayCopyGoesToTheTerminal) {
    set_env("DISPLAY", "", true);
    EXPECT_NE(copy_ab_cu().find(OSC52_AB_CU), std::string::npos);
}

TEST_F(ClipboardTerminal, PmclipOffSendsNothing) {
    set_env("DISPLAY", "", true);
    settings.pmclip = false;
    // With pmclip off, not even the start of an OSC 52 sequence may appear.
    EXPECT_EQ(copy_ab_cu().find("\x1b]52;"), std::string::npos);
}

TEST_F(ClipboardTerminal, UnreachableDesktopFallsBackToTheTerminal) {
    if (!host_program_exists(executable_directory() + "/pmbridge"))
        GTEST_SKIP() << "pmbridge was not built beside the tests (needs libx11-dev)";
    // No X server is on that display, so the bridge fails and the copy falls back to the terminal
    // sequence. The unlinks then remove the semaphore and shared memory left for that display.
    set_env("DISPLAY", ":" + std::to_string(30000 + getpid() % 20000));
    EXPECT_NE(copy_ab_cu().find(OSC52_AB_CU), std::string::npos);
    sem_unlink(desktop_object_name(BRIDGE_SEM_NAME).c_str());
    shm_unlink(desktop_object_name(BRIDGE_SHM_NAME).c_str());
}
