// Key, paste and reply decoding. Accepted wire formats:
//   bytes 0x00-0x1F, 0x7F        control keys (Ctrl+letter, Tab, Enter, Backspace)
//   printable ASCII, UTF-8       characters, turned into the code page (unmappable dropped)
//   ESC x                        Alt + the key of x (also ESC + control byte, ESC + UTF-8)
//   ESC ESC <sequence>           Alt + the sequence's key (older rxvt)
//   CSI n ; m ~                  VT220 editing and function keys, m = 1 + modifier bits
//   CSI 1 ; m A..H, P..S         cursor keys and F1-F4 with modifiers; CSI Z Shift-Tab
//   SS3 A..H, P..S, SS3 p..y ... cursor keys, F1-F4, the keypad in application mode
//   SS3 m x                      the same with a modifier digit (some terminals)
//   CSI [ A..E                   Linux console F1-F5
//   CSI n $ ^ @, CSI a..d        rxvt's Shift, Ctrl, Ctrl+Shift forms
//   CSI 27 ; m ; c ~             xterm modifyOtherKeys
//   CSI c : s : b ; m : e ; t u  progressive keyboard protocol (key, shifted key,
//                                base layout key; modifiers, event type; text)
//   CSI < b ; x ; y M/m          SGR mouse; CSI M b x y the X10 form
//   CSI 200 ~ ... CSI 201 ~      bracketed paste, delivered as typed characters
//   CSI ? f u, CSI ? ... c       keyboard protocol and device attribute replies
// Unknown sequences are consumed and give nothing.
#include "platform/keydecode.h"

#include "platform/codepage.h"
#include "platform/keydecode_pc.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int ESC = 0x1B;

// Keyboard protocol numbers.
constexpr int KITTY_CAPS_LOCK = 57358;
constexpr int KITTY_SCROLL_LOCK = 57359;
constexpr int KITTY_NUM_LOCK = 57360;
constexpr int KITTY_PAUSE = 57362;
constexpr int KITTY_KP_0 = 57399;
constexpr int KITTY_KP_BEGIN = 57427;
constexpr int KITTY_LEFT_SHIFT = 57441;
constexpr int KITTY_ISO_LEVEL5 = 57454;
constexpr int KITTY_PRIVATE_FIRST = 57344;

// UTF-8 character at s.pos (first byte already known to be >= 0x80).
DecodeResult decode_utf8(InputDecoder& d, ByteSource& s, bool final, int mods,
                         std::vector<TermInput>& out) {
    uint32_t cp = 0;
    int n = utf8_decode(s.data + s.pos, s.size - s.pos, cp);
    if (n == 0) {
        if (!final) return DECODE_NEED_MORE;
        s.pos = s.size; // cut short: drop it
        return DECODE_REJECTED;
    }
    if (n < 0) {
        s.pos++;
        return DECODE_REJECTED;
    }
    s.pos += size_t(n);
    push_text(d, out, cp, mods);
    return DECODE_ACCEPTED;
}

// Parsed control sequence.
struct CsiSeq {
    char marker = 0; // '<', '=', '>', '?', or '[' for the Linux console's F1-F5
    char final = 0;
    int count = 0;   // parameters present (an empty one counts)
    int value[8][8]; // parameter values, with sub-parameters; -1 when empty
    int subs[8];     // sub-parameters present per parameter

    int get(int i, int sub = 0, int dflt = -1) const {
        if (i < 0 || i >= count || i >= 8 || sub < 0 || sub >= subs[i] || sub >= 8 ||
            value[i][sub] < 0)
            return dflt;
        return value[i][sub];
    }
};

// Reads a control sequence after ESC [.
DecodeResult parse_csi(ByteSource& s, CsiSeq& q) {
    size_t start = s.pos;
    for (auto& p : q.value)
        std::fill(std::begin(p), std::end(p), -1);
    std::fill(std::begin(q.subs), std::end(q.subs), 0);
    int c = source_get(s);
    if (c < 0) return DECODE_NEED_MORE;
    if (c == '<' || c == '=' || c == '>' || c == '?') {
        q.marker = char(c);
    } else if (c == '[') {
        c = source_get(s);
        if (c < 0) return DECODE_NEED_MORE;
        q.marker = '[';
        q.final = char(c);
        return DECODE_ACCEPTED;
    } else {
        source_unget(s);
    }
    int param = 0, sub = 0;
    bool any = false;
    for (;;) {
        if (s.pos - start > 64) return DECODE_REJECTED; // runaway: dropped
        c = source_get(s);
        if (c < 0) return DECODE_NEED_MORE;
        if (c >= '0' && c <= '9') {
            any = true;
            if (param < 8 && sub < 8) {
                int& v = q.value[param][sub];
                v = std::min((v < 0 ? 0 : v) * 10 + (c - '0'), 9999999);
                q.subs[param] = std::max(q.subs[param], sub + 1);
            }
        } else if (c == ':') {
            any = true;
            sub++;
            if (param < 8 && sub < 8) q.subs[param] = std::max(q.subs[param], sub + 1);
        } else if (c == ';') {
            any = true;
            if (param < 8) q.subs[param] = std::max(q.subs[param], std::min(sub + 1, 8));
            param++, sub = 0;
            if (param < 8) q.subs[param] = 1;
        } else if (c == '$') {
            q.final = '$'; // rxvt's Shift forms end in '$'
            break;
        } else if (c >= 0x20 && c <= 0x2F) {
            // intermediate bytes: none of our keys use them
        } else if (c >= 0x40 && c <= 0x7E) {
            q.final = char(c);
            break;
        } else {
            source_unget(s); // a control byte cuts the sequence; it is read again
            return DECODE_REJECTED;
        }
    }
    q.count = any ? std::min(param + 1, 8) : 0;
    return DECODE_ACCEPTED;
}

int tilde_key(int n) {
    switch (n) {
    case 1:
    case 7:
        return K_HOME;
    case 2:
        return K_INS;
    case 3:
        return K_DEL;
    case 4:
    case 8:
        return K_END;
    case 5:
        return K_PGUP;
    case 6:
        return K_PGDN;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        return K_F1 + (n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        return K_F1 + 5 + (n - 17);
    case 23:
    case 24:
        return K_F1 + 10 + (n - 23);
    case 57427:
        return KP_BEGIN;
    }
    return K_NONE;
}

int letter_key(char f) {
    switch (f) {
    case 'A':
        return K_UP;
    case 'B':
        return K_DOWN;
    case 'C':
        return K_RIGHT;
    case 'D':
        return K_LEFT;
    case 'H':
        return K_HOME;
    case 'F':
        return K_END;
    case 'E':
        return K_CENTER;
    case 'P':
        return K_F1;
    case 'Q':
        return K_F1 + 1;
    case 'R':
        return K_F1 + 2;
    case 'S':
        return K_F1 + 3;
    }
    return K_NONE;
}

// SS3 finals of the keypad in application mode.
int keypad_app_key(char f) {
    if (f >= 'p' && f <= 'y') return KP_0 + (f - 'p');
    switch (f) {
    case 'k':
        return KP_ADD;
    case 'm':
        return KP_SUBTRACT;
    case 'j':
        return KP_MULTIPLY;
    case 'o':
        return KP_DIVIDE;
    case 'M':
        return KP_ENTER;
    case 'n':
        return KP_DECIMAL;
    case 'X':
        return KP_EQUAL;
    case 'l':
        return KP_SEPARATOR;
    }
    return K_NONE;
}

void shift_report(InputDecoder& d, uint8_t scan, std::vector<TermInput>& out) {
    push_key(out, 0, scan, input_shift_state(d), true);
}

// Keeps the held modifiers in step with a key's modifier bits (a release
// may have gone to another window).
void sync_held(InputDecoder& d, int mods) {
    auto sync = [&](int mod, uint8_t left, uint8_t right) {
        if (!(mods & mod))
            d.held &= uint8_t(~(left | right));
        else if (!(d.held & (left | right)))
            d.held |= left;
    };
    sync(MOD_SHIFT, HELD_LSHIFT, HELD_RSHIFT);
    sync(MOD_CTRL, HELD_LCTRL, HELD_RCTRL);
    sync(MOD_ALT, HELD_LALT, HELD_RALT);
}

void lock_bits(InputDecoder& d, int mods) {
    d.locks = uint16_t((d.locks & ~(SHIFT_CAPS_LOCK | SHIFT_NUM_LOCK)) |
                       (mods & 64 ? SHIFT_CAPS_LOCK : 0) | (mods & 128 ? SHIFT_NUM_LOCK : 0));
}

// CSI code ; mods ; text u from the keyboard protocol (also fixterms / xterm's
// formatOtherKeys).
void kitty_key(InputDecoder& d, const CsiSeq& q, int extraMods, std::vector<TermInput>& out) {
    int code = q.get(0, 0, 0);
    int rawMods = std::max(q.get(1, 0, 1) - 1, 0);
    int mods = (rawMods & (MOD_SHIFT | MOD_ALT | MOD_CTRL)) | extraMods;
    int event = q.get(1, 1, EVENT_PRESS);
    if (code >= KITTY_LEFT_SHIFT && code <= KITTY_ISO_LEVEL5) {
        static const struct {
            int code;
            uint8_t held;
            uint8_t scan;
        } modKeys[] = {
            {KITTY_LEFT_SHIFT, HELD_LSHIFT, 0x2A},    {KITTY_LEFT_SHIFT + 1, HELD_LCTRL, 0x1D},
            {KITTY_LEFT_SHIFT + 2, HELD_LALT, 0x38},  {KITTY_LEFT_SHIFT + 6, HELD_RSHIFT, 0x36},
            {KITTY_LEFT_SHIFT + 7, HELD_RCTRL, 0x1D}, {KITTY_LEFT_SHIFT + 8, HELD_RALT, 0x38},
        };
        for (const auto& m : modKeys) {
            if (m.code != code) continue;
            d.modifierKeys = true;
            lock_bits(d, rawMods);
            if (event == 2) return; // auto-repeat of a held modifier
            bool wasAlt = d.held & (HELD_LALT | HELD_RALT);
            if (event == EVENT_RELEASE)
                d.held &= uint8_t(~m.held);
            else
                d.held |= m.held;
            shift_report(d, m.scan, out);
            bool isAlt = d.held & (HELD_LALT | HELD_RALT);
            if (wasAlt && !isAlt && d.altCompose >= 0) {
                int ch = d.altCompose & 0xFF;
                d.altCompose = -1;
                if (ch) push_key(out, uint8_t(ch), 0, input_shift_state(d));
            }
            return;
        }
        return; // Super, Hyper, Meta, ISO level shifts
    }
    bool protocol = code >= KITTY_PRIVATE_FIRST || d.modifierKeys;
    if (protocol) lock_bits(d, rawMods);
    if (d.modifierKeys && event != EVENT_RELEASE) sync_held(d, mods);
    if (code == KITTY_SCROLL_LOCK || code == KITTY_CAPS_LOCK || code == KITTY_NUM_LOCK) {
        if (event == EVENT_PRESS) {
            if (code == KITTY_SCROLL_LOCK) d.locks ^= SHIFT_SCROLL_LOCK;
            shift_report(d,
                         code == KITTY_SCROLL_LOCK ? 0x46
                         : code == KITTY_CAPS_LOCK ? 0x3A
                                                   : 0x45,
                         out);
        }
        return;
    }
    if (code == KITTY_PAUSE) {
        if (event != EVENT_RELEASE && (mods & MOD_CTRL)) push_break(out);
        return;
    }
    if (code >= KITTY_KP_0 && code <= KITTY_KP_BEGIN) {
        emit_named(d, KP_0 + (code - KITTY_KP_0), mods, event, out);
        return;
    }
    if (code >= KITTY_PRIVATE_FIRST || code < 0) return; // F13.., media keys, menu, print
    if (event == EVENT_RELEASE) return;
    uint32_t text[8];
    int ntext = 0;
    // Only the sub-parameters stored: a sequence may name more than it holds.
    for (int i = 0; i < q.subs[2] && i < 8 && q.count > 2 && ntext < 8; i++)
        if (q.value[2][i] > 0) text[ntext++] = uint32_t(q.value[2][i]);
    if (code == 0) { // text without a known key
        for (int i = 0; i < ntext; i++)
            push_text(d, out, text[i], mods & MOD_SHIFT);
        return;
    }
    emit_char(d, uint32_t(code), uint32_t(std::max(q.get(0, 1, 0), 0)),
              uint32_t(std::max(q.get(0, 2, 0), 0)), mods, text, ntext, out);
}

void handle_csi(InputDecoder& d, const CsiSeq& q, int extraMods, uint32_t nowMs,
                std::vector<TermInput>& out) {
    if (q.marker == '<') {
        if (q.final != 'M' && q.final != 'm') return;
        int b = q.get(0, 0, 0), x = q.get(1, 0, 1), y = q.get(2, 0, 1);
        TermInput in;
        in.kind = INPUT_MOUSE;
        MouseDecodeResult r = mouse_decode_sgr(d.mouse, b, x, y, q.final == 'm', nowMs, in.mouse);
        if (!d.modifierKeys) d.lastMods = mouse_report_shift(b);
        if (r == MOUSE_PACKET) out.push_back(in);
        if (r == MOUSE_WHEEL_UP || r == MOUSE_WHEEL_DOWN)
            push_key(out, 0xE0, r == MOUSE_WHEEL_UP ? 0x48 : 0x50, d.locks);
        return;
    }
    if (q.marker == '?') {
        TermInput in;
        if (q.final == 'u') {
            in.kind = INPUT_KEY_PROTOCOL;
            in.value = q.get(0, 0, 0);
            out.push_back(in);
        } else if (q.final == 'c') {
            in.kind = INPUT_DEVICE_ATTRS;
            out.push_back(in);
        }
        return;
    }
    if (q.marker == '[') {
        if (q.final >= 'A' && q.final <= 'E')
            emit_named(d, K_F1 + (q.final - 'A'), extraMods, 1, out);
        return;
    }
    if (q.marker) return;
    int mods = (std::max(q.get(1, 0, 1) - 1, 0) & (MOD_SHIFT | MOD_ALT | MOD_CTRL)) | extraMods;
    int event = q.get(1, 1, EVENT_PRESS);
    if (q.final != 'u' && q.count > 1 && d.modifierKeys && event != EVENT_RELEASE)
        sync_held(d, mods);
    switch (q.final) {
    case 'u':
        kitty_key(d, q, extraMods, out);
        return;
    case '~': {
        int n = q.get(0, 0, 0);
        if (n == 27 && q.count >= 3) { // modifyOtherKeys
            int code = q.get(2, 0, 0);
            if (code > 0) emit_char(d, uint32_t(code), 0, 0, mods, nullptr, 0, out);
            return;
        }
        if (n == 200) {
            d.inPaste = true;
            d.pasteCR = false;
            return;
        }
        emit_named(d, tilde_key(n), mods, event, out);
        return;
    }
    case 'Z':
        push_plain(d, out, 0, 0x0F, mods | MOD_SHIFT);
        return;
    case 'a':
    case 'b':
    case 'c':
    case 'd': // rxvt Shift + cursor key
        emit_named(d, letter_key(char(q.final - 32)), mods | MOD_SHIFT, event, out);
        return;
    case '$':
    case '^':
    case '@': { // rxvt: Shift, Ctrl, Ctrl+Shift
        int m = q.final == '$' ? MOD_SHIFT : q.final == '^' ? MOD_CTRL : MOD_CTRL | MOD_SHIFT;
        emit_named(d, tilde_key(q.get(0, 0, 0)), m | extraMods, 1, out);
        return;
    }
    default:
        emit_named(d, letter_key(q.final), mods, event, out);
    }
}

// After ESC O: final byte, optionally led by a modifier digit.
DecodeResult decode_ss3(InputDecoder& d, ByteSource& s, bool final, int extraMods,
                        std::vector<TermInput>& out) {
    int mod = 0;
    int c;
    for (;;) {
        c = source_get(s);
        if (c < 0) return final ? DECODE_REJECTED : DECODE_NEED_MORE;
        if (c >= '0' && c <= '9')
            mod = mod * 10 + (c - '0');
        else if (c == ';')
            mod = 0; // ESC O 1 ; m x: the modifier is the last number
        else
            break;
        if (mod > 255) return DECODE_REJECTED;
    }
    int mods = (std::max(mod - 1, 0) & (MOD_SHIFT | MOD_ALT | MOD_CTRL)) | extraMods;
    if (c >= 'a' && c <= 'd') { // rxvt Ctrl + cursor key
        emit_named(d, letter_key(char(c - 32)), mods | MOD_CTRL, 1, out);
        return DECODE_ACCEPTED;
    }
    int key = keypad_app_key(char(c));
    if (key == K_NONE) key = letter_key(char(c));
    if (key == K_NONE && (c < 0x40 || c > 0x7E)) {
        source_unget(s);
        return DECODE_REJECTED;
    }
    emit_named(d, key, mods, 1, out);
    return DECODE_ACCEPTED;
}

// After ESC.
DecodeResult decode_escape(InputDecoder& d, ByteSource& s, bool final, int extraMods,
                           uint32_t nowMs, std::vector<TermInput>& out) {
    size_t start = s.pos;
    int c = source_get(s);
    if (c < 0) {
        if (!final) return DECODE_NEED_MORE;
        emit_char(d, 27, 0, 0, extraMods, nullptr, 0, out);
        return DECODE_ACCEPTED;
    }
    if (c == '[') {
        CsiSeq q;
        DecodeResult r = parse_csi(s, q);
        if (r == DECODE_NEED_MORE) {
            if (!final) return r;
            if (s.pos == start + 1) { // ESC [ alone is Alt+[
                emit_char(d, '[', 0, 0, MOD_ALT | extraMods, nullptr, 0, out);
                return DECODE_ACCEPTED;
            }
            s.pos = s.size;
            return DECODE_REJECTED;
        }
        if (r == DECODE_REJECTED) return r;
        if (q.final == 'M' && !q.marker && q.count == 0) { // X10 mouse: three raw bytes
            if (s.size - s.pos < 3) {
                if (!final) return DECODE_NEED_MORE;
                s.pos = s.size;
                return DECODE_REJECTED;
            }
            int b = s.data[s.pos] - 32, x = s.data[s.pos + 1] - 32, y = s.data[s.pos + 2] - 32;
            s.pos += 3;
            TermInput in;
            in.kind = INPUT_MOUSE;
            if (mouse_decode_x10(d.mouse, b, x, y, nowMs, in.mouse) == MOUSE_PACKET)
                out.push_back(in);
            return DECODE_ACCEPTED;
        }
        handle_csi(d, q, extraMods, nowMs, out);
        return DECODE_ACCEPTED;
    }
    if (c == 'O') {
        if (s.pos == s.size && final) { // ESC O alone is Alt+Shift+O
            emit_char(d, 'o', 0, 0, MOD_ALT | MOD_SHIFT | extraMods, nullptr, 0, out);
            return DECODE_ACCEPTED;
        }
        return decode_ss3(d, s, final, extraMods, out);
    }
    if (c == ESC && !extraMods) {
        int n = source_get(s);
        if (n < 0 && !final) return DECODE_NEED_MORE;
        if (n == '[' || n == 'O') {
            source_unget(s);
            DecodeResult r = decode_escape(d, s, final, MOD_ALT, nowMs, out);
            if (r == DECODE_NEED_MORE) s.pos = start;
            return r;
        }
        s.pos = start; // Esc, then the second ESC starts anew
        emit_char(d, 27, 0, 0, 0, nullptr, 0, out);
        return DECODE_ACCEPTED;
    }
    if (c >= 0x80) {
        source_unget(s);
        return decode_utf8(d, s, final, MOD_ALT | extraMods, out);
    }
    emit_byte(d, c, true, out);
    return DECODE_ACCEPTED;
}

// Inside a bracketed paste: text until ESC [201~.
DecodeResult decode_paste(InputDecoder& d, ByteSource& s, bool final, std::vector<TermInput>& out) {
    static const char endMark[] = "[201~";
    int c = source_get(s);
    if (c < 0) return DECODE_NEED_MORE;
    if (c == ESC) {
        for (int i = 0; endMark[i]; i++) {
            int n = source_get(s);
            if (n < 0) {
                if (!final) return DECODE_NEED_MORE;
                break;
            }
            if (n != endMark[i]) {
                source_unget(s);
                break;
            }
            if (!endMark[i + 1]) {
                d.inPaste = false;
                return DECODE_ACCEPTED;
            }
        }
        return DECODE_REJECTED; // a stray ESC in pasted text is dropped
    }
    bool afterCR = d.pasteCR;
    d.pasteCR = c == '\r';
    if (c == '\r' || (c == '\n' && !afterCR)) {
        push_key(out, 13, 0x1C, d.locks);
        return DECODE_ACCEPTED;
    }
    if (c == '\t') {
        push_key(out, 9, 0x0F, d.locks);
        return DECODE_ACCEPTED;
    }
    if (c < 0x80) {
        if (c >= 0x20 && c != 0x7F) push_key(out, uint8_t(c), us_scan(uint32_t(c)), d.locks);
        return DECODE_ACCEPTED;
    }
    source_unget(s);
    uint32_t cp = 0;
    int n = utf8_decode(s.data + s.pos, s.size - s.pos, cp);
    if (n == 0 && !final) return DECODE_NEED_MORE;
    if (n <= 0) {
        s.pos++;
        return DECODE_REJECTED;
    }
    s.pos += size_t(n);
    if (d.codepage == CODEPAGE_UTF8 && cp >= 0xA0) {
        char bytes[4];
        int len = utf8_encode(cp, bytes);
        for (int i = 0; i < len; i++)
            push_key(out, uint8_t(bytes[i]), 0, d.locks);
        return DECODE_ACCEPTED;
    }
    int b = cp >= 0xA0 ? codepoint_to_codepage(d.codepage, cp) : -1;
    if (b >= 0) push_key(out, uint8_t(b), 0, d.locks);
    return DECODE_ACCEPTED;
}

void decode_pending(InputDecoder& d, bool final, uint32_t nowMs, std::vector<TermInput>& out) {
    ByteSource s;
    s.data = reinterpret_cast<const uint8_t*>(d.pending.data());
    s.size = d.pending.size();
    while (s.pos < s.size) {
        size_t at = s.pos;
        DecodeResult r = input_decode_one(d, s, final, nowMs, out);
        if (r == DECODE_NEED_MORE) {
            s.pos = at;
            break;
        }
        if (s.pos == at) s.pos++; // never stall on a byte
    }
    d.pending.erase(0, s.pos);
}

} // namespace

int source_get(ByteSource& s) {
    return s.pos < s.size ? s.data[s.pos++] : -1;
}

void source_unget(ByteSource& s) {
    if (s.pos > 0) s.pos--;
}

DecodeResult input_decode_one(InputDecoder& d, ByteSource& s, bool final, uint32_t nowMs,
                              std::vector<TermInput>& out) {
    size_t start = s.pos;
    if (d.inPaste) {
        DecodeResult r = decode_paste(d, s, final, out);
        if (r == DECODE_NEED_MORE) s.pos = start;
        return r;
    }
    int c = source_get(s);
    if (c < 0) return DECODE_NEED_MORE;
    DecodeResult r = DECODE_ACCEPTED;
    if (c == ESC) {
        r = decode_escape(d, s, final, 0, nowMs, out);
    } else if (c >= 0x80) {
        source_unget(s);
        r = decode_utf8(d, s, final, 0, out);
    } else {
        emit_byte(d, c, false, out);
    }
    if (r == DECODE_NEED_MORE) s.pos = start;
    return r;
}

void input_feed(InputDecoder& d, const uint8_t* bytes, size_t n, uint32_t nowMs,
                std::vector<TermInput>& out) {
    if (n == 0) return;
    // Bytes that waited longer than the timeout before these came are an item of their own.
    input_expire(d, nowMs, out);
    d.pending.append(reinterpret_cast<const char*>(bytes), n);
    d.lastByteMs = nowMs;
    decode_pending(d, false, nowMs, out);
}

void input_expire(InputDecoder& d, uint32_t nowMs, std::vector<TermInput>& out) {
    if (d.pending.empty() || nowMs - d.lastByteMs < ESC_TIMEOUT_MS) return;
    decode_pending(d, true, nowMs, out);
    d.pending.clear();
}

int input_wait_hint(const InputDecoder& d, uint32_t nowMs) {
    if (d.pending.empty()) return -1;
    uint32_t waited = nowMs - d.lastByteMs;
    return waited >= ESC_TIMEOUT_MS ? 0 : int(ESC_TIMEOUT_MS - waited);
}

uint16_t input_shift_state(const InputDecoder& d) {
    return uint16_t((d.modifierKeys ? held_flags(d.held) : d.lastMods) | d.locks);
}
