// Help compiler: readable help source (UTF-8) to the binary help file.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "help/help.h"
#include "platform/term.h"

// Converts the whole source from UTF-8 to code page 437, then parses it, then encodes it. Exits
// with 2 on wrong usage and 1 on any error.
int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: hlpc SOURCE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        fprintf(stderr, "hlpc: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string converted, error;
    if (!help_source_to_codepage(text, converted, error)) {
        fprintf(stderr, "hlpc: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::vector<HelpTopic> topics = parse_help_source(converted, error);
    // parse_help_source returns an empty list both on error and for a source with no topics, so
    // the error text is what tells the two apart.
    if (!error.empty()) {
        fprintf(stderr, "hlpc: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // The end record must come last, because find_help_topic falls back to it for topics that are
    // not found.
    if (topics.empty() || topics.back().topic != HELP_END_TOPIC) {
        fprintf(stderr, "hlpc: %s: the last topic must be @topic %d\n", argv[1], HELP_END_TOPIC);
        return 1;
    }
    std::vector<uint8_t> bytes = encode_help(topics);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // The stream state covers both an open that failed and a write that failed.
    if (!out) {
        fprintf(stderr, "hlpc: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
