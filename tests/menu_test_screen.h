// A screen and an input queue for tests of menus, dialogs and the help
// window without a terminal: the cell grid stands at rows x columns, keys and
// mouse reports wait in the terminal layer's queues, and a script of steps
// runs one step each time the program waits for input with nothing queued,
// so that a step sees what the program drew and queues the next input.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "panels/panel.h"
#include "platform/termstate.h"
#include "terminal/input.h"
#include "terminal/screen.h"
#include "ui/window.h"

namespace uitest {

using Step = std::function<void()>;

struct ScriptState {
    std::vector<Step> steps;
    size_t next = 0;
    int extraWaits = 0; // waits after the last step (each answered with Esc)
};

inline ScriptState& script_state() {
    static ScriptState s;
    return s;
}

inline bool input_waiting() {
    TermState& t = term_state();
    return !t.keys.empty() || !t.mice.empty();
}

inline void on_wait(int64_t, int64_t&) {
    ScriptState& s = script_state();
    if (input_waiting()) return;
    if (s.next < s.steps.size()) {
        s.steps[s.next++]();
        return;
    }
    // The program waits for more than the script gives: end it with Esc.
    if (++s.extraWaits > 50) {
        ADD_FAILURE() << "the program kept waiting after the script ended";
        throw std::runtime_error("script ran out");
    }
    KeyPacket k;
    k.ch = 27;
    k.scan = 1;
    term_state().keys.push_back(k);
}

// A 25 x 80 screen (or the size given) with default settings, empty queues
// and no script; the settings are back to their defaults afterwards too.
struct Screen {
    // What the screen globals were, put back afterwards.
    int16_t savedRows = rows, savedColumns = columns;
    int32_t savedListRows = listRows;
    int savedGridRows = term_state().grid.rows, savedGridCols = term_state().grid.cols;
    ScreenState savedState = screenState;
    explicit Screen(int r = 25, int c = 80) {
        TermState& t = term_state();
        grid_resize(t.grid, r, c);
        for (int row = 0; row < r; row++)
            grid_fill(t.grid, row, 0, make_cell(' ', 0x07), c);
        rows = int16_t(r);
        columns = int16_t(c);
        listRows = compute_list_rows(r, settings.fullscreen);
        set_output_window(1, 1, c, r);
        t.keys.clear();
        t.mice.clear();
        reset_settings(settings);
        inputState = InputState();
        script_state() = ScriptState();
        idle_hook = on_wait;
        message_box_hook = nullptr;
        allocate_panels();
    }
    ~Screen() {
        idle_hook = nullptr;
        message_box_hook = nullptr;
        term_state().keys.clear();
        term_state().mice.clear();
        reset_settings(settings);
        if (savedGridRows > 0)
            grid_resize(term_state().grid, savedGridRows, savedGridCols);
        else
            term_state().grid = TermGrid(); // sized again on first use
        rows = savedRows;
        columns = savedColumns;
        listRows = savedListRows;
        screenState = savedState;
        inputState = InputState();
    }
};

// Steps to run, one per wait for input.
inline void script(std::vector<Step> steps) {
    script_state() = ScriptState();
    script_state().steps = std::move(steps);
}

// True when every step of the script was used.
inline bool script_done() {
    return script_state().next == script_state().steps.size();
}

// A character key (Enter 13, Esc 27, letters ...).
inline void key(int ch) {
    KeyPacket k;
    k.ch = uint8_t(ch);
    k.scan = ch == 27 ? 1 : ch == 13 ? 0x1C : ch == 9 ? 0x0F : 0;
    term_state().keys.push_back(k);
}

// An extended key by its KeyCode (1000 + scan code), as a grey key.
inline void ext(int code) {
    KeyPacket k;
    k.ch = 0;
    k.scan = uint8_t(code - 1000);
    term_state().keys.push_back(k);
}

// A raw mouse report (button bits of the terminal layer) at a 0-based cell.
inline void mouse(uint16_t buttons, int row, int col, uint32_t timeMs = 1000) {
    MousePacket m;
    m.buttons = buttons;
    m.row = row;
    m.col = col;
    m.timeMs = timeMs;
    term_state().mice.push_back(m);
}

// A left click (press and release) at a cell; the time keeps clicks apart.
inline void left_click(int row, int col) {
    static uint32_t t = 10000;
    t += 1000;
    mouse(0x04, row, col, t);
    mouse(0, row, col, t + 50);
}

// A right click (press and release) at a cell.
inline void right_click(int row, int col) {
    mouse(0x10, row, col);
    mouse(0, row, col);
}

// One cell of the grid.
inline Cell cell(int row, int col) {
    Cell c;
    term_read_cells(row, col, &c, 1);
    return c;
}

// The characters of a 0-based row (code page bytes).
inline std::string row_text(int row) {
    std::string s;
    for (int c = 0; c < columns; c++)
        s += char(cell_char(cell(row, c)));
    return s;
}

// The characters of a row from col, n of them.
inline std::string text_at(int row, int col, int n) {
    return row_text(row).substr(size_t(col), size_t(n));
}

// Attribute of a cell.
inline uint8_t attr_at(int row, int col) {
    return cell_attr(cell(row, col));
}

// The whole grid, for comparing before and after.
inline std::vector<Cell> snapshot() {
    std::vector<Cell> all(size_t(rows) * size_t(columns));
    for (int r = 0; r < rows; r++)
        term_read_cells(r, 0, &all[size_t(r) * size_t(columns)], columns);
    return all;
}

} // namespace uitest
