// PC key packets: scan codes of the cursor block, function keys, keypad and
// main block, with the PC's rules for Ctrl and Alt.
#include "platform/keydecode_pc.h"

#include "platform/codepage.h"

#include <algorithm>
#include <cstring>

// Grey cursor block: scan codes plain, with Ctrl, with Alt.
struct NavScan {
    // An alt value of 0 is never sent: emit_named gives nothing for keypad 5 with Alt.
    uint8_t plain, ctrl, alt;
};
// Rows follow the NamedKey order K_UP..K_CENTER, because emit_named indexes this table by key -
// K_UP.
constexpr NavScan NAV_SCANS[] = {
    {0x48, 0x8D, 0x98}, // Up
    {0x50, 0x91, 0xA0}, // Down
    {0x4D, 0x74, 0x9D}, // Right
    {0x4B, 0x73, 0x9B}, // Left
    {0x47, 0x77, 0x97}, // Home
    {0x4F, 0x75, 0x9F}, // End
    {0x49, 0x84, 0x99}, // PgUp
    {0x51, 0x76, 0xA1}, // PgDn
    {0x52, 0x92, 0xA2}, // Ins
    {0x53, 0x93, 0xA3}, // Del
    {0x4C, 0x8F, 0x00}, // keypad 5
};

// Keypad digit d: its scan code, and the scan code with Ctrl.
constexpr uint8_t KEYPAD_SCAN[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
// Each entry equals the Ctrl scan code of the cursor key on the same keypad key, e.g. digit 8
// gives 0x8D, the same as Up with Ctrl.
constexpr uint8_t KEYPAD_CTRL_SCAN[10] = {0x92, 0x75, 0x91, 0x76, 0x73,
                                          0x8F, 0x74, 0x77, 0x8D, 0x84};
// The digit each keypad cursor key carries, KP_LEFT .. KP_BEGIN.
constexpr int KEYPAD_NAV_DIGIT[11] = {4, 6, 8, 2, 9, 3, 7, 1, 0, -1, 5};

// US layout: a character's key, as a PC scan code.
uint8_t us_scan(uint32_t c) {
    // Scan code = first[r] + position in the row, e.g. 'w' is at index 1 of row 1, giving 0x10 + 1
    // = 0x11.
    static const char* const rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`",
                                       "\\zxcvbnm,./"};
    static const uint8_t first[] = {0x02, 0x10, 0x1E, 0x2B};
    if (c == ' ') return 0x39;
    // Upper-case letters use the key of their lower-case form, since Shift does not change the
    // key.
    if (c >= 'A' && c <= 'Z') c += 32;
    static const char shifted[] = "!@#$%^&*()_+{}:\"~|<>?";
    static const char plain[] = "1234567890-=[];'`\\,./";
    // The c > 0 test matters: strchr with 0 would match the terminator. Shifted punctuation maps
    // to the plain character at the same index, e.g. '@' becomes '2'.
    if (const char* p = c > 0 && c < 0x80 ? std::strchr(shifted, int(c)) : nullptr)
        c = uint8_t(plain[p - shifted]);
    for (int r = 0; r < 4; r++)
        if (const char* p = c > 0 && c < 0x80 ? std::strchr(rows[r], int(c)) : nullptr)
            return uint8_t(first[r] + (p - rows[r]));
    // Non-ASCII characters, control characters and characters with no US key give 0.
    return 0;
}

// US layout: the character of the same key with Shift, and back.
constexpr char PLAIN_KEYS[] = "1234567890-=[];'`\\,./";
// Must pair index by index with PLAIN_KEYS, as us_shifted and us_unshifted read one string by the
// other's index.
constexpr char SHIFTED_KEYS[] = "!@#$%^&*()_+{}:\"~|<>?";

// Characters with no shifted pair, including non-ASCII ones, come back unchanged.
static uint32_t us_shifted(uint32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (const char* p = c > 0 && c < 0x80 ? std::strchr(PLAIN_KEYS, int(c)) : nullptr)
        return uint8_t(SHIFTED_KEYS[p - PLAIN_KEYS]);
    return c;
}

static uint32_t us_unshifted(uint32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (const char* p = c > 0 && c < 0x80 ? std::strchr(SHIFTED_KEYS, int(c)) : nullptr)
        return uint8_t(PLAIN_KEYS[p - SHIFTED_KEYS]);
    return c;
}

// True for upper-case letters and shifted punctuation, e.g. '!' unshifts to '1'.
static bool is_shifted_char(uint32_t c) {
    return c < 0x80 && us_unshifted(c) != c;
}

// Scan code of Alt + a main-block key: the digit row has its own (0x78-0x83).
static uint8_t alt_scan(uint32_t c) {
    c = us_unshifted(c);
    // For example, '5' gives 0x78 + 4 = 0x7C, and '%' gives the same scan code after unshifting.
    if (c >= '1' && c <= '9') return uint8_t(0x78 + (c - '1'));
    if (c == '0') return 0x81;
    if (c == '-') return 0x82;
    if (c == '=') return 0x83;
    // Other keys keep their plain scan code, and 0 when there is no US key.
    return us_scan(c);
}

// Left and right Shift stay separate flags, while the two Ctrl keys and the two Alt keys each
// merge into one flag.
uint16_t held_flags(uint8_t held) {
    return uint16_t((held & HELD_RSHIFT ? SHIFT_RIGHT : 0) | (held & HELD_LSHIFT ? SHIFT_LEFT : 0) |
                    (held & (HELD_LCTRL | HELD_RCTRL) ? SHIFT_CTRL : 0) |
                    (held & (HELD_LALT | HELD_RALT) ? SHIFT_ALT : 0));
}

// Starts from the lock flags, so every packet carries the lock and Insert state.
static uint16_t mod_flags(const InputDecoder& d, int mods) {
    uint16_t f = d.locks;
    if (mods & MOD_SHIFT) {
        // With the keyboard protocol, the Shift side actually held is used; otherwise, or when no
        // Shift is recorded as held, left Shift is assumed.
        uint16_t lr = d.modifierKeys ? held_flags(d.held) & (SHIFT_LEFT | SHIFT_RIGHT) : 0;
        f |= lr ? lr : uint16_t(SHIFT_LEFT);
    }
    if (mods & MOD_CTRL) f |= SHIFT_CTRL;
    if (mods & MOD_ALT) f |= SHIFT_ALT;
    return f;
}

static void note_mods(InputDecoder& d, int mods) {
    // Only left Shift, Ctrl and Alt are kept, so lock flags never enter lastMods; it is left alone
    // while modifier keys are reported.
    if (!d.modifierKeys) d.lastMods = mod_flags(d, mods) & (SHIFT_LEFT | SHIFT_CTRL | SHIFT_ALT);
}

void push_key(std::vector<TermInput>& out, uint8_t ch, uint8_t scan, uint16_t shift, bool report) {
    TermInput in;
    in.kind = INPUT_KEY;
    in.key.ch = ch;
    in.key.scan = scan;
    in.key.shift = shift;
    in.key.shiftReport = report;
    out.push_back(in);
}

void push_plain(InputDecoder& d, std::vector<TermInput>& out, uint8_t ch, uint8_t scan, int mods) {
    note_mods(d, mods);
    push_key(out, ch, scan, mod_flags(d, mods));
}

void push_break(std::vector<TermInput>& out) {
    TermInput in;
    in.kind = INPUT_BREAK;
    out.push_back(in);
}

// A typed or pasted character as a code page byte; scan code only for ASCII
// (a code page byte 0xE0 with a scan code would read as a grey key).
void push_text(InputDecoder& d, std::vector<TermInput>& out, uint32_t cp, int mods) {
    // C0 controls, DEL and C1 controls give no key.
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) return;
    if (d.codepage == CODEPAGE_UTF8 && cp >= 0x80) {
        // UTF-8 sessions: the character's bytes, one key each, in order.
        note_mods(d, mods);
        char bytes[4];
        int n = utf8_encode(cp, bytes);
        for (int i = 0; i < n; i++)
            push_key(out, uint8_t(bytes[i]), 0, mod_flags(d, mods));
        return;
    }
    int b = codepoint_to_codepage(d.codepage, cp);
    // A code point with no byte in the code page is dropped.
    if (b < 0) return;
    push_plain(d, out, uint8_t(b), cp < 0x80 ? us_scan(cp) : 0, mods);
}

// Keys named by sequences -> PC packets.
void emit_named(InputDecoder& d, int key, int mods, int event, std::vector<TermInput>& out) {
    // Only presses and repeats give packets.
    if (event == EVENT_RELEASE || key == K_NONE) return;
    bool ctrl = mods & MOD_CTRL, alt = mods & MOD_ALT, shift = mods & MOD_SHIFT;
    if (key >= K_F1 && key < K_F1 + 12) {
        int n = key - K_F1; // 0-based
        uint8_t scan;
        if (n < 10)
            scan = uint8_t((alt ? 0x68 : ctrl ? 0x5E : shift ? 0x54 : 0x3B) + n);
        else
            scan = uint8_t((alt ? 0x8B : ctrl ? 0x89 : shift ? 0x87 : 0x85) + (n - 10));
        push_plain(d, out, 0, scan, mods);
        return;
    }
    if (key >= K_UP && key <= K_CENTER) {
        const NavScan& s = NAV_SCANS[key - K_UP];
        // The toggle comes before the packet, so the packet's flags, read from d.locks, already
        // carry the new Insert state.
        if (key == K_INS && !ctrl && !alt) d.locks ^= SHIFT_INSERT;
        if (key == K_CENTER) {
            // Keypad 5 gives character 0 rather than 0xE0, and nothing with Alt.
            if (!alt) push_plain(d, out, 0, ctrl ? s.ctrl : s.plain, mods);
            return;
        }
        // With Alt the character is 0; plain and Ctrl cursor keys carry 0xE0 as grey keys.
        if (alt)
            push_plain(d, out, 0, s.alt, mods);
        else
            push_plain(d, out, 0xE0, ctrl ? s.ctrl : s.plain, mods);
        return;
    }
    int digit = -1;
    if (key >= KP_0 && key <= KP_0 + 9) digit = key - KP_0;
    // KP_DEL maps to -1, so it skips this block and is handled by the switch below.
    if (key >= KP_LEFT && key <= KP_BEGIN) digit = KEYPAD_NAV_DIGIT[key - KP_LEFT];
    if (digit >= 0) {
        if (alt && !ctrl) {
            // Alt + keypad digits make up a character, given when Alt goes up.
            if (d.modifierKeys) d.altCompose = (std::max(d.altCompose, 0) * 10 + digit) % 1000;
            return;
        }
        if (ctrl)
            push_plain(d, out, 0, KEYPAD_CTRL_SCAN[digit], mods);
        else if (key <= KP_0 + 9)
            push_plain(d, out, uint8_t('0' + digit), KEYPAD_SCAN[digit], mods);
        else {
            // Only a KP_INS without Ctrl or Alt reaches this line, so Ctrl+Ins does not toggle
            // Insert.
            if (key == KP_INS) d.locks ^= SHIFT_INSERT;
            push_plain(d, out, 0, KEYPAD_SCAN[digit], mods);
        }
        return;
    }
    switch (key) {
    case KP_DEL:
    case KP_DECIMAL:
        // Ctrl gives 0x93 whichever of the two keys it is. Alt alone gives nothing. Otherwise
        // KP_DEL gives character 0 and the decimal key gives '.', both with scan code 0x53.
        if (ctrl)
            push_plain(d, out, 0, 0x93, mods);
        else if (!alt)
            push_plain(d, out, key == KP_DEL ? 0 : '.', 0x53, mods);
        break;
    case KP_DIVIDE:
        push_plain(d, out, ctrl || alt ? 0 : '/', ctrl ? 0x95 : alt ? 0xA4 : 0xE0, mods);
        break;
    case KP_MULTIPLY:
        push_plain(d, out, ctrl || alt ? 0 : '*', ctrl ? 0x96 : 0x37, mods);
        break;
    case KP_SUBTRACT:
        push_plain(d, out, ctrl || alt ? 0 : '-', ctrl ? 0x8E : 0x4A, mods);
        break;
    case KP_ADD:
        push_plain(d, out, ctrl || alt ? 0 : '+', ctrl ? 0x90 : 0x4E, mods);
        break;
    case KP_ENTER:
        // As on the main Enter, Ctrl gives LF (10) and Alt gives character 0.
        push_plain(d, out, alt ? 0 : ctrl ? 10 : 13, alt ? 0xA6 : 0xE0, mods);
        break;
    case KP_EQUAL:
        // These two keys take the scan codes of the main-block '=' and ',' keys whatever the
        // modifiers.
        push_plain(d, out, '=', 0x0D, mods);
        break;
    case KP_SEPARATOR:
        push_plain(d, out, ',', 0x33, mods);
        break;
    }
}

// A key that has a character: code (un-shifted), shifted form, base layout
// key (the key's place on a US keyboard), text the key types.
void emit_char(InputDecoder& d, uint32_t code, uint32_t shifted, uint32_t base, int mods,
               const uint32_t* text, int ntext, std::vector<TermInput>& out) {
    bool ctrl = mods & MOD_CTRL, alt = mods & MOD_ALT, shift = mods & MOD_SHIFT;
    switch (code) {
    case 27:
        push_plain(d, out, alt ? 0 : 27, 0x01, mods);
        return;
    case 13:
        push_plain(d, out, alt ? 0 : ctrl ? 10 : 13, 0x1C, mods);
        return;
    case 9:
        // Any modifier clears the character, e.g. Shift+Tab gives 0 with scan code 0x0F.
        push_plain(d, out, alt || ctrl || shift ? 0 : 9, alt ? 0xA5 : ctrl ? 0x94 : 0x0F, mods);
        return;
    case 8:
    case 127:
        // Both codes are one key: Ctrl gives 127 and plain gives 8.
        push_plain(d, out, alt ? 0 : ctrl ? 127 : 8, 0x0E, mods);
        return;
    case 32:
        push_plain(d, out, ' ', 0x39, mods);
        return;
    }
    // The base layout key is preferred, so Ctrl and Alt combinations on other layouts map to the
    // key's US position.
    uint32_t key = base ? base : code;
    // Ctrl with Alt skips this block and goes to the Alt branch.
    if (ctrl && !alt) {
        uint32_t k = us_unshifted(key);
        if (k >= '0' && k <= '9') {
            // Ctrl + main-row digit stands for Ctrl + keypad digit.
            int dg = int(k - '0');
            push_plain(d, out, 0, KEYPAD_CTRL_SCAN[dg],
                       is_shifted_char(key) ? mods | MOD_SHIFT : mods);
            return;
        }
        if (k >= 'a' && k <= 'z') {
            if (k == 'c') {
                // Ctrl-C is still noted as the shift state before the break is sent.
                note_mods(d, mods);
                push_break(out);
                return;
            }
            // Control code = letter position, e.g. Ctrl+D gives 4 with scan code 0x20.
            push_plain(d, out, uint8_t(k - 'a' + 1), us_scan(k), mods);
            return;
        }
        switch (k) {
        case '[':
            push_plain(d, out, 27, 0x1A, mods);
            return;
        case '\\':
            push_plain(d, out, 28, 0x2B, mods);
            return;
        case ']':
            push_plain(d, out, 29, 0x1B, mods);
            return;
        case '-':
            push_plain(d, out, 31, 0x0C, mods);
            return;
        case '/':
            push_plain(d, out, 31, 0x35, mods);
            return;
        }
        // Ctrl with other keys, e.g. Ctrl+;, gives nothing.
        return; // no PC key for the rest
    }
    if (alt) {
        uint8_t scan = alt_scan(key);
        // Keys with no scan code (0) are dropped.
        if (scan) push_plain(d, out, 0, scan, is_shifted_char(key) ? mods | MOD_SHIFT : mods);
        return;
    }
    // Text sent by the terminal is used as it is, without Caps Lock handling.
    if (ntext > 0) {
        for (int i = 0; i < ntext; i++)
            push_text(d, out, text[i], mods);
        return;
    }
    uint32_t c = code;
    // The terminal's shifted form is preferred, with the US layout as the fallback.
    if (shift) c = shifted ? shifted : us_shifted(code);
    // Caps Lock flips the case of ASCII letters after Shift, so Shift+a with Caps Lock types 'a'.
    if ((d.locks & SHIFT_CAPS_LOCK) && c < 0x80 && ((c | 32) >= 'a' && (c | 32) <= 'z')) c ^= 32;
    push_text(d, out, c, mods);
}

// A byte as a key, alone or after ESC (alt).
void emit_byte(InputDecoder& d, int c, bool alt, std::vector<TermInput>& out) {
    int a = alt ? MOD_ALT : 0;
    switch (c) {
    case 0x00:
        // Scan code 0x03 is the key of '2' in us_scan, the key that carries '@'.
        push_plain(d, out, 0, 0x03, MOD_CTRL | a);
        return; // Ctrl-@ / Ctrl-Space
    case 0x03:
        if (!alt) {
            push_break(out);
            return;
        }
        // After ESC, 0x03 falls through to the Ctrl+letter case: character 0 with the scan code of
        // 'c' (0x2E).
        break;
    case 0x08:
        if (d.backspaceIs8)
            emit_char(d, 127, 0, 0, a, nullptr, 0, out);
        else
            emit_char(d, 127, 0, 0, MOD_CTRL | a, nullptr, 0, out);
        return;
    case 0x7F:
        emit_char(d, 127, 0, 0, d.backspaceIs8 ? MOD_CTRL | a : a, nullptr, 0, out);
        return;
    case 0x09:
        emit_char(d, 9, 0, 0, a, nullptr, 0, out);
        return;
    case 0x0D:
        emit_char(d, 13, 0, 0, a, nullptr, 0, out);
        return;
    case 0x1B:
        emit_char(d, 27, 0, 0, a, nullptr, 0, out);
        return;
    case 0x1C:
        push_plain(d, out, alt ? 0 : 28, 0x2B, MOD_CTRL | a);
        return;
    case 0x1D:
        push_plain(d, out, alt ? 0 : 29, 0x1B, MOD_CTRL | a);
        return;
    case 0x1E:
        // For example, Ctrl-^ (0x1E) gets 0x07, the scan code of the '6' key.
        push_plain(d, out, alt ? 0 : 30, 0x07, MOD_CTRL | a);
        return;
    case 0x1F:
        push_plain(d, out, alt ? 0 : 31, 0x0C, MOD_CTRL | a);
        return;
    }
    // The bytes 0x08, 0x09, 0x0D and 0x1B..0x1F are handled above, so 'a' + c - 1 stays within
    // a..z; e.g. 0x01 gives 'a' with scan code 0x1E.
    if (c < 0x20) { // Ctrl + letter
        uint8_t scan = us_scan(uint32_t('a' + c - 1));
        push_plain(d, out, alt ? 0 : uint8_t(c), scan, MOD_CTRL | a);
        return;
    }
    if (alt) {
        // ESC '!' becomes code '1' with Alt and Shift; emit_char then gives scan code 0x78.
        emit_char(d, us_unshifted(uint32_t(c)), 0, 0,
                  is_shifted_char(c) ? MOD_ALT | MOD_SHIFT : MOD_ALT, nullptr, 0, out);
        return;
    }
    // Bytes from 0x20 up go out as they are, without a code-page conversion; bytes without a US
    // key get scan code 0.
    push_plain(d, out, uint8_t(c), us_scan(uint32_t(c)), 0);
}
