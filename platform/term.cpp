// Taking and giving back the terminal, the grid behind the screen services,
// the frame flush, title, clipboard and size requests.
#include "platform/term.h"

#include "platform/codepage.h"
#include "platform/termraw.h"
#include "platform/termsignal.h"
#include "platform/termstate.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// detect_keyboard stops waiting after this many milliseconds when neither the device attribute
// reply nor the keyboard protocol reply has come.
constexpr int DETECT_WAIT_MS = 150; // for the device attribute reply
constexpr int RESIZE_WAIT_MS = 100; // for the SIGWINCH of a granted size request
// term_update_size clamps each dimension to this: a 1200 by 90 window is kept as 1000 rows by 90
// columns.
constexpr int MAX_SIZE = 1000;      // rows and columns beyond this are taken as this
// term_set_clipboard drops text longer than 1 << 20 = 1048576 bytes whole rather than cutting it.
constexpr size_t MAX_CLIPBOARD = 1 << 20;

// Only the first five characters are compared, so any TERM beginning with "linux" counts;
// detect_keyboard then sends no query.
bool linux_console() {
    const char* t = std::getenv("TERM");
    return t && std::strncmp(t, "linux", 5) == 0;
}

// Gives the grid a 25 by 80 size on first use, so the grid services work before term_open;
// term_update_size later sets the real size.
TermGrid& grid() {
    TermState& s = term_state();
    if (s.grid.rows == 0) grid_resize(s.grid, 25, 80);
    return s.grid;
}

// Standard base64 alphabet with '=' padding; each three input bytes give four characters. Example:
// "Ma" leaves two bytes, v = 0x4D6100, giving "TWE=".
std::string base64(const std::string& in) {
    static const char abc[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size so that a string shorter than three bytes cannot wrap an unsigned
    // size - 2.
    for (; i + 2 < in.size(); i += 3) {
        uint32_t v =
            uint32_t(uint8_t(in[i])) << 16 | uint32_t(uint8_t(in[i + 1])) << 8 | uint8_t(in[i + 2]);
        for (int k = 18; k >= 0; k -= 6)
            out += abc[(v >> k) & 63];
    }
    // One or two bytes are left over: two characters are taken from them, and the third only when
    // there were two bytes.
    if (i < in.size()) {
        uint32_t v = uint32_t(uint8_t(in[i])) << 16;
        if (i + 1 < in.size()) v |= uint32_t(uint8_t(in[i + 1])) << 8;
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += i + 1 < in.size() ? abc[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Sets raw mode on the input terminal.
void enter_raw(TermState& s) {
    termios raw = raw_mode_from(s.cooked);
    // TCSADRAIN lets output already queued reach the terminal before the mode switches; the signal
    // layer is told only after the switch, and leave_raw tells it first.
    tcsetattr(s.inFd, TCSADRAIN, &raw);
    termsig_set_raw(true);
}

void leave_raw(TermState& s) {
    termsig_set_raw(false);
    // s.cooked holds the attributes saved by term_open_fds, so the terminal goes back as it was
    // found.
    tcsetattr(s.inFd, TCSADRAIN, &s.cooked);
}

// Asks for the keyboard protocol and waits briefly for the answer.
void detect_keyboard(TermState& s) {
    if (linux_console()) return;
    term_write_all(TERM_KEYS_QUERY);
    uint32_t start = term_now_ms();
    // The loop ends as soon as either reply flag is set, or once DETECT_WAIT_MS have passed since
    // the query.
    while (!s.deviceAttrs && !s.keyProtocol) {
        int left = DETECT_WAIT_MS - int(term_now_ms() - start);
        if (left <= 0) break;
        term_poll_input(left);
    }
    // Without the protocol, modifyOtherKeys is asked for instead; otherKeys is recorded so
    // term_enter_sequence sends it again on resume.
    if (!s.keyProtocol) {
        s.otherKeys = true;
        term_write_all(TERM_OTHER_KEYS_ON);
    }
}

} // namespace

TermState& term_state() {
    // One TermState for the whole process, built on the first call.
    static TermState s;
    return s;
}

uint32_t term_now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Cut to 32 bits, so the value wraps after about 49.7 days; callers take int(now - start) in
    // unsigned arithmetic, which still gives the right elapsed time across a wrap.
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

void term_write_all(const std::string& bytes) {
    TermState& s = term_state();
    // outFd is -1 after term_close, so writes after closing are dropped.
    if (s.outFd < 0) return;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(s.outFd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
            s.bytesSent += uint64_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{s.outFd, POLLOUT, 0};
            poll(&p, 1, 100);
        } else {
            // A zero-byte write or any other error drops the rest of the bytes and asks the
            // program to end.
            s.gone = true; // the terminal went away
            termsig_raise_flag(TSIG_TERMINATE);
            return;
        }
    }
}

bool term_update_size() {
    TermState& s = term_state();
    winsize ws{};
    // A failed query or a zero size leaves the grid as it was and reports no change.
    if (s.outFd < 0 || ioctl(s.outFd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0)
        return false;
    int rows = std::min(int(ws.ws_row), MAX_SIZE), cols = std::min(int(ws.ws_col), MAX_SIZE);
    bool changed = rows != s.grid.rows || cols != s.grid.cols;
    // Even at the same size the terminal may have reflowed: redraw it all.
    if (changed)
        grid_resize(s.grid, rows, cols);
    else
        grid_invalidate(s.grid);
    return changed;
}

// Rebuilt from the flags found at open, so resuming turns the same keyboard modes back on.
std::string term_enter_sequence() {
    TermState& s = term_state();
    std::string seq = TERM_ENTER_MODES;
    if (s.keyProtocol) seq += TERM_KEYS_PUSH;
    if (s.otherKeys) seq += TERM_OTHER_KEYS_ON;
    return seq;
}

bool term_open_fds(int inFd, int outFd) {
    TermState& s = term_state();
    // A second call while open succeeds without touching anything.
    if (s.open) return true;
    if (!isatty(inFd) || !isatty(outFd)) return false;
    // The cooked attributes are saved before anything changes; signal handling is installed with
    // them before raw mode is entered.
    if (tcgetattr(inFd, &s.cooked) != 0) return false;
    s.inFd = inFd;
    s.outFd = outFd;
    s.suspended = false;
    s.gone = false;
    s.keyProtocol = s.otherKeys = s.deviceAttrs = false;
    s.decoder = InputDecoder{};
    s.decoder.codepage = s.codepage;
    // Backspace is taken as 0x08 when the terminal's erase character is ^H.
    s.decoder.backspaceIs8 = s.cooked.c_cc[VERASE] == 0x08;
    s.keys.clear();
    s.mice.clear();
    termsig_install(inFd, outFd, s.cooked);
    enter_raw(s);
    // atexit is registered once per process even across reopens; term_close returns at once when
    // the terminal is not open.
    static bool atexitDone = false;
    if (!atexitDone) {
        std::atexit(term_close);
        atexitDone = true;
    }
    // Makes sure a grid exists; when the size query fails the 25 by 80 default stays.
    grid();
    term_update_size();
    grid_invalidate(s.grid);
    // The renderer's record of the screen is reset, so it assumes nothing about what the terminal
    // now shows.
    s.shown = RenderState{};
    s.open = true;
    // The title is pushed before the modes are set; term_close leaves the modes first and pops the
    // title last.
    term_write_all(TERM_TITLE_PUSH TERM_ENTER_MODES);
    detect_keyboard(s);
    // Queued in pendingOut, so the title reaches the terminal at the next flush.
    if (!s.title.empty()) term_set_title(s.title);
    return true;
}

bool term_open() {
    return term_open_fds(STDIN_FILENO, STDOUT_FILENO);
}

void term_close() {
    TermState& s = term_state();
    if (!s.open) return;
    // When suspended, term_suspend has already left the modes and cooked mode, so only the title
    // is popped; output still pending is dropped.
    if (!s.suspended) {
        term_write_all(TERM_LEAVE_MODES TERM_TITLE_POP);
        leave_raw(s);
    } else {
        term_write_all(TERM_TITLE_POP);
    }
    termsig_remove();
    s.open = false;
    s.suspended = false;
    s.keyProtocol = s.otherKeys = false;
    s.pendingOut.clear();
    s.inFd = s.outFd = -1;
}

void term_suspend() {
    TermState& s = term_state();
    if (!s.open || s.suspended) return;
    // Queued output such as a title or clipboard request goes out before the modes are left, so it
    // is not lost.
    term_write_all(s.pendingOut + TERM_LEAVE_MODES);
    s.pendingOut.clear();
    leave_raw(s);
    s.suspended = true;
}

void term_resume() {
    TermState& s = term_state();
    if (!s.open || !s.suspended) return;
    s.suspended = false;
    enter_raw(s);
    term_write_all(term_enter_sequence());
    // The modifier keys may have changed while away; Ctrl-C went to the program run.
    s.decoder.held = 0;
    s.decoder.lastMods = 0;
    // A break that came while away is taken and thrown away.
    termsig_take(TSIG_BREAK);
    s.breakKey = false;
    // resized is set only when the size really changed, so term_take_resize reports it once.
    if (term_update_size()) s.resized = true;
    grid_invalidate(s.grid);
    if (!s.title.empty()) term_set_title(s.title); // a program run may have set its own
    s.shown = RenderState{};
}

bool term_is_open() {
    return term_state().open;
}

void term_set_title(const std::string& title) {
    TermState& s = term_state();
    s.title = title;
    // While closed the title is only stored; term_open_fds and term_resume send it later.
    if (s.open) s.pendingOut += "\x1b]2;" + codepage_text_to_utf8(s.codepage, title) + "\x07";
}

void term_set_codepage(int codepage) {
    TermState& s = term_state();
    // Unknown code pages and the one already in use change nothing.
    if ((!codepage_known(codepage) && codepage != CODEPAGE_UTF8) || codepage == s.codepage) return;
    s.codepage = codepage;
    set_utf8_mode(codepage == CODEPAGE_UTF8);
    s.decoder.codepage = codepage;
    grid_invalidate(grid()); // every glyph may have changed
}

bool term_locale_is_utf8() {
    // Only asked, not kept: the program's own byte handling stays in the C locale.
    const char* was = setlocale(LC_CTYPE, nullptr);
    // Copied because the string setlocale returns may be overwritten by the next setlocale call.
    std::string saved = was ? was : "C";
    bool utf8 = false;
    if (setlocale(LC_CTYPE, "")) {
        const char* set = nl_langinfo(CODESET);
        utf8 = set && (strcasecmp(set, "UTF-8") == 0 || strcasecmp(set, "utf8") == 0);
    }
    setlocale(LC_CTYPE, saved.c_str());
    return utf8;
}

int term_codepage() {
    return term_state().codepage;
}

void term_size(int& rows, int& cols) {
    TermGrid& g = grid();
    rows = g.rows;
    cols = g.cols;
}

bool term_request_size(int rows, int cols) {
    TermState& s = term_state();
    TermGrid& g = grid();
    // The size already held counts as granted, even when the terminal is closed.
    if (g.rows == rows && g.cols == cols) return true;
    if (!s.open || s.suspended || rows < 1 || cols < 1) return false;
    // The frame is flushed first so it is out before the size request.
    term_flush();
    term_write_all("\x1b[8;" + std::to_string(rows) + ";" + std::to_string(cols) + "t");
    // Granted only when a resize to that size comes back soon.
    uint32_t start = term_now_ms();
    for (;;) {
        if (termsig_pending(TSIG_RESIZE)) {
            term_pump_input(); // takes the resize up
            // A resize to some other size keeps the loop waiting until time runs out.
            if (g.rows == rows && g.cols == cols) break;
        }
        int left = RESIZE_WAIT_MS - int(term_now_ms() - start);
        if (left <= 0) break;
        term_poll_input(left);
    }
    bool granted = g.rows == rows && g.cols == cols;
    if (granted) s.resized = false; // the caller lays out for the size it asked
    return granted;
}

bool term_take_resize() {
    TermState& s = term_state();
    // Input is pumped first so that a pending SIGWINCH is taken up before the flag is read and
    // cleared.
    if (s.open) term_pump_input();
    bool r = s.resized;
    s.resized = false;
    return r;
}

void term_write_cells(int row, int col, const Cell* cells, int n) {
    grid_write(grid(), row, col, cells, n);
}

void term_read_cells(int row, int col, Cell* out, int n) {
    grid_read(grid(), row, col, out, n);
}

void term_fill(int row, int col, Cell cell, int n) {
    grid_fill(grid(), row, col, cell, n);
}

void term_fill_attr(int row, int col, uint8_t attr, int n) {
    grid_fill_attr(grid(), row, col, attr, n);
}

void term_scroll(int top, int left, int bottom, int right, int n, Cell fill) {
    grid_scroll(grid(), top, left, bottom, right, n, fill);
}

void term_set_cursor(int row, int col) {
    TermGrid& g = grid();
    g.cursorRow = row;
    g.cursorCol = col;
}

void term_get_cursor(int& row, int& col) {
    TermGrid& g = grid();
    row = g.cursorRow;
    col = g.cursorCol;
}

void term_set_cursor_size(int percent) {
    // Out-of-range values are clamped: 150 becomes 100, -5 becomes 0.
    grid().cursorSize = std::clamp(percent, 0, 100);
}

int term_cursor_size() {
    return grid().cursorSize;
}

void term_redraw_all() {
    grid_invalidate(grid());
}

void term_flush() {
    TermState& s = term_state();
    if (!s.open || s.suspended) return;
    std::string frame;
    // The swap puts queued sequences such as title and clipboard ahead of the cell changes and
    // leaves pendingOut empty, so one write sends them all.
    frame.swap(s.pendingOut);
    render_frame(s.grid, s.shown, s.codepage, frame);
    if (!frame.empty()) term_write_all(frame);
}

uint64_t term_bytes_sent() {
    return term_state().bytesSent;
}

void term_set_clipboard(const std::string& utf8) {
    TermState& s = term_state();
    if (!s.open || utf8.size() > MAX_CLIPBOARD) return;
    // OSC 52 on selection c, with the text base64-encoded; it is queued and sent at the next
    // flush.
    s.pendingOut += "\x1b]52;c;" + base64(utf8) + "\x07";
}
