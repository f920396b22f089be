// Input events: keys as KeyCodes, the mouse as InputEvents, the idle loop.
#pragma once
#include <cstdint>

using KeyCode = int;

constexpr KeyCode SHIFT_CHANGE = 500;
constexpr KeyCode KEY_MOUSE = -1;

// Extended keys: 1000 + PC scan code.
enum : KeyCode {
    KEY_ALT_BACKSPACE = 1014,
    KEY_SHIFT_TAB = 1015,
    KEY_ALT_ENTER = 1028,
    KEY_F1 = 1059,
    KEY_F2,
    KEY_F3,
    KEY_F4,
    KEY_F5,
    KEY_F6,
    KEY_F7,
    KEY_F8,
    KEY_F9,
    KEY_F10,
    KEY_HOME = 1071,
    KEY_UP = 1072,
    KEY_PGUP = 1073,
    KEY_LEFT = 1075,
    KEY_RIGHT = 1077,
    KEY_END = 1079,
    KEY_DOWN = 1080,
    KEY_PGDN = 1081,
    KEY_INS = 1082,
    KEY_DEL = 1083,
    KEY_SHIFT_F1 = 1084,
    KEY_SHIFT_F2,
    KEY_SHIFT_F3,
    KEY_SHIFT_F4,
    KEY_SHIFT_F5,
    KEY_SHIFT_F6,
    KEY_SHIFT_F7,
    KEY_SHIFT_F8,
    KEY_SHIFT_F9,
    KEY_SHIFT_F10,
    KEY_CTRL_F1 = 1094,
    KEY_CTRL_F2,
    KEY_CTRL_F3,
    KEY_CTRL_F4,
    KEY_CTRL_F5,
    KEY_CTRL_F6,
    KEY_CTRL_F7,
    KEY_CTRL_F8,
    KEY_CTRL_F9,
    KEY_CTRL_F10,
    KEY_ALT_F1 = 1104,
    KEY_ALT_F2,
    KEY_ALT_F3,
    KEY_ALT_F4,
    KEY_ALT_F5,
    KEY_ALT_F6,
    KEY_ALT_F7,
    KEY_ALT_F8,
    KEY_ALT_F9,
    KEY_ALT_F10,
    KEY_CTRL_LEFT = 1115,
    KEY_CTRL_RIGHT = 1116,
    KEY_CTRL_END = 1117,
    KEY_CTRL_PGDN = 1118,
    KEY_CTRL_HOME = 1119,
    KEY_CTRL_PGUP = 1132,
    KEY_CTRL_UP = 1141,
    KEY_CTRL_GREY_MINUS = 1142,
    KEY_CTRL_GREY_PLUS = 1144,
    KEY_CTRL_DOWN = 1145,
    KEY_ALT_UP = 1152,
    KEY_ALT_LEFT = 1155,
    KEY_ALT_RIGHT = 1157,
    KEY_ALT_DOWN = 1160,
    KEY_ALT_TAB = 1165,
};

// Mouse event kinds.
enum MouseKind : int32_t {
    MOUSE_LEFT_PRESS = 0,
    MOUSE_RIGHT_PRESS = 1,
    MOUSE_LEFT_DRAG = 2,
    MOUSE_RIGHT_DRAG = 3,
    MOUSE_DOUBLE_CLICK = 4,
    MOUSE_LEFT_RELEASE = 5,
    MOUSE_RIGHT_RELEASE = 6,
};

struct InputEvent {
    int32_t kind = 0;
    int32_t column = 0; // 0-based screen column
    int32_t row = 0;    // 0-based screen row
    uint16_t shiftState = 0;
};

// Reader state others look at.
struct InputState {
    uint16_t ctrlAltState = 0; // shift flags & 0x0C as last reported
    bool scrollLock = false;
    int lastPointerRow = -1;      // row of the last move with no button held
    uint16_t previousButtons = 0; // button bits of the last mouse report
    uint32_t lastPressTime = 0;
    int lastPressColumn = -100;
    int lastPressRow = -100;
    bool mouseOpen = false;
    bool lastWasGreyKey = false; // the last key came from the keypad's grey + - *
    int mouseRow = -1;           // pointer position of the last mouse report
    int mouseColumn = -1;
    bool firstPoll = false; // the idle hook runs in the first pass of a wait
};
extern InputState inputState;

// Waits for one key or mapped mouse event. Returns the key's character, 0 with
// *scan set for an extended key, 300+d / 400+d, SHIFT_CHANGE, or KEY_MOUSE.
int read_input(int* scan, InputEvent* event);
// read_input with 0 turned into 1000 + scan code.
KeyCode read_key(InputEvent* event);
// True if a key was waiting and it was Esc; any other waiting key is consumed.
bool escape_pressed();
// Alt+key code back to the character on the key, else the code unchanged.
int alt_key_to_char(int code, const InputEvent& event);
// Maps a raw mouse report to an event; false when it yields none.
bool map_mouse_report(uint16_t buttons, uint32_t timeMs, int row, int col, InputEvent& out,
                      bool& resetIdle);
// Hook run by the poll loop each pass (clock, saver); set by start-up.
extern void (*idle_hook)(int64_t nowSeconds, int64_t& idleStart);
// Hook run when the terminal was resized; set by start-up.
extern void (*resize_hook)();
// Hook run on the break signal (Ctrl-C); set by start-up.
extern void (*break_hook)();
// Hook run when the program is told to end (SIGTERM, SIGHUP, the terminal
// gone); set by start-up, it does not return.
extern void (*terminate_hook)();
// Runs the hooks of the signals that came since the last look; true after a resize.
bool take_signals();
