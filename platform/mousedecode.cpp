// Button/motion bits from mouse reports, with the held buttons tracked here
// so that every packet tells which buttons are down.
#include "platform/mousedecode.h"

namespace {

uint16_t held_bits(const MouseDecoderState& st) {
    return uint16_t((st.left ? 0x04 : 0) | (st.right ? 0x10 : 0));
}

MouseDecodeResult packet(uint16_t bits, int x, int y, uint32_t nowMs, MousePacket& out) {
    out.buttons = bits;
    out.timeMs = nowMs;
    out.col = x - 1;
    out.row = y - 1;
    return MOUSE_PACKET;
}

} // namespace

MouseDecodeResult mouse_decode_sgr(MouseDecoderState& st, int b, int x, int y, bool release,
                                   uint32_t nowMs, MousePacket& out) {
    if (b & 128) return MOUSE_NONE; // buttons 8-11
    int button = b & 3;
    if (b & 64) {
        if (release) return MOUSE_NONE;
        if (button == 0) return MOUSE_WHEEL_UP;
        if (button == 1) return MOUSE_WHEEL_DOWN;
        return MOUSE_NONE;
    }
    if (b & 32) {
        // Motion: the report names the lowest held button; trust it over
        // what we tracked when they disagree (a report lost outside the window).
        if (button == 3) st.left = st.right = st.middle = false;
        if (button == 0) st.left = true;
        if (button == 2) st.right = true;
        uint16_t bits = uint16_t((st.left ? 0x02 : 0) | (st.right ? 0x08 : 0));
        return packet(bits ? bits : 0x01, x, y, nowMs, out);
    }
    bool* held = button == 0   ? &st.left
                 : button == 2 ? &st.right
                 : button == 1 ? &st.middle
                               : nullptr;
    if (!held) return MOUSE_NONE;
    *held = !release;
    if (button == 1) return MOUSE_NONE;
    return packet(held_bits(st), x, y, nowMs, out);
}

MouseDecodeResult mouse_decode_x10(MouseDecoderState& st, int b, int x, int y, uint32_t nowMs,
                                   MousePacket& out) {
    if ((b & 3) == 3 && !(b & (32 | 64 | 128))) {
        bool any = st.left || st.right;
        st.left = st.right = st.middle = false;
        return any ? packet(0, x, y, nowMs, out) : MOUSE_NONE;
    }
    return mouse_decode_sgr(st, b, x, y, false, nowMs, out);
}

uint16_t mouse_report_shift(int b) {
    return uint16_t((b & 4 ? SHIFT_LEFT : 0) | (b & 8 ? SHIFT_ALT : 0) | (b & 16 ? SHIFT_CTRL : 0));
}
