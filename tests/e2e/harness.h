// End-to-end test harness: runs a program under a pseudo-terminal (forkpty),
// feeds what it writes to libvterm and lets a test read back the screen a user
// would see, type keys and mouse reports as xterm sends them, resize the
// terminal and wait for the program to exit.
//
// Screen positions are 0-based (row, col) everywhere in this interface; the
// mouse functions convert them to the 1-based form on the wire.
//
//   TempHome home;
//   Term t;
//   ASSERT_TRUE(start(t, {DK_BINARY}, &home));
//   ASSERT_TRUE(wait_text(t, "Left"));
//   send_key(t, Key::F10);
//   EXPECT_EQ(wait_exit(t), 0);
#pragma once
#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

// A fresh temporary tree, removed with everything in it when the record dies:
// root/home (HOME), root/config (XDG_CONFIG_HOME), root/cache (XDG_CACHE_HOME)
// and root/work (the program's default working directory).
struct TempHome {
    std::string root, home, config, cache, work;
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;
};

// How to start the program. The environment is the test's own with TERM=xterm-256color,
// HOME and the XDG directories from the home tree, LANG=C.UTF-8, SHELL=/bin/sh, and TMUX,
// TMUX_PANE, DISPLAY, WAYLAND_DISPLAY, COLUMNS, LINES, LC_ALL, COMSPEC and every DK_*
// variable removed; then `unsetEnv` is removed and `env` is set, in that order.
struct StartOptions {
    std::vector<std::string> argv;                        // argv[0] is looked up in PATH
    std::vector<std::pair<std::string, std::string>> env; // variables to set
    std::vector<std::string> unsetEnv;                    // variables to remove
    int rows = 25;
    int cols = 80;
    std::string cwd;          // working directory; default the home tree's work folder
    TempHome* home = nullptr; // default: the terminal makes (and removes) its own
};

// A running program and the terminal it sees. Dying kills the program's
// process group if it still runs and removes a home tree it made itself.
struct Term {
    pid_t pid = -1;
    int fd = -1; // pty master
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    int rows = 0, cols = 0;
    std::string raw;     // every byte the program wrote, in order
    std::string replies; // terminal answers waiting to be written
    bool eof = false;    // the pty closed: nothing more will arrive
    bool reaped = false; // the program exited and was waited for
    int status = -1;     // exit code, or 128 + signal number
    bool cursorVisible = true;
    std::string title;
    int bells = 0;
    std::map<int, bool> privateModes; // DEC private modes (CSI ? n h/l) as last set
    std::string modeScan;             // an unfinished CSI ? sequence seen so far
    int escGapMs = 31; // quiet kept after the program has read a lone Esc: its Esc timeout + 1
    long long lastEscUs = -1; // when a lone Esc was written (steady clock, microseconds)
    std::string slaveName;    // the pty's terminal side, to see whether the program read its input
    std::unique_ptr<TempHome> ownHome;
    Term() = default;
    ~Term();
    Term(const Term&) = delete;
    Term& operator=(const Term&) = delete;
};

// A rectangle of the screen.
struct Rect {
    int top = 0, left = 0, height = 1, width = 1;
};

struct Pos {
    int row = 0, col = 0;
};

// One cell as seen: its text and colours (PC index 0..15, -1 when not one
// of the 16; reverse video already applied; default colours are 7 on 0).
struct CellView {
    std::string text;
    int fg = 7, bg = 0;
    bool bold = false, underline = false, blink = false, reverse = false;
};

// Named keys; modifiers are MOD_ flags or-ed together.
// clang-format off
enum class Key {
    Enter, Tab, Backspace, Esc, Up, Down, Right, Left, Home, End, PgUp, PgDn, Ins, Del,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12
};
// clang-format on
enum : int { MOD_SHIFT = 1, MOD_ALT = 2, MOD_CTRL = 4 };

// Mouse buttons as SGR reports number them.
enum : int { MOUSE_LEFT = 0, MOUSE_MIDDLE = 1, MOUSE_RIGHT = 2 };

// ---- Starting, waiting, stopping.

// Forks the program on a new pty and execs it; a failure is a test failure.
bool start(Term& t, const StartOptions& opt);
// The same with only these options.
bool start(Term& t, const std::vector<std::string>& argv, TempHome* home = nullptr, int rows = 25,
           int cols = 80);
// Waits up to ms for output and feeds all there is to the screen; true if any came.
bool pump(Term& t, int ms);
// Pumps until quietMs pass without output; false if that never happened before the deadline.
bool wait_quiet(Term& t, int quietMs, int deadlineMs = 5000);
// Pumps until the program has read all input, written all output for it and
// sleeps waiting for more (its idle loop); fails the test on timeout.
bool wait_idle(Term& t, int deadlineMs = 5000);
// Pumps until ready() holds; on timeout or a closed pty fails the test with a screen dump.
bool wait_for(Term& t, const std::function<bool()>& ready, int deadlineMs = 5000,
              std::string_view what = "condition");
// wait_for the text to show on one screen row.
bool wait_text(Term& t, std::string_view text, int deadlineMs = 5000);
// Exit code (128 + signal if killed), output drained; -1 and a test failure on timeout.
int wait_exit(Term& t, int deadlineMs = 5000);
// Kills the program's process group and reaps it (the Term's destructor does this too).
void stop(Term& t);
// New size for the screen and the pty; the program gets SIGWINCH.
void resize(Term& t, int rows, int cols);

// The program path dk shows for a host path with the default drive map (C: is "/").
std::string c_drive_path(const std::string& host);
// A host path as dk shows it (paths are shown in the host form; outside the home directory as they
// are).
std::string shown_path(const std::string& host);

// ---- Files of a test's tree.
// Writes text to path (created or replaced).
void put_file(const std::string& path, const std::string& text);
// The bytes of a file, or "<missing>".
std::string file_text(const std::string& path);
// True when the name exists (a dangling link too).
bool file_exists(const std::string& path);
// Mounts of this process's mount table whose mount point lies under dir.
int mounts_under(const std::string& dir);
// Entries of a directory other than those starting with "." (0 when it is missing).
int entries_in(const std::string& dir);

// ---- Reading the screen.

// One cell as seen.
CellView cell(const Term& t, int row, int col);
// Its UTF-8 text; a blank cell is " ", the right half of a wide character "".
std::string cell_text(const Term& t, int row, int col);
// PC colour index of the foreground.
int cell_fg(const Term& t, int row, int col);
// PC colour index of the background.
int cell_bg(const Term& t, int row, int col);
// PC attribute byte bg * 16 + fg; -1 if either is not a PC colour.
int cell_attr(const Term& t, int row, int col);
// A whole row, every column, as UTF-8.
std::string row_text(const Term& t, int row);
// The rows of a rectangle joined by '\n'.
std::string rect_text(const Term& t, Rect r);
// One colour letter (see colour_letter) per cell of the foreground, rows joined by '\n'.
std::string fg_picture(const Term& t, Rect r);
// The same for the background.
std::string bg_picture(const Term& t, Rect r);
// The legend's letter for each cell's attribute byte, '?' where the legend has none.
std::string attr_picture(const Term& t, Rect r, const std::map<int, char>& legend);
// kbgcrmyw for PC colours 0..7, KBGCRMYW for 8..15, '?' otherwise.
char colour_letter(int pc);
// True if the text shows on one row of the screen.
bool screen_contains(const Term& t, std::string_view text);
// Where the cursor is.
Pos cursor_pos(const Term& t);
// Whether the program shows the cursor.
bool cursor_visible(const Term& t);
// DEC private mode n as last set by the program (off if never set).
bool private_mode(const Term& t, int mode);
// The bytes written since raw.size() was mark.
std::string raw_since(const Term& t, size_t mark);
// Numbered rows, the cursor and the tail of the raw bytes, for failure messages.
std::string screen_dump(const Term& t);

// ---- Keys and mouse, encoded as xterm sends them.

// A named key's bytes; appCursor: the program set DECCKM (plain cursor keys as SS3).
std::string key_bytes(Key k, int mods = 0, bool appCursor = false);
// Ctrl+letter (also @ [ backslash ] ^ _ ? and space).
std::string ctrl(char letter);
// Alt+text: ESC and the text, to go in one write.
std::string alt(std::string_view text);
// One write; a lone ESC is followed by escGapMs without input.
void send(Term& t, std::string_view bytes);
// Typed text (UTF-8).
void send_text(Term& t, std::string_view utf8);
// A named key, following the program's DECCKM mode.
void send_key(Term& t, Key k, int mods = 0);
// Pasted text, bracketed when the program enabled mode 2004.
void send_paste(Term& t, std::string_view utf8);
// SGR mouse report: CSI < code;col+1;row+1 M for a press or motion, m for a release.
std::string mouse_report(int code, int row, int col, bool press);
// Button press, release, and both; mods are MOD_ flags (report bits 4, 8, 16).
void mouse_press(Term& t, int row, int col, int button = MOUSE_LEFT, int mods = 0);
void mouse_release(Term& t, int row, int col, int button = MOUSE_LEFT, int mods = 0);
void mouse_click(Term& t, int row, int col, int button = MOUSE_LEFT, int mods = 0);
// Two clicks in quick succession.
void mouse_double_click(Term& t, int row, int col, int button = MOUSE_LEFT);
// Motion with a button held (code + 32).
void mouse_drag(Term& t, int row, int col, int button = MOUSE_LEFT, int mods = 0);
// Motion with no button (code 35).
void mouse_move(Term& t, int row, int col, int mods = 0);
// Wheel up (64) or down (65).
void mouse_wheel(Term& t, int row, int col, bool up, int mods = 0);

} // namespace e2e
