// The terminal layer on a pseudo-terminal: modes on and off, raw mode,
// input through the tty, signals, resize, size requests, suspend/resume.
#include "platform/term.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// Truncated to 32 bits: tests only subtract two readings as unsigned values, so the difference
// stays right even if the counter wraps between them.
uint32_t now_ms() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

class TermPty : public ::testing::Test {
  protected:
    // The pty pair: the test plays the terminal on master, and the code under test reads and
    // writes slave.
    int master = -1, slave = -1;
    // Settings that term_close and term_suspend must restore; slave_raw replaces them with the raw
    // settings it installs.
    termios original{};

    void SetUp() override {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        // The 25x80 size given here is what later tests take as the starting screen, for example
        // the request for 25x80 that is granted at once.
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
        ASSERT_EQ(tcgetattr(slave, &original), 0);
    }

    void TearDown() override {
        // Closes the terminal layer first, so it restores the slave while the fd is still open.
        term_close();
        close(master);
        close(slave);
    }

    // Input waiting before term_open must not be eaten by line editing.
    void slave_raw() {
        termios t = original;
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        // Read back so that restore checks compare against the raw settings in force before
        // term_open_fds, not the cooked ones from SetUp.
        tcgetattr(slave, &original);
    }

    void send(const std::string& bytes) {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }

    // What the program wrote, read until the line is quiet for idleMs.
    std::string output(int idleMs = 30) {
        std::string out;
        char buf[4096];
        for (;;) {
            pollfd p{master, POLLIN, 0};
            // Each reply restarts the wait, so a steady stream keeps the loop reading until it
            // pauses for idleMs.
            if (poll(&p, 1, idleMs) <= 0) break;
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, size_t(n));
        }
        return out;
    }

    void open_with_protocol() {
        slave_raw();
        // Both replies are queued before opening, so the startup queries find them waiting: the
        // first answers the keyboard-protocol query, the second the device-attributes query.
        send("\x1b[?0u\x1b[?62;22c");
        ASSERT_TRUE(term_open_fds(slave, slave));
        // Drains the startup sequences so each test sees only the output it causes itself.
        output();
    }

    KeyPacket next_key() {
        KeyPacket k;
        // EXPECT rather than ASSERT, so a missing key still returns a default packet and the test
        // goes on.
        term_wait_input(500);
        EXPECT_TRUE(term_read_key(k));
        return k;
    }
};

bool has(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

TEST_F(TermPty, OpenFindsTheKeyboardProtocolAndCloseUndoesEverything) {
    slave_raw();
    send("\x1b[?0u\x1b[?62;22c");
    ASSERT_TRUE(term_open_fds(slave, slave));
    EXPECT_TRUE(term_is_open());
    EXPECT_TRUE(term_has_key_protocol());
    std::string on = output();
    EXPECT_TRUE(has(on, "\x1b[?1049h")) << "alternate screen";
    EXPECT_TRUE(has(on, "\x1b[?1006h")) << "SGR mouse";
    EXPECT_TRUE(has(on, "\x1b[?2004h")) << "bracketed paste";
    EXPECT_TRUE(has(on, "\x1b[>31u")) << "keyboard protocol pushed";
    // With the keyboard protocol found, the modifyOtherKeys request must not be sent.
    EXPECT_FALSE(has(on, "\x1b[>4;2m"));
    term_close();
    term_close(); // twice is harmless
    std::string off = output();
    for (const char* seq :
         {"\x1b[<u", "\x1b[?1000l", "\x1b[?1003l", "\x1b[?2004l", "\x1b[?25h", "\x1b[?1049l"})
        EXPECT_TRUE(has(off, seq)) << seq;
    // The protocol must be popped before the alternate screen is left, while the screen that
    // pushed it is still showing.
    EXPECT_LT(off.find("\x1b[<u"), off.find("\x1b[?1049l")) << "protocol popped on its own screen";
    termios now{};
    tcgetattr(slave, &now);
    EXPECT_EQ(now.c_lflag, original.c_lflag);
    EXPECT_EQ(now.c_iflag, original.c_iflag);
    EXPECT_EQ(now.c_oflag, original.c_oflag);
    EXPECT_FALSE(term_is_open());
}

TEST_F(TermPty, WithoutTheProtocolModifyOtherKeysIsAskedFor) {
    slave_raw();
    send("\x1b[?62;22c"); // device attributes only
    uint32_t t0 = now_ms();
    ASSERT_TRUE(term_open_fds(slave, slave));
    // The device-attributes reply answers the last query, so open stops waiting as soon as it
    // arrives instead of timing out.
    EXPECT_LT(now_ms() - t0, 120u) << "the reply ends the wait";
    EXPECT_FALSE(term_has_key_protocol());
    std::string on = output();
    // Both queries go out back to back, and the fallback request follows because no protocol reply
    // came.
    EXPECT_TRUE(has(on, "\x1b[?u\x1b[c"));
    EXPECT_TRUE(has(on, "\x1b[>4;2m"));
}

TEST_F(TermPty, RawModeFlagsAndRestore) {
    ASSERT_TRUE(term_open_fds(slave, slave)); // no replies: gives up after a short wait
    termios raw{};
    tcgetattr(slave, &raw);
    EXPECT_FALSE(raw.c_lflag & ICANON);
    EXPECT_FALSE(raw.c_lflag & ECHO);
    EXPECT_FALSE(raw.c_lflag & IEXTEN);
    // ISIG stays on while VSUSP and VQUIT are disabled, so the tty turns only the interrupt
    // character into a signal.
    EXPECT_TRUE(raw.c_lflag & ISIG);
    EXPECT_FALSE(raw.c_iflag & IXON);
    EXPECT_FALSE(raw.c_iflag & ICRNL);
    EXPECT_FALSE(raw.c_oflag & OPOST);
    EXPECT_EQ(raw.c_cc[VSUSP], _POSIX_VDISABLE);
    EXPECT_EQ(raw.c_cc[VQUIT], _POSIX_VDISABLE);
    term_close();
    termios back{};
    tcgetattr(slave, &back);
    EXPECT_EQ(back.c_lflag, original.c_lflag);
    EXPECT_EQ(back.c_iflag, original.c_iflag);
    EXPECT_EQ(back.c_cc[VSUSP], original.c_cc[VSUSP]);
}

TEST_F(TermPty, KeysMouseAndBreakThroughTheTty) {
    open_with_protocol();
    // Home with modifier 5 (1 plus Ctrl) in one write with an SGR mouse press at column 3, row 2;
    // the key comes first, then the mouse packet with zero-based row 1, column 2.
    send("\x1b[1;5H\x1b[<0;3;2M");
    KeyPacket k = next_key();
    EXPECT_EQ(k.ch, 0xE0);
    EXPECT_EQ(k.scan, 0x77);
    EXPECT_EQ(k.shift, SHIFT_CTRL);
    MousePacket m;
    ASSERT_TRUE(term_read_mouse(m));
    EXPECT_EQ(m.buttons, 0x04);
    EXPECT_EQ(m.row, 1);
    EXPECT_EQ(m.col, 2);
    // Unsigned wrap makes this a two-sided check: a timeMs 5 ms old gives -5 + 1000 = 995, within
    // 2000, while one 1001 ms away on either side wraps past 2000.
    EXPECT_LE(m.timeMs - now_ms() + 1000u, 2000u) << "monotonic milliseconds";

    // A modifier-key event in the keyboard protocol: it comes through as a shift report and leaves
    // Ctrl in the shift state.
    send("\x1b[57442;5u");
    k = next_key();
    EXPECT_TRUE(k.shiftReport);
    EXPECT_EQ(term_shift_state() & SHIFT_CTRL, SHIFT_CTRL);

    // Ctrl with code 99 ('c') in the keyboard protocol sets the break flag, as no tty signal is
    // raised in raw mode.
    send("\x1b[99;5u");
    term_wait_input(500);
    EXPECT_TRUE(term_take_break());
    // Taking the flag clears it, and a real SIGINT sets the same flag again.
    EXPECT_FALSE(term_take_break());
    raise(SIGINT);
    EXPECT_TRUE(term_take_break());

    send("abc");
    term_wait_input(200);
    // Input already buffered, here "abc", is dropped, so nothing is left to read.
    term_flush_input();
    EXPECT_FALSE(term_read_key(k));
}

TEST_F(TermPty, LoneEscAfterAShortTimeout) {
    open_with_protocol();
    send("\x1b");
    uint32_t t0 = now_ms();
    term_wait_input(1000);
    uint32_t waited = now_ms() - t0;
    KeyPacket k;
    ASSERT_TRUE(term_read_key(k));
    EXPECT_EQ(k.ch, 27);
    // The lone ESC is delivered only after a short wait for more bytes, yet well before the 1000
    // ms limit.
    EXPECT_GE(waited, 20u);
    EXPECT_LT(waited, 500u);
}

TEST_F(TermPty, WaitReturnsAtTheTimeoutWithoutInput) {
    open_with_protocol();
    uint32_t t0 = now_ms();
    term_wait_input(60);
    uint32_t waited = now_ms() - t0;
    // A little under 60 allows for timer rounding.
    EXPECT_GE(waited, 55u);
    EXPECT_LT(waited, 400u);
}

TEST_F(TermPty, ResizeIsTakenUpAndRedrawnWhole) {
    open_with_protocol();
    term_flush();
    // Drains the current frame so the redraw after the resize is measured alone.
    output();
    winsize ws{};
    ws.ws_row = 30;
    ws.ws_col = 100;
    ioctl(master, TIOCSWINSZ, &ws);
    // Raised by hand so the wait wakes whether or not the pty delivers the signal itself.
    raise(SIGWINCH);
    uint32_t t0 = now_ms();
    term_wait_input(1000);
    // The signal must cut the 1000 ms wait short.
    EXPECT_LT(now_ms() - t0, 500u);
    EXPECT_TRUE(term_take_resize());
    EXPECT_FALSE(term_take_resize());
    int rows, cols;
    term_size(rows, cols);
    EXPECT_EQ(rows, 30);
    EXPECT_EQ(cols, 100);
    uint64_t before = term_bytes_sent();
    term_flush();
    std::string frame = output();
    // The byte counter must agree exactly with what reached the master side.
    EXPECT_EQ(term_bytes_sent() - before, frame.size());
    // 30 rows by 100 columns is 3000 cells, each at least one byte.
    EXPECT_GE(frame.size(), 3000u) << "every cell sent";
    term_flush();
    // Nothing changed since, so the second flush sends nothing.
    EXPECT_EQ(output(), "");
}

TEST_F(TermPty, TinyTerminalIsClippedNotCrashed) {
    winsize ws{};
    ws.ws_row = 3;
    ws.ws_col = 7;
    // Set before opening, so open reads the 3x7 size.
    ioctl(master, TIOCSWINSZ, &ws);
    open_with_protocol();
    int rows, cols;
    term_size(rows, cols);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(cols, 7);
    Cell line[80];
    for (Cell& c : line)
        c = make_cell('x', 0x1F);
    // Rows from -2 to 29 and columns from -5 on lie mostly off the 3x7 screen; all such writes,
    // fills, scrolls and the cursor must be clipped.
    for (int r = -2; r < 30; r++)
        term_write_cells(r, -5, line, 80);
    term_fill(24, 79, make_cell('y', 7), 10);
    term_fill_attr(-1, 0, 0x70, 200);
    term_scroll(0, 0, 24, 79, 3, make_cell(' ', 7));
    term_set_cursor(24, 79);
    term_flush();
    std::string frame = output();
    EXPECT_FALSE(frame.empty());
    Cell out[2];
    term_read_cells(10, 0, out, 2);
    // Row 10 lies outside, and the read gives 0x0720, as the test expects for cells off the
    // screen.
    EXPECT_EQ(out[0], 0x0720);
}

TEST_F(TermPty, SizeRequestRefusedWithoutAResize) {
    open_with_protocol();
    uint32_t t0 = now_ms();
    // No terminal answers, so the request waits about 100 ms for a resize and then reports
    // failure.
    EXPECT_FALSE(term_request_size(50, 132));
    uint32_t waited = now_ms() - t0;
    EXPECT_GE(waited, 90u);
    EXPECT_LT(waited, 600u);
    // The resize request is still sent to the terminal.
    EXPECT_TRUE(has(output(), "\x1b[8;50;132t"));
    // 25x80 is the size from SetUp, so no request is needed.
    EXPECT_TRUE(term_request_size(25, 80)) << "the size it has is granted at once";
}

TEST_F(TermPty, SizeRequestGrantedByTheTerminal) {
    open_with_protocol();
    std::atomic<bool> stop{false};
    // A terminal that honours the request.
    std::thread terminal([&] {
        std::string seen;
        while (!stop) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            char buf[4096];
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            seen.append(buf, size_t(n));
            if (has(seen, "\x1b[8;40;90t")) {
                winsize ws{};
                ws.ws_row = 40;
                ws.ws_col = 90;
                ioctl(master, TIOCSWINSZ, &ws);
                kill(getpid(), SIGWINCH);
                seen.clear();
            }
        }
    });
    bool granted = term_request_size(40, 90);
    // Stop and join before checking, so the thread no longer touches master.
    stop = true;
    terminal.join();
    EXPECT_TRUE(granted);
    int rows, cols;
    term_size(rows, cols);
    EXPECT_EQ(rows, 40);
    EXPECT_EQ(cols, 90);
}

TEST_F(TermPty, SuspendGivesBackAndResumeRedraws) {
    open_with_protocol();
    term_fill(0, 0, make_cell('q', 0x1E), 80);
    term_flush();
    output();
    term_suspend();
    std::string away = output();
    // Suspend leaves the alternate screen, pops the protocol and puts the tty settings back.
    EXPECT_TRUE(has(away, "\x1b[?1049l"));
    EXPECT_TRUE(has(away, "\x1b[<u"));
    termios t{};
    tcgetattr(slave, &t);
    EXPECT_EQ(t.c_lflag, original.c_lflag);
    term_flush(); // nothing is drawn while away
    EXPECT_EQ(output(), "");
    term_resume();
    term_flush();
    std::string back = output();
    EXPECT_TRUE(has(back, "\x1b[?1049h"));
    EXPECT_TRUE(has(back, "\x1b[>31u"));
    // The 80 'q' cells filled before suspending must appear again after resume.
    EXPECT_TRUE(has(back, std::string(80, 'q'))) << "whole screen sent again";
}

TEST_F(TermPty, TitleAndClipboard) {
    open_with_protocol();
    term_set_title("dk \x82\x1b");
    term_set_clipboard("hi!");
    term_flush();
    std::string out = output();
    // Byte 0x82 of the title comes out as UTF-8 é, and the ESC is left out of the title sequence.
    EXPECT_TRUE(has(out, "\x1b]2;dk \xc3\xa9\x07"));
    // The clipboard text "hi!" is sent base64-encoded as "aGkh".
    EXPECT_TRUE(has(out, "\x1b]52;c;aGkh\x07"));
}

TEST_F(TermPty, TerminateSignalIsAFlagAndHandlersGoBackOnClose) {
    struct sigaction before {};
    // The SIGINT handler in force before open, to compare against the one left after close.
    sigaction(SIGINT, nullptr, &before);
    open_with_protocol();
    raise(SIGTERM);
    // SIGTERM only sets a flag, which is cleared when taken.
    EXPECT_TRUE(term_take_terminate());
    EXPECT_FALSE(term_take_terminate());
    term_close();
    struct sigaction after {};
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST_F(TermPty, ContinueAfterAStopTakesTheTerminalAgain) {
    open_with_protocol();
    term_flush();
    output();
    // SIGCONT makes the layer take the terminal again: it enters the alternate screen at once and
    // the next flush redraws all 25x80 cells.
    raise(SIGCONT);
    term_wait_input(50);
    std::string out = output();
    EXPECT_TRUE(has(out, "\x1b[?1049h"));
    term_flush();
    EXPECT_GE(output().size(), 2000u) << "redrawn whole";
}

// Runs crash() in a child that has the terminal open; returns its wait status.
template <typename F> int crash_child(int fd, F crash) {
    // The child shares the pty, so its output is read from master in the parent.
    pid_t pid = fork();
    if (pid == 0) {
        // Exit status 2 marks a failed open; _exit(0) marks that crash() returned.
        if (!term_open_fds(fd, fd)) _exit(2);
        crash();
        _exit(0);
    }
    int status = 0;
    // Blocks until the child has ended, so its output is all queued on master.
    waitpid(pid, &status, 0);
    return status;
}

TEST_F(TermPty, FatalSignalGivesTheTerminalBack) {
    // Not made raw here, so these are the cooked settings the crash handler must restore.
    termios cooked = original;
    int status = crash_child(slave, [] { abort(); });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    std::string out = output();
    EXPECT_TRUE(has(out, "\x1b[?1049h"));
    EXPECT_TRUE(has(out, "\x1b[?1049l"));
    EXPECT_TRUE(has(out, "\x1b[?25h"));
    termios t{};
    tcgetattr(slave, &t);
    // The child's handler must restore the tty settings before the child dies.
    EXPECT_EQ(t.c_lflag, cooked.c_lflag);

    // (Under a sanitizer its own handler reports and aborts instead.)
    status = crash_child(slave, [] { raise(SIGSEGV); });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_TRUE(has(output(), "\x1b[?1049l"));

    // A real fault: the handler before ours (default or a sanitizer's) still runs.
    status = crash_child(slave, [] {
        // A write to a low address, meant to fault.
        volatile uintptr_t address = 16;
        *reinterpret_cast<volatile int*>(address) = 1;
    });
    // Any end but a normal exit with status 0 counts, since the earlier handler decides how the
    // child dies.
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(has(output(), "\x1b[?1049l"));
    tcgetattr(slave, &t);
    EXPECT_EQ(t.c_lflag, cooked.c_lflag);
}

} // namespace
