// State shared by the terminal layer's own files (not for other modules).
#pragma once
#include "platform/keydecode.h"
#include "platform/renderer.h"
#include "platform/termgrid.h"

#include <deque>
#include <string>
#include <termios.h>

struct TermState {
    bool open = false;
    bool suspended = false;
    int inFd = -1;
    int outFd = -1;
    termios cooked{}; // the terminal's settings before we took it
    TermGrid grid;
    RenderState shown;
    int codepage = 437;
    std::string pendingOut; // title, clipboard: sent with the next frame
    std::string title;      // last title set (code page text)
    uint64_t bytesSent = 0;
    InputDecoder decoder;
    std::deque<KeyPacket> keys;
    std::deque<MousePacket> mice;
    bool keyProtocol = false; // progressive keyboard protocol pushed
    bool otherKeys = false;   // modifyOtherKeys on
    bool deviceAttrs = false; // device attribute reply seen
    bool breakKey = false;    // Ctrl-C or Ctrl-Break came as a key
    bool resized = false;     // not yet taken by term_take_resize
    bool gone = false;        // the terminal went away (end of input)
};

// The one instance.
TermState& term_state();
// Monotonic clock in milliseconds.
uint32_t term_now_ms();
// Writes all bytes to the terminal, counting them.
void term_write_all(const std::string& bytes);
// Reads what input is waiting (no wait) and decodes it into the queues; also
// takes up signals (resize, continue) and resolves a lone Esc.
void term_pump_input();
// Waits at most timeoutMs for input or a signal, then pumps input.
void term_poll_input(int timeoutMs);
// Re-reads the terminal size and resizes the grid; true when it changed.
bool term_update_size();
// The modes sequence for taking the terminal (again), with the keyboard mode chosen.
std::string term_enter_sequence();
