// Terminal bytes through the key decoder, in arbitrary chunks and times.
// Checks: no fault, the wait hint stays within the Esc timeout, and bytes
// arriving all at once decode as they do arriving one by one.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/keydecode.h"

namespace {

bool same(const TermInput& a, const TermInput& b) {
    if (a.kind != b.kind || a.value != b.value) return false;
    if (a.kind == INPUT_MOUSE)
        return a.mouse.buttons == b.mouse.buttons && a.mouse.row == b.mouse.row &&
               a.mouse.col == b.mouse.col;
    return a.key.ch == b.key.ch && a.key.scan == b.key.scan && a.key.shift == b.key.shift &&
           a.key.shiftReport == b.key.shiftReport;
}

InputDecoder fresh(int codepage, bool bs8) {
    InputDecoder d;
    d.codepage = codepage;
    d.backspaceIs8 = bs8;
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    static const int pages[] = {437, 850};
    int codepage = pages[in.ConsumeBool() ? 1 : 0];
    bool bs8 = in.ConsumeBool();

    // Chunks at chosen times, with the timeout given its chance in between.
    std::string bytes = in.ConsumeRemainingBytesAsString();
    InputDecoder timed = fresh(codepage, bs8);
    std::vector<TermInput> out;
    uint32_t now = 1000;
    size_t pos = 0;
    while (pos < bytes.size()) {
        uint8_t control = uint8_t(bytes[pos++]);
        size_t n = std::min<size_t>(control & 0x1F, bytes.size() - pos);
        input_feed(timed, reinterpret_cast<const uint8_t*>(bytes.data() + pos), n, now, out);
        pos += n;
        now += (control >> 5) * 10;
        int hint = input_wait_hint(timed, now);
        if (hint < -1 || hint > int(ESC_TIMEOUT_MS)) std::abort();
        if (hint == 0) input_expire(timed, now, out);
        (void)input_shift_state(timed);
    }
    now += ESC_TIMEOUT_MS + 1;
    input_expire(timed, now, out);

    // The same bytes, without the chunk headers, whole and one at a time.
    std::string plain;
    pos = 0;
    while (pos < bytes.size()) {
        size_t n = std::min<size_t>(uint8_t(bytes[pos]) & 0x1F, bytes.size() - pos - 1);
        plain.append(bytes, pos + 1, n);
        pos += 1 + n;
    }
    InputDecoder whole = fresh(codepage, bs8), single = fresh(codepage, bs8);
    std::vector<TermInput> a, b;
    input_feed(whole, reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), 5000, a);
    for (char c : plain)
        input_feed(single, reinterpret_cast<const uint8_t*>(&c), 1, 5000, b);
    if (a.size() != b.size()) std::abort();
    for (size_t i = 0; i < a.size(); i++)
        if (!same(a[i], b[i])) std::abort();
    return 0;
}
