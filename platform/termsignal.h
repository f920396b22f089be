// Signals of the terminal layer. Handlers only set flags and wake the input
// poll; fatal signals give the terminal back (async-signal-safe) and go on.
#pragma once
#include <termios.h>

enum TermSignal {
    TSIG_BREAK,     // SIGINT
    TSIG_TERMINATE, // SIGTERM, SIGHUP
    TSIG_RESIZE,    // SIGWINCH
    TSIG_CONTINUE,  // SIGCONT after a stop
    TSIG_COUNT,
};

// Installs the handlers for the terminal (settings on inFd, cooked its own;
// output on outFd).
void termsig_install(int inFd, int outFd, const termios& cooked);
// Puts the previous handlers back.
void termsig_remove();
// Whether the terminal is in our modes now (what an emergency restore must undo).
void termsig_set_raw(bool raw);
// Read end of the pipe a handler writes to, for poll(); -1 when not installed.
int termsig_wake_fd();
// Empties that pipe.
void termsig_drain();
// True once after the signal arrived.
bool termsig_take(TermSignal s);
// True while the signal is noted and not taken.
bool termsig_pending(TermSignal s);
// Notes a signal as if it arrived (the terminal went away, tests).
void termsig_raise_flag(TermSignal s);
