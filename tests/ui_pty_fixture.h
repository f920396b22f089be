// A fixture that opens the terminal layer on a pseudo-terminal, so that dialogs
// read real key and mouse bytes. Everything the program writes is drained by a
// thread; the screen is read back from the cell grid. The keyboard protocol is
// announced, so Esc, Enter and Tab can be sent as unambiguous CSI u sequences.
#pragma once
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "config/settings.h"
#include "platform/term.h"
#include "terminal/input.h"
#include "terminal/screen.h"

namespace ui_pty {

// Keys as a terminal with the keyboard protocol sends them.
inline const std::string ESC_KEY = "\x1b[27u", ENTER = "\x1b[13u", TAB = "\x1b[9u";
inline const std::string SHIFT_TAB = "\x1b[9;2u", BACKSPACE = "\x1b[127u";
inline const std::string LEFT = "\x1b[D", RIGHT = "\x1b[C", UP = "\x1b[A", DOWN = "\x1b[B";
inline const std::string HOME = "\x1b[H", END = "\x1b[F", DEL = "\x1b[3~", F1 = "\x1bOP",
                         F10 = "\x1b[21~";
inline const std::string ALT_DOWN = "\x1b[57443u", ALT_UP = "\x1b[57443;1:3u"; // left Alt alone

// SGR mouse report for a 0-based screen position: button 0 left, 2 right.
inline std::string mouse(int button, int row, int col, bool press) {
    return "\x1b[<" + std::to_string(button) + ";" + std::to_string(col + 1) + ";" +
           std::to_string(row + 1) + (press ? "M" : "m");
}
// A click: press and release as two steps (see PtyScreen::script).
inline std::vector<std::string> click(int button, int row, int col) {
    return {mouse(button, row, col, true), mouse(button, row, col, false)};
}

// What the screen held when the program last asked for input.
struct Snapshot {
    std::vector<Cell> cells; // rows x columns
    int cursorRow = 0, cursorCol = 0, cursorSize = 0;
};

inline std::vector<Snapshot>* snapshots = nullptr;
// Steps still to send, one each time the program asks for input.
inline std::deque<std::string>* steps = nullptr;
inline int stepFd = -1, readFd = -1;

// Sends the next step and waits until the program's side can read it, so that
// it is taken in the same pass. Keys are read before mouse reports, so a
// mouse report and the keys after it must be separate steps.
inline void send_next_step() {
    if (!steps || steps->empty()) return;
    std::string bytes = steps->front();
    steps->pop_front();
    if (write(stepFd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) return;
    pollfd p{readFd, POLLIN, 0};
    poll(&p, 1, 500);
}

inline void take_snapshot(int64_t, int64_t&) {
    if (!snapshots) return;
    Snapshot s;
    s.cells.resize(size_t(rows) * size_t(columns));
    for (int r = 0; r < rows; r++)
        term_read_cells(r, 0, &s.cells[size_t(r) * size_t(columns)], columns);
    term_get_cursor(s.cursorRow, s.cursorCol);
    s.cursorSize = term_cursor_size();
    snapshots->push_back(std::move(s));
    send_next_step();
}

class PtyScreen : public ::testing::Test {
  protected:
    int master = -1, slave = -1;
    std::atomic<bool> draining{true};
    std::thread drain;
    std::vector<Snapshot> shots;
    std::deque<std::string> pending;

    void SetUp() override {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        drain = std::thread([this] {
            char buf[4096];
            while (draining) {
                pollfd p{master, POLLIN, 0};
                if (poll(&p, 1, 20) > 0 && read(master, buf, sizeof buf) <= 0) break;
            }
        });
        send("\x1b[?0u\x1b[?62;22c"); // the protocol's and the device attributes' replies
        ASSERT_TRUE(term_open_fds(slave, slave));
        ASSERT_TRUE(term_has_key_protocol());
        reset_colours(settings);
        query_video_mode();
        set_output_window(1, 1, columns, rows);
        set_attribute(0x07);
        clear_window();
        shots.clear();
        snapshots = &shots;
        pending.clear();
        steps = &pending;
        stepFd = master;
        readFd = slave;
        inputState = InputState{};
        idle_hook = take_snapshot;
    }

    void TearDown() override {
        idle_hook = nullptr;
        snapshots = nullptr;
        steps = nullptr;
        term_close();
        draining = false;
        drain.join();
        close(master);
        close(slave);
    }

    void send(const std::string& bytes) {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }

    // Steps sent one per read of input; a step is one mouse report or keys.
    void script(const std::vector<std::vector<std::string>>& parts) {
        for (const auto& part : parts)
            for (const std::string& step : part)
                pending.push_back(step);
    }

    // The last screen seen before the final key was read.
    const Snapshot& last() const { return shots.back(); }

    // Text of a row of the last snapshot from column col (0-based), n cells.
    std::string text_at(int row, int col, int n) const {
        std::string s;
        for (int c = col; c < col + n && c < columns; c++)
            s += char(cell_char(last().cells[size_t(row) * size_t(columns) + size_t(c)]));
        return s;
    }
    uint8_t attr_at(int row, int col) const {
        return cell_attr(last().cells[size_t(row) * size_t(columns) + size_t(col)]);
    }
    // The current screen (not a snapshot).
    std::string screen_text(int row, int col, int n) const {
        std::vector<Cell> cells(static_cast<size_t>(n));
        term_read_cells(row, col, cells.data(), n);
        std::string s;
        for (Cell c : cells)
            s += char(cell_char(c));
        return s;
    }
};

} // namespace ui_pty
