// Mouse reports of the terminal (SGR 1006 and the old X10 form) turned into
// PC mouse packets: button bits as MousePacket describes them.
#pragma once
#include "platform/term.h"

struct MouseDecoderState {
    bool left = false;   // left button held
    bool right = false;  // right button held
    bool middle = false; // middle button held (not reported to the program)
};

enum MouseDecodeResult {
    MOUSE_NONE,       // nothing for the program
    MOUSE_PACKET,     // out was filled
    MOUSE_WHEEL_UP,   // one wheel notch away from the user
    MOUSE_WHEEL_DOWN, // one notch towards the user
};

// One SGR report: ESC [ < b ; x ; y M (press, motion) or m (release), x and y 1-based.
// b: bits 0-1 button (0 left, 1 middle, 2 right, 3 none), 4 Shift, 8 Alt, 16 Ctrl,
// 32 motion, 64 wheel (64 up, 65 down, 66/67 sideways), 128 extra buttons.
MouseDecodeResult mouse_decode_sgr(MouseDecoderState& st, int b, int x, int y, bool release,
                                   uint32_t nowMs, MousePacket& out);
// One X10 report: ESC [ M then b + 32, x + 32, y + 32; a release (b & 3 == 3) names no button.
MouseDecodeResult mouse_decode_x10(MouseDecoderState& st, int b, int x, int y, uint32_t nowMs,
                                   MousePacket& out);
// The modifier bits of a report's button code as PC shift flags.
uint16_t mouse_report_shift(int b);
