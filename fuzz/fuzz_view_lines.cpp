// Any bytes as a file in the viewer, in text (wrapped or not) or hex mode.
// Checks: no fault; walking up gives the line starts walking down gave,
// with and without a hint; in text, each position's line start is the one
// holding it.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "viewer/view_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    ViewMode mode;
    mode.hex = in.ConsumeIntegralInRange<int>(0, 7) == 0;
    mode.wrap = in.ConsumeBool();
    mode.width = in.ConsumeIntegralInRange<int>(1, 200);
    std::vector<uint8_t> bytes = in.ConsumeRemainingBytes<uint8_t>();
    if (bytes.empty()) return 0;
    ViewFile file;
    file.stream = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!file.stream) std::abort();
    file.size = int64_t(bytes.size());

    std::vector<int64_t> starts;
    for (int64_t s = 0; s < file.size; s = next_line_start(file, mode, s)) {
        if (!starts.empty() && s <= starts.back()) std::abort();
        starts.push_back(s);
    }
    // Hex rows are 16 bytes back from wherever the page is, the end included.
    int64_t hint = file.size;
    int64_t last = mode.hex ? std::max<int64_t>(file.size - VIEW_HEX_BYTES, 0) : starts.back();
    if (previous_line_start(file, mode, file.size, hint) != last) std::abort();
    for (size_t i = starts.size() - 1; i > 0; i--) {
        if (previous_line_start(file, mode, starts[i], hint) != starts[i - 1]) std::abort();
        int64_t fresh = VIEW_NO_HINT;
        if (previous_line_start(file, mode, starts[i], fresh) != starts[i - 1]) std::abort();
    }
    // (Hex rows start wherever the top of the page is.)
    size_t k = 0;
    for (int64_t pos = 0; !mode.hex && pos < file.size; pos++) {
        while (k + 1 < starts.size() && starts[k + 1] <= pos)
            k++;
        int64_t fresh = VIEW_NO_HINT;
        if (line_start_at(file, mode, pos, fresh) != starts[k]) std::abort();
    }
    view_close(file);
    return 0;
}
