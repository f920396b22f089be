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

// How to start the program. The environment is the test's own with TERM,
// HOME and the XDG directories replaced, LANG=C.UTF-8, and TMUX, DISPLAY,
// WAYLAND_DISPLAY, COLUMNS, LINES and LC_ALL removed; then `unsetEnv` is
// removed and `env` is set, in that order.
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
    int escGapMs = 120;       // quiet kept after a lone Esc; above the program's Esc timeout
    long long lastEscMs = -1; // when a lone Esc was written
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
enum class Key {
    Enter,
    Tab,
    Backspace,
    Esc,
    Up,
    Down,
    Right,
    Left,
    Home,
    End,
    PgUp,
    PgDn,
    Ins,
    Del,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};
enum : int { MOD_SHIFT = 1, MOD_ALT = 2, MOD_CTRL = 4 };

// Mouse buttons as SGR reports number them.
enum : int { MOUSE_LEFT = 0, MOUSE_MIDDLE = 1, MOUSE_RIGHT = 2 };

// Starting, reading, stopping.
bool start(Term& t, const StartOptions& opt); // forkpty and exec; a failure is a test failure
bool start(Term& t, const std::vector<std::string>& argv, TempHome* home = nullptr, int rows = 25,
           int cols = 80);  // the same with only these options
bool pump(Term& t, int ms); // waits up to ms for output, feeds all there is; true if any came
bool wait_quiet(Term& t, int quietMs,
                int deadlineMs = 5000); // pumps until quietMs pass without output
bool wait_for(
    Term& t, const std::function<bool()>& ready, int deadlineMs = 5000,
    std::string_view what = "condition"); // polls; fails the test with a screen dump on timeout
bool wait_text(Term& t, std::string_view text,
               int deadlineMs = 5000); // until text shows on one screen row
int wait_exit(Term& t, int deadlineMs =
                           5000); // exit code (128 + signal if killed); -1 and failure on timeout
void stop(Term& t);               // kills the program's process group and reaps it
void resize(Term& t, int rows,
            int cols); // new size for the emulator and the pty (the program gets SIGWINCH)

// Reading the screen.
CellView cell(const Term& t, int row, int col);         // one cell as seen
std::string cell_text(const Term& t, int row, int col); // its UTF-8 text; a blank cell is " "
int cell_fg(const Term& t, int row, int col);           // PC colour index of the foreground
int cell_bg(const Term& t, int row, int col);           // PC colour index of the background
int cell_attr(const Term& t, int row,
              int col); // PC attribute byte bg * 16 + fg; -1 if either is not a PC colour
std::string row_text(const Term& t, int row);  // a whole row, every column, as UTF-8
std::string rect_text(const Term& t, Rect r);  // rows of a rectangle joined by '\n'
std::string fg_picture(const Term& t, Rect r); // one colour letter per cell (see colour_letter)
std::string bg_picture(const Term& t, Rect r);
std::string
attr_picture(const Term& t, Rect r,
             const std::map<int, char>& legend); // legend letter per attribute byte, '?' if absent
char colour_letter(int pc); // kbgcrmyw for 0..7, KBGCRMYW for 8..15, '?' otherwise
bool screen_contains(const Term& t, std::string_view text); // text on one row of the screen
Pos cursor_pos(const Term& t);
bool cursor_visible(const Term& t);
bool private_mode(const Term& t,
                  int mode); // DEC private mode n as last set by the program (off if never)
std::string raw_since(const Term& t, size_t mark); // bytes written since raw.size() was mark
std::string
screen_dump(const Term& t); // numbered rows, cursor and the tail of the raw bytes, for failures

// Keys and mouse, encoded as xterm sends them.
std::string key_bytes(Key k, int mods = 0,
                      bool appCursor = false);   // appCursor: DECCKM set by the program
std::string ctrl(char letter);                   // Ctrl+letter (also @ [ \ ] ^ _ and space)
std::string alt(std::string_view text);          // Alt+text: ESC and the text in one write
void send(Term& t, std::string_view bytes);      // one write; a lone ESC gets the Esc treatment
void send_text(Term& t, std::string_view utf8);  // typed text
void send_key(Term& t, Key k, int mods = 0);     // a named key, following the program's DECCKM mode
void send_paste(Term& t, std::string_view utf8); // bracketed when the program enabled mode 2004
void mouse_press(Term& t, int row, int col, int button = MOUSE_LEFT, int mods = 0);
void mouse_release(Term& t, int row, int col, int button = MOUSE_LEFT, int mods = 0);
void mouse_click(Term& t, int row, int col, int button = MOUSE_LEFT,
                 int mods = 0); // press and release
void mouse_double_click(Term& t, int row, int col,
                        int button = MOUSE_LEFT); // two clicks in quick succession
void mouse_drag(Term& t, int row, int col, int button = MOUSE_LEFT,
                int mods = 0);                            // motion with a button held
void mouse_move(Term& t, int row, int col, int mods = 0); // motion with no button
void mouse_wheel(Term& t, int row, int col, bool up, int mods = 0);
std::string mouse_report(int code, int row, int col,
                         bool press); // CSI < code;col+1;row+1 M (press) or m

} // namespace e2e
