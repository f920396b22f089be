// Raw mode: every termios change is here and commented.
#include "platform/termraw.h"

#include <unistd.h>

termios raw_mode_from(const termios& cooked) {
    termios t = cooked;
    t.c_iflag &= ~tcflag_t(IXON);   // Ctrl-S and Ctrl-Q are keys, not flow control
    t.c_iflag &= ~tcflag_t(IXOFF);  // and we never send them
    t.c_iflag &= ~tcflag_t(ICRNL);  // Enter stays CR (13); Ctrl-J stays LF (10)
    t.c_iflag &= ~tcflag_t(INLCR);  // LF is not turned into CR
    t.c_iflag &= ~tcflag_t(IGNCR);  // CR is not dropped
    t.c_iflag &= ~tcflag_t(ISTRIP); // all 8 bits of UTF-8 input
    t.c_iflag &= ~tcflag_t(INPCK);  // no parity checking
    t.c_iflag &= ~tcflag_t(PARMRK); // no parity marks in the data
    t.c_oflag &= ~tcflag_t(OPOST);  // output bytes go out as written (no LF -> CR LF)
    t.c_lflag &= ~tcflag_t(ICANON); // byte by byte, no line editing
    t.c_lflag &= ~tcflag_t(ECHO);   // nothing typed is echoed
    t.c_lflag &= ~tcflag_t(ECHONL);
    t.c_lflag &= ~tcflag_t(IEXTEN);  // Ctrl-V and Ctrl-O are keys
    t.c_lflag |= ISIG;               // Ctrl-C stays SIGINT, the break signal ...
    t.c_cc[VQUIT] = _POSIX_VDISABLE; // ... but Ctrl-\ is the key 28
    t.c_cc[VSUSP] = _POSIX_VDISABLE; // and Ctrl-Z the key 26
#ifdef VDSUSP
    t.c_cc[VDSUSP] = _POSIX_VDISABLE; // Ctrl-Y is a key
#endif
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB); // 8-bit characters, no parity
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;  // read returns as soon as one byte is there (after poll)
    t.c_cc[VTIME] = 0; // no inter-byte timer
    return t;
}
