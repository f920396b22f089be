// Any bytes as the help compiler's source. Checks: no fault, and what it
// compiles loads back with the same lines for every topic a reader can reach.
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "help/help.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string source(reinterpret_cast<const char*>(data), size), text, error;
    if (!help_source_to_codepage(source, text, error)) return 0;
    std::vector<HelpTopic> topics = parse_help_source(text, error);
    if (!error.empty()) return 0;
    load_help_bytes(encode_help(topics));
    std::set<int> seen;
    for (const HelpTopic& t : topics) {
        // A reader stops at the first record of a number, or at the end record.
        if (!seen.insert(t.topic).second) continue;
        HelpTopic got;
        if (!find_help_topic(t.topic, got)) std::abort();
        if (got.topic != t.topic || got.lines != t.lines) std::abort();
        if (t.topic == HELP_END_TOPIC) break;
    }
    return 0;
}
