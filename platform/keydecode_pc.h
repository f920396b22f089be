// PC key packets from what a terminal's sequences name: the cursor block,
// function keys, keypad, character keys with modifiers, control bytes.
// Used by the key decoder; the modifier bits are those of the sequences.
#pragma once
#include "platform/keydecode.h"

#include <vector>

// Modifier bits of the sequences' parameter (value - 1).
constexpr int MOD_SHIFT = 1;
constexpr int MOD_ALT = 2;
constexpr int MOD_CTRL = 4;

constexpr int EVENT_PRESS = 1;
constexpr int EVENT_RELEASE = 3;

// Keys named by sequences.
enum NamedKey {
    K_NONE,
    K_F1, // .. K_F1 + 11 = F12
    K_UP = K_F1 + 12,
    K_DOWN,
    K_RIGHT,
    K_LEFT,
    K_HOME,
    K_END,
    K_PGUP,
    K_PGDN,
    K_INS,
    K_DEL,
    K_CENTER, // keypad 5 without NumLock
    KP_0,     // .. KP_0 + 9
    KP_DECIMAL = KP_0 + 10,
    KP_DIVIDE,
    KP_MULTIPLY,
    KP_SUBTRACT,
    KP_ADD,
    KP_ENTER,
    KP_EQUAL,
    KP_SEPARATOR,
    KP_LEFT, // the keypad's cursor keys (NumLock off), in the protocol's order
    KP_RIGHT,
    KP_UP,
    KP_DOWN,
    KP_PGUP,
    KP_PGDN,
    KP_HOME,
    KP_END,
    KP_INS,
    KP_DEL,
    KP_BEGIN,
};

// US layout: the PC scan code of the key that types c (0 when none).
uint8_t us_scan(uint32_t c);
// The held modifier keys (HELD_ bits) as shift flags.
uint16_t held_flags(uint8_t held);
// Adds a key packet.
void push_key(std::vector<TermInput>& out, uint8_t ch, uint8_t scan, uint16_t shift,
              bool report = false);
// Adds a key packet with the flags of the modifier bits, noting them as the shift state.
void push_plain(InputDecoder& d, std::vector<TermInput>& out, uint8_t ch, uint8_t scan, int mods);
// Adds the break signal.
void push_break(std::vector<TermInput>& out);
// Adds a typed character (a code point) as a code page byte; dropped when it has none.
void push_text(InputDecoder& d, std::vector<TermInput>& out, uint32_t cp, int mods);
// A named key with modifier bits and event type (releases give nothing).
void emit_named(InputDecoder& d, int key, int mods, int event, std::vector<TermInput>& out);
// A key that has a character: code (un-shifted), shifted form, base layout key
// (the key's place on a US keyboard, 0 unknown), the text it types.
void emit_char(InputDecoder& d, uint32_t code, uint32_t shifted, uint32_t base, int mods,
               const uint32_t* text, int ntext, std::vector<TermInput>& out);
// A byte as a key, alone or after ESC (alt).
void emit_byte(InputDecoder& d, int c, bool alt, std::vector<TermInput>& out);
