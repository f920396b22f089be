// Any bytes as the help file. Checks: no fault, no read outside the file,
// and every topic found has at most the line limit.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <vector>

#include "help/help.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    int asked = in.ConsumeIntegral<int16_t>();
    std::vector<uint8_t> bytes = in.ConsumeRemainingBytes<uint8_t>();
    load_help_bytes(bytes);
    static const int topics[] = {0, 1, 2, 100, HELP_END_TOPIC, -1};
    HelpTopic t;
    for (int topic : topics) {
        if (find_help_topic(topic, t) && int(t.lines.size()) > HELP_MAX_LINES) std::abort();
    }
    if (find_help_topic(asked, t) && int(t.lines.size()) > HELP_MAX_LINES) std::abort();
    return 0;
}
