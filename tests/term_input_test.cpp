// Key and mouse decoding: tables of {timed bytes, expected packets}.
#include "platform/keydecode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// These are plain literals, so CSI "A" concatenates into ESC [ A.
#define ESC "\x1b"
#define CSI "\x1b["

// A chunk of bytes arriving at a time; no bytes means "time passes" (expire).
struct TimedBytes {
    std::string bytes;
    // The time in milliseconds passed to input_feed or input_expire; the ESC timeout is measured
    // against it.
    uint32_t timeMs;
};

// Renders a key packet as hex character, scan code and shift bits, so decoded and expected packets
// compare as text and a mismatch prints readably.
std::string K(int ch, int scan, int shift = 0) {
    char b[32];
    std::snprintf(b, sizeof b, "K(%02X,%02X,%04X)", ch, scan, shift);
    return b;
}

// A shift report: a change of modifiers that carries no character.
std::string R(int scan, int shift) {
    char b[32];
    std::snprintf(b, sizeof b, "R(%02X,%04X)", scan, shift);
    return b;
}

// Renders a mouse packet as buttons in hex, then row, column and time.
std::string M(int buttons, int row, int col, unsigned timeMs) {
    char b[48];
    std::snprintf(b, sizeof b, "M(%02X,%d,%d,%u)", buttons, row, col, timeMs);
    return b;
}

const std::string BREAK = "BREAK";

std::string input_text(const TermInput& in) {
    switch (in.kind) {
    case INPUT_KEY:
        // Keys with shiftReport set print as R and other keys as K; a kind not listed here falls
        // through to "?".
        return in.key.shiftReport ? R(in.key.scan, in.key.shift)
                                  : K(in.key.ch, in.key.scan, in.key.shift);
    case INPUT_MOUSE:
        return M(in.mouse.buttons, in.mouse.row, in.mouse.col, in.mouse.timeMs);
    case INPUT_BREAK:
        return BREAK;
    case INPUT_KEY_PROTOCOL:
        return "PROTO(" + std::to_string(in.value) + ")";
    case INPUT_DEVICE_ATTRS:
        return "DA";
    }
    return "?";
}

// Joins the parts with single spaces. An empty list gives "", so an empty expected list means
// nothing may be decoded.
std::string join(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& p : parts)
        text += (text.empty() ? "" : " ") + p;
    return text;
}

// Feeds the chunks in order and returns everything decoded.
std::string decode_all(InputDecoder& d, const std::vector<TimedBytes>& steps) {
    std::vector<TermInput> out;
    for (const TimedBytes& s : steps) {
        // Packets from every step collect in one vector, so their order across reads is kept. An
        // empty chunk only lets time pass through input_expire.
        if (s.bytes.empty())
            input_expire(d, s.timeMs, out);
        else
            input_feed(d, reinterpret_cast<const uint8_t*>(s.bytes.data()), s.bytes.size(),
                       s.timeMs, out);
    }
    std::vector<std::string> parts;
    for (const TermInput& in : out)
        parts.push_back(input_text(in));
    return join(parts);
}

struct Case {
    const char* name;
    std::vector<TimedBytes> steps;
    std::vector<std::string> expected;
    int codepage = 437;
    bool backspaceIs8 = false;
};

void run_table(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // Each case gets a fresh decoder, so a pending ESC or a toggled Insert cannot carry into
        // the next case.
        InputDecoder d;
        d.codepage = c.codepage;
        d.backspaceIs8 = c.backspaceIs8;
        EXPECT_EQ(decode_all(d, c.steps), join(c.expected)) << c.name;
    }
}

constexpr int SH = SHIFT_LEFT, CT = SHIFT_CTRL, AL = SHIFT_ALT;

// Grey cursor and editing keys carry character 0xE0; function keys and Alt cursor keys carry 0. In
// the CSI modifier parameter, 2 adds Shift, 3 Alt and 5 Ctrl. Insert toggles SHIFT_INSERT on each
// press. An unknown sequence is dropped whole, and a control byte inside a sequence ends it and is
// then decoded itself.
TEST(TermKeyDecode, CursorEditingAndFunctionKeys) {
    run_table({
        {"up", {{CSI "A", 0}}, {K(0xE0, 0x48)}},
        {"down ss3", {{ESC "OB", 0}}, {K(0xE0, 0x50)}},
        {"ctrl up", {{CSI "1;5A", 0}}, {K(0xE0, 0x8D, CT)}},
        {"ctrl down", {{CSI "1;5B", 0}}, {K(0xE0, 0x91, CT)}},
        {"alt up", {{CSI "1;3A", 0}}, {K(0, 0x98, AL)}},
        {"alt down", {{CSI "1;3B", 0}}, {K(0, 0xA0, AL)}},
        {"alt left/right", {{CSI "1;3D" CSI "1;3C", 0}}, {K(0, 0x9B, AL), K(0, 0x9D, AL)}},
        {"shift right", {{CSI "1;2C", 0}}, {K(0xE0, 0x4D, SH)}},
        {"ctrl left/right", {{CSI "1;5D" CSI "1;5C", 0}}, {K(0xE0, 0x73, CT), K(0xE0, 0x74, CT)}},
        {"home end",
         {{CSI "H" CSI "F" CSI "1~" CSI "4~", 0}},
         {K(0xE0, 0x47), K(0xE0, 0x4F), K(0xE0, 0x47), K(0xE0, 0x4F)}},
        {"ctrl home end", {{CSI "1;5H" CSI "1;5F", 0}}, {K(0xE0, 0x77, CT), K(0xE0, 0x75, CT)}},
        {"pgup pgdn", {{CSI "5~" CSI "6~", 0}}, {K(0xE0, 0x49), K(0xE0, 0x51)}},
        {"ctrl pgup pgdn", {{CSI "5;5~" CSI "6;5~", 0}}, {K(0xE0, 0x84, CT), K(0xE0, 0x76, CT)}},
        {"del, ctrl ins/del",
         {{CSI "3~" CSI "2;5~" CSI "3;5~", 0}},
         {K(0xE0, 0x53), K(0xE0, 0x92, CT), K(0xE0, 0x93, CT)}},
        {"ins toggles the insert flag",
         {{CSI "2~" CSI "2~", 0}},
         {K(0xE0, 0x52, SHIFT_INSERT), K(0xE0, 0x52)}},
        {"F1-F4 ss3",
         {{ESC "OP" ESC "OQ" ESC "OR" ESC "OS", 0}},
         {K(0, 0x3B), K(0, 0x3C), K(0, 0x3D), K(0, 0x3E)}},
        {"F5 F10 F11 F12",
         {{CSI "15~" CSI "21~" CSI "23~" CSI "24~", 0}},
         {K(0, 0x3F), K(0, 0x44), K(0, 0x85), K(0, 0x86)}},
        {"shift F1, F10", {{CSI "1;2P" CSI "21;2~", 0}}, {K(0, 0x54, SH), K(0, 0x5D, SH)}},
        {"ctrl F1, F5", {{CSI "1;5P" CSI "15;5~", 0}}, {K(0, 0x5E, CT), K(0, 0x62, CT)}},
        {"alt F1, F10", {{CSI "1;3P" CSI "21;3~", 0}}, {K(0, 0x68, AL), K(0, 0x71, AL)}},
        {"ss3 with modifier digit", {{ESC "O5P" ESC "O1;2Q", 0}}, {K(0, 0x5E, CT), K(0, 0x55, SH)}},
        {"linux console F1 F5", {{CSI "[A" CSI "[E", 0}}, {K(0, 0x3B), K(0, 0x3F)}},
        {"shift tab", {{CSI "Z", 0}}, {K(0, 0x0F, SH)}},
        {"rxvt shift/ctrl forms",
         {{CSI "a" ESC "Od" CSI "5^", 0}},
         {K(0xE0, 0x48, SH), K(0xE0, 0x73, CT), K(0xE0, 0x84, CT)}},
        {"unknown sequence is dropped",
         {{CSI "99X"
               "a",
           0}},
         {K('a', 0x1E)}},
        {"control byte cuts a sequence", {{CSI "1;\x01", 0}}, {K(1, 0x1E, CT)}},
    });
}

// Byte 0x03 becomes BREAK rather than a key. 0x7F is Backspace and 0x08 is Ctrl-Backspace, swapped
// when backspaceIs8 is set. UTF-8 text becomes code page bytes with scan 0; a character with no
// byte, such as the euro sign, is dropped, and a character split over two reads is joined.
TEST(TermKeyDecode, ControlCharactersAndText) {
    run_table({
        {"ctrl-a, ctrl-z", {{"\x01\x1a", 0}}, {K(1, 0x1E, CT), K(26, 0x2C, CT)}},
        {"ctrl-\\ ctrl-] ctrl-^ ctrl-_",
         {{"\x1c\x1d\x1e\x1f", 0}},
         {K(28, 0x2B, CT), K(29, 0x1B, CT), K(30, 0x07, CT), K(31, 0x0C, CT)}},
        {"tab enter ctrl-j", {{"\t\r\n", 0}}, {K(9, 0x0F), K(13, 0x1C), K(10, 0x24, CT)}},
        {"backspace 0x7f", {{"\x7f", 0}}, {K(8, 0x0E)}},
        {"0x08 is ctrl-backspace", {{"\x08", 0}}, {K(0x7F, 0x0E, CT)}},
        {"backspace sends 0x08", {{"\x08\x7f", 0}}, {K(8, 0x0E), K(0x7F, 0x0E, CT)}, 437, true},
        {"ctrl-space / ctrl-@", {{"\0"s, 0}}, {K(0, 0x03, CT)}},
        {"ctrl-c byte is the break", {{"\x03", 0}}, {BREAK}},
        {"ascii",
         {{"aZ1 ~", 0}},
         {K('a', 0x1E), K('Z', 0x2C), K('1', 0x02), K(' ', 0x39), K('~', 0x29)}},
        {"utf-8 to code page 437",
         {{"\xc3\xa9\xe2\x94\x82\xe2\x96\xba", 0}},
         {K(0x82, 0), K(0xB3, 0), K(0x10, 0)}},
        {"unmappable dropped",
         {{"\xe2\x82\xac"
           "b",
           0}},
         {K('b', 0x30)}},
        {"utf-8 code page 850", {{"\xc3\x93\xc2\xa7", 0}}, {K(0xE0, 0), K(0xF5, 0)}, 850},
        {"utf-8 split over reads", {{"\xc3", 0}, {"\xa9", 5}}, {K(0x82, 0)}},
        {"invalid utf-8 skipped",
         {{"\xff"
           "a",
           0}},
         {K('a', 0x1E)}},
    });
}

// ESC followed by a byte, in the same read or a later one within the timeout, gives the Alt form
// of that key. In these rows, an ESC fed at 0 becomes a lone Esc at time 30 but not at 29, whether
// through input_expire or a later read. ESC [ and ESC O left alone become Alt keys, and an
// unfinished sequence is dropped.
TEST(TermKeyDecode, AltAndLoneEsc) {
    run_table({
        {"alt letters",
         {{ESC "q" ESC "x" ESC "m", 0}},
         {K(0, 0x10, AL), K(0, 0x2D, AL), K(0, 0x32, AL)}},
        {"alt shift letter", {{ESC "X", 0}}, {K(0, 0x2D, AL | SH)}},
        {"alt digit row",
         {{ESC "1" ESC "9" ESC "0" ESC "-" ESC "=", 0}},
         {K(0, 0x78, AL), K(0, 0x80, AL), K(0, 0x81, AL), K(0, 0x82, AL), K(0, 0x83, AL)}},
        {"alt shift 9 is shifted alt-9", {{ESC "(", 0}}, {K(0, 0x80, AL | SH)}},
        {"alt enter, alt backspace", {{ESC "\r" ESC "\x7f", 0}}, {K(0, 0x1C, AL), K(0, 0x0E, AL)}},
        {"alt + sequence (esc esc)", {{ESC ESC "[A", 0}}, {K(0, 0x98, AL)}},
        {"lone esc after the timeout", {{ESC, 0}, {"", 29}}, {}},
        {"lone esc at the timeout", {{ESC, 0}, {"", 29}, {"", 30}}, {K(27, 0x01)}},
        {"sequence split within the timeout", {{ESC, 0}, {"[A", 10}}, {K(0xE0, 0x48)}},
        {"esc then key after the timeout",
         {{ESC, 0}, {"", 40}, {"a", 41}},
         {K(27, 0x01), K('a', 0x1E)}},
        {"esc then key read late, with no expiry between",
         {{ESC, 0}, {"a", 30}},
         {K(27, 0x01), K('a', 0x1E)}},
        {"esc then key within the timeout is alt", {{ESC, 0}, {"a", 29}}, {K(0, 0x1E, AL)}},
        {"esc [ alone is alt-[", {{CSI, 0}, {"", 40}}, {K(0, 0x1A, AL)}},
        {"esc O alone is alt-O", {{ESC "O", 0}, {"", 40}}, {K(0, 0x18, AL | SH)}},
        {"two escs", {{ESC ESC, 0}, {"", 40}}, {K(27, 0x01), K(27, 0x01)}},
        {"cut sequence dropped", {{CSI "1;5", 0}, {"", 40}, {"b", 50}}, {K('b', 0x30)}},
    });
}

// Between the 200~ and 201~ marks everything is text. CR, LF and CRLF each give one Enter, even
// when CRLF is split over reads. Control bytes and ESC are dropped, and an end mark split over
// reads still closes the paste.
TEST(TermKeyDecode, BracketedPaste) {
    run_table({
        {"text with line ends",
         {{CSI "200~ab\r\nc\nd\re" CSI "201~", 0}},
         {K('a', 0x1E), K('b', 0x30), K(13, 0x1C), K('c', 0x2E), K(13, 0x1C), K('d', 0x20),
          K(13, 0x1C), K('e', 0x12)}},
        {"tab and utf-8, controls dropped",
         {{CSI "200~\t\xc3\xa9\x01" CSI "201~", 0}},
         {K(9, 0x0F), K(0x82, 0)}},
        {"sequences inside are text", {{CSI "200~" ESC "x" CSI "201~", 0}}, {K('x', 0x2D)}},
        {"end mark split",
         {{CSI "200~z" ESC "[20", 0}, {"1~" CSI "A", 5}},
         {K('z', 0x2C), K(0xE0, 0x48)}},
        {"crlf split over reads",
         {{CSI "200~a\r", 0}, {"\nb" CSI "201~", 3}},
         {K('a', 0x1E), K(13, 0x1C), K('b', 0x30)}},
    });
}

// Modifier codes such as 57441 to 57447 come out as R packets carrying the new shift state. A ":3"
// event marks a release and ":2" a repeat: modifier keys ignore repeats, while text keys type
// them. 129 is 1 plus 128 and sets SHIFT_NUM_LOCK. Alt with keypad 1, 3 and 0 composes 130, which
// is typed as 0x82 once Alt is released. A key such as 1089 with base key 99 is read as its base
// key, so with Ctrl it gives BREAK.
TEST(TermKeyDecode, KeyboardProtocol) {
    run_table({
        {"ctrl press and release",
         {{CSI "57442;5u" CSI "57442;1:3u", 0}},
         {R(0x1D, CT), R(0x1D, 0)}},
        {"alt press and release", {{CSI "57443u" CSI "57443;1:3u", 0}}, {R(0x38, AL), R(0x38, 0)}},
        {"left and right shift",
         {{CSI "57441u" CSI "57447;2u", 0}},
         {R(0x2A, SHIFT_LEFT), R(0x36, SHIFT_LEFT | SHIFT_RIGHT)}},
        {"modifier repeat ignored", {{CSI "57442;5u" CSI "57442;5:2u", 0}}, {R(0x1D, CT)}},
        {"ctrl + keypad 7", {{CSI "57442;5u" CSI "57406;5u", 0}}, {R(0x1D, CT), K(0, 0x77, CT)}},
        {"ctrl shift + keypad 7", {{CSI "57406;6u", 0}}, {K(0, 0x77, CT | SH)}},
        {"ctrl + keypad digits",
         {{CSI "57399;5u" CSI "57400;5u" CSI "57401;5u" CSI "57402;5u" CSI "57403;5u" CSI
               "57404;5u" CSI "57405;5u" CSI "57407;5u" CSI "57408;5u",
           0}},
         {K(0, 0x92, CT), K(0, 0x75, CT), K(0, 0x91, CT), K(0, 0x76, CT), K(0, 0x73, CT),
          K(0, 0x8F, CT), K(0, 0x74, CT), K(0, 0x8D, CT), K(0, 0x84, CT)}},
        {"ctrl + keypad home (numlock off)", {{CSI "57423;5u", 0}}, {K(0, 0x77, CT)}},
        {"ctrl + grey home", {{CSI "1;5H", 0}}, {K(0xE0, 0x77, CT)}},
        {"keypad 7 and keypad home", {{CSI "57406u" CSI "57423u", 0}}, {K('7', 0x47), K(0, 0x47)}},
        {"keypad 0 with numlock", {{CSI "57399;129u", 0}}, {K('0', 0x52, SHIFT_NUM_LOCK)}},
        {"keypad + - * / enter",
         {{CSI "57413u" CSI "57412u" CSI "57411u" CSI "57410u" CSI "57414u", 0}},
         {K('+', 0x4E), K('-', 0x4A), K('*', 0x37), K('/', 0xE0), K(13, 0xE0)}},
        {"main-row + - *",
         {{CSI "61:43;2;43u" CSI "45;;45u" CSI "56:42;2;42u", 0}},
         {K('+', 0x0D, SH), K('-', 0x0C), K('*', 0x09, SH)}},
        {"ctrl keypad + -", {{CSI "57413;5u" CSI "57412;5u", 0}}, {K(0, 0x90, CT), K(0, 0x8E, CT)}},
        {"text keys", {{CSI "97;;97u" CSI "97;2;65u", 0}}, {K('a', 0x1E), K('A', 0x1E, SH)}},
        {"ctrl and alt letters", {{CSI "97;5u" CSI "122;3u", 0}}, {K(1, 0x1E, CT), K(0, 0x2C, AL)}},
        {"ctrl-c is the break", {{CSI "99;5u", 0}}, {BREAK}},
        {"ctrl + main-row digit stands for keypad",
         {{CSI "49;5u" CSI "49:33;6u" CSI "48;5u", 0}},
         {K(0, 0x75, CT), K(0, 0x75, CT | SH), K(0, 0x92, CT)}},
        {"esc enter backspace tab",
         {{CSI "27u" CSI "13u" CSI "127u" CSI "9u", 0}},
         {K(27, 0x01), K(13, 0x1C), K(8, 0x0E), K(9, 0x0F)}},
        {"ctrl backspace, shift tab, ctrl enter",
         {{CSI "127;5u" CSI "9;2u" CSI "13;5u", 0}},
         {K(0x7F, 0x0E, CT), K(0, 0x0F, SH), K(10, 0x1C, CT)}},
        {"releases of keys ignored, repeats typed",
         {{CSI "97;1:3u" CSI "97;1:2;97u", 0}},
         {K('a', 0x1E)}},
        {"cyrillic layout uses the base key",
         {{CSI "1089::99;5u" CSI "1092::97;3u", 0}},
         {BREAK, K(0, 0x1E, AL)}},
        {"text of a non-ascii key",
         {{CSI "241::59;;241u" CSI "0;;233u", 0}},
         {K(0xA4, 0), K(0x82, 0)}},
        {"alt + keypad digits compose",
         {{CSI "57443u" CSI "57400;3u" CSI "57402;3u" CSI "57399;3u" CSI "57443;1:3u", 0}},
         {R(0x38, AL), R(0x38, 0), K(0x82, 0)}},
        {"ctrl-break", {{CSI "57362;5u", 0}}, {BREAK}},
        {"scroll lock toggles",
         {{CSI "57359u" CSI "57359;1:3u" CSI "57359u", 0}},
         {R(0x46, SHIFT_SCROLL_LOCK), R(0x46, 0)}},
        {"protocol and device replies", {{CSI "?31u" CSI "?62;22c", 0}}, {"PROTO(31)", "DA"}},
    });
}

// CSI 27;mod;code~ carries the character code. Ctrl with "1" (49) gives the same packet as Ctrl
// with keypad 1, and Ctrl-Shift sends the shifted symbol, such as 33, which decodes to the same
// key with Shift added. ESC O followed by a letter comes from the application keypad.
TEST(TermKeyDecode, ModifyOtherKeysAndApplicationKeypad) {
    run_table({
        {"ctrl digits",
         {{CSI "27;5;49~" CSI "27;5;48~" CSI "27;5;57~", 0}},
         {K(0, 0x75, CT), K(0, 0x92, CT), K(0, 0x84, CT)}},
        {"ctrl shift digit as its symbol",
         {{CSI "27;6;33~" CSI "27;6;40~", 0}},
         {K(0, 0x75, CT | SH), K(0, 0x84, CT | SH)}},
        {"ctrl letter, enter, tab",
         {{CSI "27;5;97~" CSI "27;5;13~" CSI "27;5;9~", 0}},
         {K(1, 0x1E, CT), K(10, 0x1C, CT), K(0, 0x94, CT)}},
        {"ctrl-c is the break", {{CSI "27;5;99~", 0}}, {BREAK}},
        {"keypad application mode",
         {{ESC "Ok" ESC "Om" ESC "Oj" ESC "Oo" ESC "OM" ESC "Op" ESC "Ow" ESC "On", 0}},
         {K('+', 0x4E), K('-', 0x4A), K('*', 0x37), K('/', 0xE0), K(13, 0xE0), K('0', 0x52),
          K('7', 0x47), K('.', 0x53)}},
    });
}

TEST(TermKeyDecode, ShiftStateFollowsReports) {
    InputDecoder d;
    // Modifier parameter 7 is 1 plus Alt (2) plus Ctrl (4), so both bits are set; releasing Ctrl
    // with "3:3" then leaves only Alt.
    decode_all(d, {{CSI "57442;5u" CSI "57443;7u", 0}});
    EXPECT_EQ(input_shift_state(d), SHIFT_CTRL | SHIFT_ALT);
    decode_all(d, {{CSI "57442;3:3u", 1}});
    EXPECT_EQ(input_shift_state(d), SHIFT_ALT);
    // A key reported without Alt means the Alt release went elsewhere.
    decode_all(d, {{CSI "97;;97u", 2}});
    EXPECT_EQ(input_shift_state(d), 0);

    InputDecoder legacy; // without modifier reports: the last key's modifiers
    decode_all(legacy, {{CSI "1;5A", 0}});
    EXPECT_EQ(input_shift_state(legacy), SHIFT_CTRL);
    decode_all(legacy, {{"x", 1}});
    EXPECT_EQ(input_shift_state(legacy), 0);
}

TEST(TermKeyDecode, WaitHint) {
    InputDecoder d;
    // -1 means nothing is pending. After an ESC at 100, the hint at 110 is the timeout less the 10
    // ms that have passed, and at 200 the timeout has passed, so the hint is 0.
    EXPECT_EQ(input_wait_hint(d, 0), -1);
    decode_all(d, {{ESC, 100}});
    EXPECT_EQ(input_wait_hint(d, 110), int(ESC_TIMEOUT_MS) - 10);
    EXPECT_EQ(input_wait_hint(d, 200), 0);
}

// SGR reports give column;row counted from 1, while packets give row then column counted from 0,
// so "<0;11;6M" becomes row 5, column 10. Left press is 0x04, right press 0x10, left drag 0x02,
// right drag 0x08, plain motion 0x01 and release 0x00; wheel codes 64 and 65 become Up and Down
// keys. X10 bytes are offset by 32 and counted from 1, so 0x25 gives column 4.
TEST(TermMouseDecode, SgrReports) {
    run_table({
        {"left press, drag, release",
         {{CSI "<0;11;6M", 100}, {CSI "<32;12;6M", 150}, {CSI "<0;12;6m", 170}},
         {M(0x04, 5, 10, 100), M(0x02, 5, 11, 150), M(0x00, 5, 11, 170)}},
        {"right press, drag, release",
         {{CSI "<2;1;1M" CSI "<34;2;1M" CSI "<2;2;1m", 7}},
         {M(0x10, 0, 0, 7), M(0x08, 0, 1, 7), M(0x00, 0, 1, 7)}},
        {"plain motion", {{CSI "<35;5;9M", 3}}, {M(0x01, 8, 4, 3)}},
        {"both buttons",
         {{CSI "<0;1;1M" CSI "<2;1;1M" CSI "<0;1;1m" CSI "<2;1;1m", 0}},
         {M(0x04, 0, 0, 0), M(0x14, 0, 0, 0), M(0x10, 0, 0, 0), M(0x00, 0, 0, 0)}},
        {"middle button ignored", {{CSI "<1;1;1M" CSI "<1;1;1m", 0}}, {}},
        {"wheel gives up/down keys",
         {{CSI "<64;3;3M" CSI "<65;3;3M" CSI "<66;3;3M", 0}},
         {K(0xE0, 0x48), K(0xE0, 0x50)}},
        {"motion with no button clears lost presses",
         {{CSI "<0;1;1M" CSI "<35;2;2M", 0}},
         {M(0x04, 0, 0, 0), M(0x01, 1, 1, 0)}},
        {"large coordinates", {{CSI "<0;300;200M", 0}}, {M(0x04, 199, 299, 0)}},
        {"x10 press and release",
         {{CSI "M"
               "\x20\x25\x23" CSI "M"
               "\x23\x25\x23",
           9}},
         {M(0x04, 2, 4, 9), M(0x00, 2, 4, 9)}},
        {"report split over reads", {{CSI "<0;1", 0}, {"0;2M", 4}}, {M(0x04, 1, 9, 4)}},
    });
}

TEST(TermMouseDecode, ModifiersBecomeShiftState) {
    InputDecoder d;
    // SGR modifier bit 16 becomes SHIFT_CTRL, and bit 4 becomes SHIFT_LEFT.
    decode_all(d, {{CSI "<16;1;1M", 0}});
    EXPECT_EQ(input_shift_state(d), SHIFT_CTRL);
    decode_all(d, {{CSI "<4;1;1m", 0}});
    EXPECT_EQ(input_shift_state(d), SHIFT_LEFT);
}

} // namespace

TEST(TermKeyDecode, TheEditorsUndoRedoReplaceAndGoToKeys) {
    // KeyCodes: Ctrl-Z 26, Alt-Backspace 1014, Alt-Z 1044, Ctrl-F7 1100, Alt-R 1019, Ctrl-G 7.
    run_table({
        {"ctrl-z", {{"\x1a", 0}}, {K(0x1A, 0x2C, CT)}},
        {"alt-backspace", {{ESC "\x7f", 0}}, {K(0, 0x0E, AL)}},
        {"alt-z", {{ESC "z", 0}}, {K(0, 0x2C, AL)}},
        {"ctrl-f7", {{CSI "18;5~", 0}}, {K(0, 0x64, CT)}},
        {"alt-r", {{ESC "r", 0}}, {K(0, 0x13, AL)}},
        {"ctrl-g", {{"\x07", 0}}, {K(0x07, 0x22, CT)}},
    });
}

namespace {

// Found by fuzzing: a key report whose text parameter has more sub-parameters
// than a sequence holds read past them.
TEST(KeyDecoder, ManySubParametersStayWithinTheSequence) {
    InputDecoder d;
    // Twelve colons put a long run of empty sub-parameters into the text parameter.
    std::string many = "\x1b[97;1;" + std::string(12, ':') + "98u";
    std::vector<TermInput> out;
    input_feed(d, reinterpret_cast<const uint8_t*>(many.data()), many.size(), 0, out);
    // The second chunk ends with CSI A after the other sequences, so the check below shows whether
    // decoding kept its place in the input.
    std::string crash = std::string("\x1b[;11;5m\x1b[689;") + std::string(12, ':') + ";" +
                        std::string(30, ':') + "5;u\x1b[;11;5::::3u\x1b[A";
    input_feed(d, reinterpret_cast<const uint8_t*>(crash.data()), crash.size(), 10, out);
    bool up = false;
    for (const TermInput& in : out)
        up = up || (in.kind == INPUT_KEY && in.key.scan == 0x48);
    EXPECT_TRUE(up) << "the cursor key after them still comes through";
}

} // namespace
