// Host terminal: the cell grid standing for the video buffer, its deferred
// renderer, raw keyboard/mouse input decoded into PC-style key packets and
// mouse reports. Everything the terminal layer needs of the host lives here.
#pragma once
#include <cstdint>
#include <string>

// One screen cell: bits 0-7 the character byte (drawn through the code page
// table), bits 8-15 the attribute. In UTF-8 mode a cell may instead hold a
// Unicode character (CELL_UNICODE): its value in bits 0-7 and 16-28, with
// CELL_CLUSTER when the value numbers a character with the zero-width ones
// that join it (cell_cluster_text), and CELL_WIDE_TAIL on the right half of a
// double-width character (same value as the left half).
using Cell = uint32_t;
constexpr Cell CELL_UNICODE = 0x80000000u;
constexpr Cell CELL_WIDE_TAIL = 0x40000000u;
constexpr Cell CELL_CLUSTER = 0x20000000u;
inline Cell make_cell(uint8_t ch, uint8_t attr) {
    return Cell(ch | (uint32_t(attr) << 8));
}
inline uint8_t cell_char(Cell c) {
    return uint8_t(c & 0xFF);
}
inline uint8_t cell_attr(Cell c) {
    return uint8_t((c >> 8) & 0xFF);
}
inline bool cell_is_unicode(Cell c) {
    return (c & CELL_UNICODE) != 0;
}
inline bool cell_is_tail(Cell c) {
    return (c & CELL_WIDE_TAIL) != 0;
}
inline Cell cell_with_attr(Cell c, uint8_t attr) {
    return (c & ~Cell(0xFF00)) | (uint32_t(attr) << 8);
}
// A Unicode cell: value is a character, or a cluster number with CELL_CLUSTER in flags.
inline Cell make_unicode_cell(uint32_t value, uint8_t attr, Cell flags = 0) {
    return CELL_UNICODE | flags | (value & 0xFF) | (uint32_t(attr) << 8) |
           ((value >> 8) & 0x1FFF) << 16;
}
inline uint32_t cell_value(Cell c) {
    return (c & 0xFF) | ((c >> 16) & 0x1FFF) << 8;
}
// Number of a character with its joining zero-width characters (UTF-8 text,
// at most CLUSTER_MAX_BYTES kept) and its width; the same text gives the same number.
constexpr size_t CLUSTER_MAX_BYTES = 32;
uint32_t cell_cluster_id(const std::string& utf8, int width);
// The UTF-8 text a Unicode cell shows (its cluster or character).
void cell_unicode_text(Cell c, std::string& out);
// Columns a Unicode cell's character takes (1 or 2).
int cell_unicode_width(Cell c);

// Shift flags as the PC keyboard reports them.
enum : uint16_t {
    SHIFT_RIGHT = 0x01,
    SHIFT_LEFT = 0x02,
    SHIFT_CTRL = 0x04,
    SHIFT_ALT = 0x08,
    SHIFT_SCROLL_LOCK = 0x10,
    SHIFT_NUM_LOCK = 0x20,
    SHIFT_CAPS_LOCK = 0x40,
    SHIFT_INSERT = 0x80,
};

// A key stroke in the PC keyboard's terms: character (0 for an extended key,
// 0xE0 for a grey key), scan code, shift flags. A shift report has no
// character and tells that a modifier went down or up.
//
// What a terminal cannot tell apart, and the keys that stand in:
// - Modifier presses and releases (shift reports) and the keypad as keys of
//   its own come only with the progressive keyboard protocol. Without it the
//   cursor keys are taken as the grey ones (character 0xE0), and Ctrl + main-row
//   digit d gives the packet of Ctrl + keypad digit d (character 0, the
//   keypad's Ctrl scan code 0x92 0x75 0x91 0x76 0x73 0x8F 0x74 0x77 0x8D 0x84,
//   Ctrl flag); Ctrl + Shift + digit the same with the Shift flag. This needs
//   the protocol or xterm's modifyOtherKeys; both are asked for.
// - Keypad + - * (protocol or application keypad mode) give '+' 0x4E, '-' 0x4A,
//   '*' 0x37; those of the main block other scan codes ('+' 0x0D, '-' 0x0C,
//   '*' 0x09). Ctrl + keypad + and - give scan codes 0x90 and 0x8E.
// - Byte 0x08 is Ctrl-Backspace (127) when Backspace sends 0x7F.
// - Ctrl-C arriving as a key sequence is the break signal (term_take_break).
// - A mouse wheel notch gives the grey Up or Down key.
struct KeyPacket {
    uint8_t ch = 0;
    uint8_t scan = 0;
    uint16_t shift = 0;
    bool shiftReport = false;
    uint64_t seq = 0; // order of arrival among keys and mouse reports
};

// A mouse report: button bits 0x01 moved (no button), 0x02 moved with left
// held, 0x04 left down, 0x08 moved with right held, 0x10 right down; 0 for all
// buttons up without motion. Millisecond time stamp, 0-based row and column.
struct MousePacket {
    uint16_t buttons = 0;
    uint32_t timeMs = 0;
    int row = 0;
    int col = 0;
    uint64_t seq = 0; // order of arrival among keys and mouse reports
};

// Setting up and giving back the terminal.
bool term_open(); // raw mode, alternate screen, mouse, keyboard protocol; false when stdin/stdout
                  // is no terminal
bool term_open_fds(int inFd, int outFd); // the same on other descriptors (another tty, tests)
void term_close();   // give the terminal back as it was (safe to call twice, from any exit path)
void term_suspend(); // give the terminal back for a program run in the same session (main screen
                     // shown)
void term_resume();  // take it again after such a program; grid is redrawn whole at next flush
bool term_is_open();
void term_set_title(const std::string& title);
void term_set_codepage(int codepage); // 437 (default), 850 or 1208 (UTF-8); unknown is ignored
int term_codepage();
bool term_locale_is_utf8(); // the host locale's character set is UTF-8

// Grid geometry.
void term_size(int& rows, int& cols); // current grid size
bool term_request_size(int rows,
                       int cols); // asks the terminal; true if the granted size is what was asked
bool term_take_resize(); // true once after the terminal was resized (SIGWINCH); grid resized
                         // already

// Grid access: absolute 0-based positions; writes outside the grid are clipped.
void term_write_cells(int row, int col, const Cell* cells, int n);
void term_read_cells(int row, int col, Cell* out, int n); // cells outside the grid read as 0x0720
void term_fill(int row, int col, Cell cell, int n);
void term_fill_attr(int row, int col, uint8_t attr, int n);
// Moves the rows of an inclusive rectangle up by n (down when n < 0), freed rows filled with fill.
void term_scroll(int top, int left, int bottom, int right, int n, Cell fill);
void term_set_cursor(int row, int col);
void term_get_cursor(int& row, int& col);
void term_set_cursor_size(int percent); // 0 hides the cursor
int term_cursor_size();
void term_redraw_all(); // the next flush sends every cell (screen spoilt)

// Sends every cell changed since the last flush, with the cursor; one write.
void term_flush();
uint64_t term_bytes_sent(); // bytes written to the terminal so far (redraw cost)

// Input. Polls wait at most timeoutMs for input (flushing output first) and
// return early when it arrives.
void term_wait_input(int timeoutMs);
bool term_read_key(KeyPacket& key);   // one key packet without waiting
bool term_read_mouse(MousePacket& m); // one mouse report without waiting
bool term_mouse_first();              // the next waiting input is a mouse report
uint16_t term_shift_state();          // current shift flags as last known
void term_flush_input();              // discard waiting keys and mouse reports
bool term_has_key_protocol();         // the progressive keyboard protocol is on

// Break signal (SIGINT): the handler only sets a flag; take it here.
bool term_take_break();
// Fatal signal or SIGTERM/SIGHUP asked the program to end.
bool term_take_terminate();

// Clipboard through the terminal (OSC 52), where no desktop is present.
void term_set_clipboard(const std::string& utf8);

// Code page conversion for the terminal: byte -> UTF-8 text.
const char* codepage_to_utf8(int codepage, uint8_t ch);
// UTF-8 code point -> byte of the code page, or -1 when it has none.
int codepoint_to_codepage(int codepage, uint32_t cp);
