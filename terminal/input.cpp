// The input reader: polls keys and mouse, sleeps between polls, drives the
// idle work (clock, saver) and maps mouse reports to events.
#include "terminal/input.h"

#include <ctime>

#include "platform/term.h"
#include "terminal/screen.h"

// Shared reader state; the mouse mapping and read_input update it, and other code reads it, as the
// header says.
InputState inputState;
void (*idle_hook)(int64_t, int64_t&) = nullptr;
void (*resize_hook)() = nullptr;
void (*break_hook)() = nullptr;
void (*terminate_hook)() = nullptr;

namespace {

// Keypad scan codes for digits 0..9 (Ctrl held, NumLock off).
const uint8_t keypadScan[10] = {0x92, 0x75, 0x91, 0x76, 0x73, 0x8F, 0x74, 0x77, 0x8D, 0x84};

// Returns the digit whose entry in keypadScan equals scan, or -1 when none does.
int keypad_digit(uint8_t scan) {
    for (int d = 0; d < 10; d++)
        if (keypadScan[d] == scan) return d;
    return -1;
}

bool left_held(uint16_t b) {
    return b & 0x06;
}
bool right_held(uint16_t b) {
    return b & 0x18;
}

} // namespace

// Terminate is checked first, and its flag is only taken when a terminate hook is set. The break
// flag is always taken, even with no hook. A resize is reported to the caller whether or not
// resize_hook is set.
bool take_signals() {
    if (terminate_hook && term_take_terminate()) terminate_hook();
    bool resized = term_take_resize();
    if (resized && resize_hook) resize_hook();
    if (term_take_break() && break_hook) break_hook();
    return resized;
}

// previousButtons is updated before any test, so ignored reports also count as the new "previous"
// state. Button tests run in a fixed order: 0x04, 0x02, 0x10, 0x08. Moves (0x01) fall through to
// the release checks.
bool map_mouse_report(uint16_t bits, uint32_t timeMs, int row, int col, InputEvent& ev,
                      bool& saverNow) {
    uint16_t prev = inputState.previousButtons;
    inputState.previousButtons = bits;
    ev.column = col;
    ev.row = row;
    saverNow = false;
    if (bits & 0x04) {
        // A repeated 0x04 report while left is still held yields no event.
        if (left_held(prev)) return false;
        // Unsigned subtraction keeps dt right when the millisecond counter wraps.
        uint32_t dt = timeMs - inputState.lastPressTime;
        int dc = col - inputState.lastPressColumn, dr = row - inputState.lastPressRow;
        // Double click: a press within 500 ms and within one cell each way of the last one. For
        // example, a press at 1000 ms at (row 5, col 10), then one at 1300 ms at (5, 11), gives dt
        // 300 and dc 1.
        if (inputState.lastPressTime != 0 && dt < 500 && dc > -2 && dc < 2 && dr > -2 && dr < 2) {
            ev.kind = MOUSE_DOUBLE_CLICK;
            // Cleared so a third quick press starts a new single press instead of another double
            // click.
            inputState.lastPressTime = 0;
        } else {
            ev.kind = MOUSE_LEFT_PRESS;
            // 0 means "no earlier press", so a press at time 0 is stored as 1.
            inputState.lastPressTime = timeMs ? timeMs : 1;
            inputState.lastPressColumn = col;
            inputState.lastPressRow = row;
        }
        return true;
    }
    if (bits & 0x02) {
        ev.kind = left_held(prev) ? MOUSE_LEFT_DRAG : MOUSE_LEFT_PRESS;
        return true;
    }
    if (bits & 0x10) {
        if (right_held(prev)) return false;
        ev.kind = MOUSE_RIGHT_PRESS;
        return true;
    }
    if (bits & 0x08) {
        ev.kind = right_held(prev) ? MOUSE_RIGHT_DRAG : MOUSE_RIGHT_PRESS;
        return true;
    }
    if (bits & 0x01) {
        inputState.lastPointerRow = row;
        // A move into the top right cell asks the caller to reset the idle start.
        if (row == 0 && col == columns - 1) saverNow = true;
    }
    // A release is reported once: left was held in the previous report and neither left bit is set
    // now.
    if (left_held(prev) && !(bits & 0x06)) {
        ev.kind = MOUSE_LEFT_RELEASE;
        return true;
    }
    if (right_held(prev) && !(bits & 0x18)) {
        ev.kind = MOUSE_RIGHT_RELEASE;
        return true;
    }
    return false;
}

namespace {

uint32_t now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

} // namespace

// Loops until a key or a returned mouse event. Pass k == 1 only flushes output. Passes 2..100 wait
// 5 ms each, and later ones wait 105 ms. A mouse report sets k back to 0, so polling is quick
// again after pointer activity.
int read_input(int* scan, InputEvent* event) {
    InputEvent local;
    InputEvent* ev = event ? event : &local;
    inputState.mouseOpen = true;
    int64_t t0 = time(nullptr);
    int k = 0;
    bool mouseActive = false;
    for (;;) {
        k++;
        if (k >= 2)
            term_wait_input(k <= 100 ? 5 : 105);
        else
            term_flush();
        // A resize wakes the caller with a code that is no command, so it can lay out again.
        if (take_signals()) return SHIFT_CHANGE;
        int64_t now = time(nullptr);
        // Mouse activity in the previous pass moves the idle start to now.
        if (mouseActive) t0 = now;
        mouseActive = false;
        inputState.firstPoll = k == 1;
        if (idle_hook) idle_hook(now, t0);

        KeyPacket key;
        bool haveKey = false;
        // Keys and mouse reports are taken in the order they arrived.
        bool mouseFirst = term_mouse_first();
        while (!mouseFirst && term_read_key(key)) {
            // Shift reports whose ctrl/alt bits match the recorded state are skipped, and the next
            // key is read.
            if (key.shiftReport && (key.shift & 0x0C) == inputState.ctrlAltState) continue;
            haveKey = true;
            break;
        }
        uint16_t shift = haveKey ? key.shift : term_shift_state();
        ev->shiftState = shift;
        inputState.scrollLock = shift & 0x10;
        if (haveKey) {
            if (scan) *scan = key.scan;
            inputState.lastWasGreyKey = false;
            if (key.ch == 0 && !key.shiftReport) {
                int d = keypad_digit(key.scan);
                // A keypad digit with shift bit 0x04 gives 300 + d, or 400 + d when bit 0x03 is
                // also set.
                if (d >= 0 && (key.shift & 0x04)) return (key.shift & 0x03) ? 400 + d : 300 + d;
            }
            if (key.shiftReport) {
                inputState.ctrlAltState = key.shift & 0x0C;
                return SHIFT_CHANGE;
            }
            // Returning 0 makes read_key turn this into 1000 + scan.
            if (key.ch == 0xE0 && key.scan != 0) return 0;
            if ((key.ch == '+' && key.scan == 0x4E) || (key.ch == '-' && key.scan == 0x4A) ||
                (key.ch == '*' && key.scan == 0x37))
                inputState.lastWasGreyKey = true;
            return key.ch;
        }
        MousePacket m;
        if (term_read_mouse(m)) {
            inputState.mouseRow = m.row;
            inputState.mouseColumn = m.col;
            bool saverNow = false;
            InputEvent mapped = *ev;
            bool ok = map_mouse_report(m.buttons, m.timeMs ? m.timeMs : now_ms(), m.row, m.col,
                                       mapped, saverNow);
            // Setting t0 to 0 puts the idle start far before now for the next idle_hook call.
            if (saverNow)
                t0 = 0;
            else
                mouseActive = true;
            k = 0;
            // With no event pointer, mouse reports are consumed and the loop goes on waiting.
            if (ok && event) {
                *event = mapped;
                event->shiftState = shift;
                return KEY_MOUSE;
            }
        }
    }
}

KeyCode read_key(InputEvent* event) {
    int scan = 0;
    int k = read_input(&scan, event);
    // For example, ch 0 with scan 0x3B gives 1059, which is KEY_F1.
    return k == 0 ? 1000 + scan : k;
}

bool escape_pressed() {
    // A zero wait only polls; this call does not block for a key.
    term_wait_input(0);
    take_signals();
    KeyPacket key;
    while (term_read_key(key)) {
        // Shift reports are consumed without ending the check.
        if (key.shiftReport) continue;
        return key.ch == 27;
    }
    return false;
}

namespace {

struct AltPair {
    uint8_t scan;
    char ch;
};

// Alt forms of the keys whose characters may occur in file names.
const AltPair altPlain[] = {
    {0x1E, 'a'}, {0x30, 'b'}, {0x2E, 'c'}, {0x20, 'd'}, {0x12, 'e'},  {0x21, 'f'}, {0x22, 'g'},
    {0x23, 'h'}, {0x17, 'i'}, {0x24, 'j'}, {0x25, 'k'}, {0x26, 'l'},  {0x32, 'm'}, {0x31, 'n'},
    {0x18, 'o'}, {0x19, 'p'}, {0x10, 'q'}, {0x13, 'r'}, {0x1F, 's'},  {0x14, 't'}, {0x16, 'u'},
    {0x2F, 'v'}, {0x11, 'w'}, {0x2D, 'x'}, {0x15, 'y'}, {0x2C, 'z'},  {0x33, ','}, {0x78, '1'},
    {0x79, '2'}, {0x7A, '3'}, {0x7B, '4'}, {0x7C, '5'}, {0x7D, '6'},  {0x7E, '7'}, {0x7F, '8'},
    {0x80, '9'}, {0x81, '0'}, {0x34, '.'}, {0x27, ';'}, {0x28, '\''}, {0x1A, '['}, {0x1B, ']'},
    {0x82, '-'}, {0x83, '='}, {0x29, '`'},
};
const AltPair altShifted[] = {
    {0x82, '_'}, {0x83, '+'}, {0x78, '!'}, {0x79, '@'}, {0x7A, '#'}, {0x7B, '$'}, {0x7C, '%'},
    {0x7D, '^'}, {0x7E, '&'}, {0x80, '('}, {0x81, ')'}, {0x1A, '{'}, {0x1B, '}'}, {0x29, '~'},
};

} // namespace

// Shift bits 0x03 choose the shifted table. Keys found only in the plain table then come back
// unchanged. The character is returned as an unsigned byte.
int alt_key_to_char(int code, const InputEvent& event) {
    if (event.shiftState & 0x03) {
        for (const AltPair& p : altShifted)
            if (1000 + p.scan == code) return uint8_t(p.ch);
    } else {
        for (const AltPair& p : altPlain)
            if (1000 + p.scan == code) return uint8_t(p.ch);
    }
    return code;
}
