// The editor's key table, mouse handling and the bookkeeping after each
// command (working line, block marking, redrawing).
#pragma once
#include <cstdint>

#include "terminal/input.h"

// Codes of the keys the editor knows beyond the KEY_ constants.
enum : KeyCode {
    ED_CTRL_KEYPAD_INS = 300,
    ED_CTRL_KEYPAD_END = 301,
    ED_CTRL_KEYPAD_PGDN = 303,
    ED_CTRL_KEYPAD_LEFT = 304,
    ED_CTRL_KEYPAD_RIGHT = 306,
    ED_CTRL_KEYPAD_HOME = 307,
    ED_CTRL_KEYPAD_PGUP = 309,
    ED_CTRL_Z = 26,
    ED_ALT_Z = 1044,
    ED_ALT_R = 1019,
    ED_CTRL_G = 7,
    ED_ALT_I = 1023,
    ED_SHIFT_F7 = 1090,
    ED_SHIFT_F10 = 1093,
    ED_ALT_F7 = 1110,
    ED_CTRL_INS = 1146,
    ED_CTRL_DEL = 1147,
    ED_QUOTED = 2000, // added to a key taken literally after Ctrl-Q
};

// The command code of a key read by read_input (character or 0, scan code, shift flags).
KeyCode editor_key_code(int key, int scan, uint16_t shift);
// One input: the key (or KEY_MOUSE with its event) turned into a command,
// the anchor set, the command carried out and the bookkeeping done.
void editor_input(int key, int scan, const InputEvent& event);
// Carries out one command code (shift: the keyboard's shift flags).
void run_editor_command(KeyCode code, uint16_t shift);
// The bookkeeping after each command (code is the command carried out).
void after_command(KeyCode code);

// Cursor movements used by other commands.
void cursor_up();
void cursor_down();
void cursor_left();
void cursor_right();
