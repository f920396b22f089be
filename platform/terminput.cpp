// Input side of the terminal: reading and decoding into key and mouse
// queues, waiting with poll(), and the signals taken up on the way.
#include "platform/term.h"

#include "platform/termraw.h"
#include "platform/termsignal.h"
#include "platform/termstate.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace {

// Checked per queue: when keys or mice already hold this many, a new packet of that kind is
// dropped, not an old one.
constexpr size_t MAX_QUEUED = 1 << 20; // packets kept; a larger paste is cut

// Moves decoded events into the shared state. Keys and mice draw sequence numbers from one
// counter, which lets term_mouse_first tell which came first.
void dispatch(TermState& s, const std::vector<TermInput>& events) {
    for (const TermInput& e : events) {
        switch (e.kind) {
        case INPUT_KEY:
            if (s.keys.size() < MAX_QUEUED) {
                s.keys.push_back(e.key);
                s.keys.back().seq = s.nextSeq++;
            }
            break;
        case INPUT_MOUSE: {
            MousePacket m = e.mouse;
            m.row = std::clamp(m.row, 0, s.grid.rows - 1);
            m.col = std::clamp(m.col, 0, s.grid.cols - 1);
            m.seq = s.nextSeq++;
            if (s.mice.size() < MAX_QUEUED) s.mice.push_back(m);
            break;
        }
        case INPUT_BREAK:
            s.breakKey = true;
            break;
        case INPUT_KEY_PROTOCOL:
            // Answer to the protocol query: the flags are pushed once, with modifyOtherKeys turned
            // off first in the same write, so only one key mode is active.
            if (!s.keyProtocol && !s.suspended) {
                s.keyProtocol = true;
                std::string seq = TERM_KEYS_PUSH;
                if (s.otherKeys) seq = TERM_OTHER_KEYS_OFF + seq;
                s.otherKeys = false;
                term_write_all(seq);
            }
            break;
        case INPUT_DEVICE_ATTRS:
            s.deviceAttrs = true;
            break;
        }
    }
}

// Runs on every pump. The wake pipe is drained first, so a later poll wakes only for signals that
// arrive after this.
void take_signals(TermState& s) {
    termsig_drain();
    if (termsig_take(TSIG_RESIZE)) {
        term_update_size();
        s.resized = true;
    }
    // The flag is taken before the other tests, so a continue while closed or suspended is used up
    // without effect. Otherwise the modes are set again and the renderer's state is reset so the
    // next frame redraws everything.
    if (termsig_take(TSIG_CONTINUE) && s.open && !s.suspended) {
        // Back from a stop: our modes were given back on the way out.
        termios raw = raw_mode_from(s.cooked);
        tcsetattr(s.inFd, TCSADRAIN, &raw);
        termsig_set_raw(true);
        term_write_all(term_enter_sequence());
        term_update_size();
        s.shown = RenderState{};
        s.decoder.held = 0;
    }
}

// Reads whatever is waiting on the input without blocking.
void read_available(TermState& s) {
    std::vector<TermInput> events;
    for (;;) {
        pollfd p{s.inFd, POLLIN, 0};
        // Zero timeout: this only looks. Hang-up and error count as ready so the read below sees
        // the end of input.
        if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) break;
        uint8_t buf[4096];
        // Stamped before the read: bytes are never taken as later than they came.
        uint32_t now = term_now_ms();
        ssize_t n = read(s.inFd, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) { // end of input: the terminal is gone
            s.gone = true;
            termsig_raise_flag(TSIG_TERMINATE);
            break;
        }
        input_feed(s.decoder, buf, size_t(n), now, events);
        // A short read means nothing more is waiting; a full buffer may have more behind it.
        if (size_t(n) < sizeof buf) break;
    }
    // Resolves what has waited too long, such as a lone Esc, even when nothing was read.
    input_expire(s.decoder, term_now_ms(), events);
    dispatch(s, events);
}

} // namespace

void term_pump_input() {
    TermState& s = term_state();
    take_signals(s);
    if (!s.open || s.suspended || s.gone) return;
    read_available(s);
}

void term_poll_input(int timeoutMs) {
    TermState& s = term_state();
    if (!s.open || s.suspended || s.gone) {
        // Nothing to poll: sleeps instead, so a caller looping on this does not spin.
        if (timeoutMs > 0) usleep(useconds_t(timeoutMs) * 1000);
        take_signals(s);
        return;
    }
    int hint = input_wait_hint(s.decoder, term_now_ms());
    if (hint >= 0) timeoutMs = std::min(timeoutMs, hint);
    pollfd p[2] = {{s.inFd, POLLIN, 0}, {termsig_wake_fd(), POLLIN, 0}};
    // The wake pipe lets a signal end the wait at once; std::max stops a negative timeout from
    // meaning no limit.
    poll(p, p[1].fd >= 0 ? 2 : 1, std::max(timeoutMs, 0));
    term_pump_input();
}

// Events that end a wait; one noted before the wait began and not yet
// taken does not end it again.
static int wake_events(const TermState& s) {
    return (s.resized ? 1 : 0) | (s.breakKey || termsig_pending(TSIG_BREAK) ? 2 : 0) |
           (termsig_pending(TSIG_TERMINATE) ? 4 : 0);
}

void term_wait_input(int timeoutMs) {
    TermState& s = term_state();
    term_flush();
    uint32_t start = term_now_ms();
    // Bits already set now do not end the wait: with before 1 (resize pending), a wake value of 3
    // leaves 2, a new break, and returns.
    int before = wake_events(s);
    for (;;) {
        term_pump_input();
        if (!s.keys.empty() || !s.mice.empty() || (wake_events(s) & ~before)) return;
        // Unsigned subtraction gives the right elapsed time across a wrap of the millisecond
        // clock.
        int left = timeoutMs - int(term_now_ms() - start);
        if (left <= 0) return;
        term_poll_input(left);
    }
}

bool term_read_key(KeyPacket& key) {
    TermState& s = term_state();
    if (s.keys.empty()) term_pump_input();
    if (s.keys.empty()) return false;
    key = s.keys.front();
    s.keys.pop_front();
    return true;
}

bool term_read_mouse(MousePacket& m) {
    TermState& s = term_state();
    if (s.mice.empty()) term_pump_input();
    if (s.mice.empty()) return false;
    m = s.mice.front();
    s.mice.pop_front();
    return true;
}

bool term_mouse_first() {
    TermState& s = term_state();
    if (s.keys.empty() && s.mice.empty()) term_pump_input();
    if (s.mice.empty()) return false;
    return s.keys.empty() || s.mice.front().seq < s.keys.front().seq;
}

uint16_t term_shift_state() {
    return input_shift_state(term_state().decoder);
}

void term_flush_input() {
    TermState& s = term_state();
    term_pump_input();
    s.keys.clear();
    s.mice.clear();
}

bool term_has_key_protocol() {
    return term_state().keyProtocol;
}

bool term_take_break() {
    TermState& s = term_state();
    bool key = s.breakKey;
    s.breakKey = false;
    // The signal flag is taken first, so one call clears both sources.
    return termsig_take(TSIG_BREAK) || key;
}

bool term_take_terminate() {
    return termsig_take(TSIG_TERMINATE);
}
