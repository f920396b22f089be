// The command table of the main loop: every key and menu command code with
// the state it needs, the command it runs and the redraw it leaves.
#pragma once
#include <cstddef>
#include <cstdint>

#include "terminal/input.h"

// What a row needs of the screen before its command runs.
enum KeyNeeds : uint16_t {
    NEEDS_NOTHING = 0,
    PANELS_SHOWN = 1 << 0,       // at least one panel is on
    PANELS_HIDDEN = 1 << 1,      // both panels are off
    FILES_PANEL = 1 << 2,        // the active panel is on and lists files
    BRIEF_PANEL = 1 << 3,        // ... in the brief style
    NOT_BRIEF_PANEL = 1 << 4,    // anything else
    ACTIVE_SHOWING = 1 << 5,     // the active panel is on
    PANEL_ENTRIES = 1 << 6,      // the active panel has entries
    FILE_UNDER_CURSOR = 1 << 7,  // a files panel whose current entry is no directory
    GREY_KEY = 1 << 8,           // the key came from the keypad
    WORD_BEFORE_CURSOR = 1 << 9, // the command line has a word left of its cursor
};

using KeyHandler = void (*)(KeyCode key, InputEvent& event);

struct KeyCommand {
    KeyCode first; // the key or command code, or a range of them
    KeyCode last;
    uint16_t needs; // KeyNeeds that must all hold
    KeyHandler run;
    int8_t redraw;       // redraw level the command leaves at least (0, 1, 2)
    bool keepsCursorBar; // pure line editing: the panel's cursor bar stays
};

// The rows in the order they are tried.
extern const KeyCommand keyCommands[];
extern const size_t keyCommandCount;

// Whether every condition in needs holds now.
bool needs_hold(uint16_t needs);
// The first row for key whose needs hold, or null; known tells whether any
// row names the key at all (a known key whose needs fail does nothing).
const KeyCommand* find_key_command(KeyCode key, bool& known);
// Runs a key through the table; a key no row names may start quick search.
void dispatch_key(KeyCode key, InputEvent& event);
