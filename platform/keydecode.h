// Terminal input decoding: the bytes a terminal sends for keys, mouse
// reports, pastes and replies, turned into PC key packets and mouse
// packets. Free functions over a byte source; time is passed in, so the
// Esc timeout is deterministic.
//
// Keys the terminal cannot tell apart get these alternatives:
// - Without the progressive keyboard protocol no terminal tells the keypad's
//   cursor keys from the grey ones, so cursor keys are taken as grey keys
//   (character 0xE0). Ctrl + main-row digit d (sent with modifyOtherKeys or
//   the keyboard protocol) gives the packet of Ctrl + keypad digit d
//   (character 0, the keypad's Ctrl scan code, Ctrl flag), Ctrl + Shift +
//   digit the shifted one; so Ctrl+0..9 stand for Ctrl+keypad 0..9.
// - Byte 0x08 is Ctrl-Backspace (127) when Backspace sends 0x7F, and
//   Backspace when the terminal's erase character is 0x08.
// - Ctrl-C arriving as a key sequence (keyboard protocol, modifyOtherKeys)
//   is the break signal, as the byte 0x03 is.
// - A mouse wheel notch gives a grey Up or Down key.
#pragma once
#include "platform/mousedecode.h"
#include "platform/term.h"

#include <cstddef>
#include <string>
#include <vector>

// Bytes to decode, read one by one and put back by one.
struct ByteSource {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
};

enum DecodeResult {
    DECODE_ACCEPTED,  // an item was consumed (it may have given nothing)
    DECODE_REJECTED,  // malformed bytes were skipped
    DECODE_NEED_MORE, // the item is not complete yet; nothing consumed
};

enum TermInputKind {
    INPUT_KEY,          // key packet (shift reports too)
    INPUT_MOUSE,        // mouse packet
    INPUT_BREAK,        // Ctrl-C or Ctrl-Break as a key
    INPUT_KEY_PROTOCOL, // reply to the keyboard protocol query; value = flags
    INPUT_DEVICE_ATTRS, // reply to the primary device attributes request
};

struct TermInput {
    TermInputKind kind = INPUT_KEY;
    KeyPacket key;
    MousePacket mouse;
    int value = 0;
};

// A lone Esc is told from a sequence when nothing followed it for this long.
constexpr uint32_t ESC_TIMEOUT_MS = 30;

// Modifier keys held, as reported by the keyboard protocol.
enum : uint8_t {
    HELD_LSHIFT = 0x01,
    HELD_RSHIFT = 0x02,
    HELD_LCTRL = 0x04,
    HELD_RCTRL = 0x08,
    HELD_LALT = 0x10,
    HELD_RALT = 0x20,
};

struct InputDecoder {
    int codepage = 437;        // typed and pasted text is turned into this code page
    bool backspaceIs8 = false; // Backspace sends 0x08; 0x7F is then Ctrl-Backspace
    bool inPaste = false;      // between ESC [200~ and ESC [201~
    bool pasteCR = false;      // the last pasted byte was CR (CR LF is one Enter)
    bool modifierKeys = false; // modifier keys report press and release (keyboard protocol)
    uint8_t held = 0;          // HELD_ bits, when modifierKeys
    uint16_t lastMods = 0;     // shift flags of the last key or mouse report, otherwise
    uint16_t locks = 0;        // Scroll/Num/Caps Lock and Insert flags
    int altCompose = -1;       // value typed on the keypad while Alt is held; -1 none
    MouseDecoderState mouse;
    std::string pending;     // bytes of an unfinished item
    uint32_t lastByteMs = 0; // when bytes last arrived
};

// Next byte, -1 at the end.
int source_get(ByteSource& s);
// Puts the last byte read back.
void source_unget(ByteSource& s);
// Decodes one item at s.pos; final: no more bytes will come for it (timeout).
DecodeResult input_decode_one(InputDecoder& d, ByteSource& s, bool final, uint32_t nowMs,
                              std::vector<TermInput>& out);
// Adds bytes that arrived at nowMs and decodes every complete item; an unfinished
// item whose bytes came ESC_TIMEOUT_MS or more before is ended first.
void input_feed(InputDecoder& d, const uint8_t* bytes, size_t n, uint32_t nowMs,
                std::vector<TermInput>& out);
// Resolves an unfinished item (a lone Esc) once ESC_TIMEOUT_MS passed without bytes.
void input_expire(InputDecoder& d, uint32_t nowMs, std::vector<TermInput>& out);
// Milliseconds until input_expire would act; -1 when nothing is pending.
int input_wait_hint(const InputDecoder& d, uint32_t nowMs);
// The shift flags as last known.
uint16_t input_shift_state(const InputDecoder& d);
