// Mouse reports through the mouse decoder, with the values the key decoder
// can hand it (SGR numbers 0..9999999, X10 bytes less 32). Checks: no fault,
// and a packet's button bits are only the documented ones.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "platform/mousedecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    MouseDecoderState st;
    uint32_t now = 0;
    while (in.remaining_bytes() > 0) {
        bool sgr = in.ConsumeBool();
        int top = sgr ? 9999999 : 223, bottom = sgr ? 0 : -32;
        int b = in.ConsumeIntegralInRange<int>(bottom, top);
        int x = in.ConsumeIntegralInRange<int>(bottom, top);
        int y = in.ConsumeIntegralInRange<int>(bottom, top);
        now += in.ConsumeIntegral<uint8_t>();
        MousePacket out;
        MouseDecodeResult r = sgr ? mouse_decode_sgr(st, b, x, y, in.ConsumeBool(), now, out)
                                  : mouse_decode_x10(st, b, x, y, now, out);
        if (r == MOUSE_PACKET && (out.buttons & ~0x1F)) std::abort();
        (void)mouse_report_shift(b);
    }
    return 0;
}
