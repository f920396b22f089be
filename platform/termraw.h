// Raw mode and the terminal's mode sequences, kept in one place.
#pragma once
#include <termios.h>

// Sent on taking the terminal: alternate screen, no autowrap, application
// keypad, mouse reports (press/release, drag, any motion; SGR form), bracketed paste.
#define TERM_ENTER_MODES                                                                           \
    "\x1b[?1049h\x1b[?7l\x1b="                                                                     \
    "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h\x1b[?2004h"
// Sent on giving it back: the reverse of the above and of the keyboard
// protocol / modifyOtherKeys, default SGR and cursor style, cursor shown,
// main screen last (the keyboard protocol's stack belongs to each screen).
#define TERM_LEAVE_MODES                                                                           \
    "\x1b[?2004l\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l"                                      \
    "\x1b[<u\x1b[>4m\x1b>\x1b[?7h\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1049l"
// Title stack: our title is pushed on opening and popped on closing.
#define TERM_TITLE_PUSH "\x1b[22;0t"
#define TERM_TITLE_POP "\x1b[23;0t"
// Progressive keyboard protocol: query, then push our flags (disambiguate 1,
// event types 2, alternate keys 4, all keys as escape codes 8, text 16).
#define TERM_KEYS_QUERY "\x1b[?u\x1b[c"
#define TERM_KEYS_PUSH "\x1b[>31u"
// xterm's modifyOtherKeys level 2, where the protocol is absent.
#define TERM_OTHER_KEYS_ON "\x1b[>4;2m"
#define TERM_OTHER_KEYS_OFF "\x1b[>4m"

// The raw form of the terminal settings `cooked`.
termios raw_mode_from(const termios& cooked);
