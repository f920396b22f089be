// Help compiler: readable help source (UTF-8) to the binary help file.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "help/help.h"
#include "platform/term.h"

namespace {

// UTF-8 to code page 437; characters it cannot hold are an error.
bool to_codepage(const std::string& in, std::string& out, std::string& error) {
    size_t i = 0;
    int line = 1;
    while (i < in.size()) {
        uint8_t c = uint8_t(in[i]);
        uint32_t cp;
        int n;
        if (c < 0x80) cp = c, n = 1;
        else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, n = 2;
        else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, n = 3;
        else if ((c & 0xF8) == 0xF0) cp = c & 0x07, n = 4;
        else {
            error = "line " + std::to_string(line) + ": bad UTF-8";
            return false;
        }
        if (i + size_t(n) > in.size()) {
            error = "line " + std::to_string(line) + ": truncated UTF-8";
            return false;
        }
        for (int k = 1; k < n; k++) cp = cp << 6 | (uint8_t(in[i + size_t(k)]) & 0x3F);
        i += size_t(n);
        if (cp == '\n') line++;
        if (cp < 0x80) {
            out += char(cp);
            continue;
        }
        int b = codepoint_to_codepage(437, cp);
        if (b < 0) {
            error = "line " + std::to_string(line) + ": character U+" + std::to_string(cp) +
                    " is not in code page 437";
            return false;
        }
        out += char(b);
    }
    return true;
}

} // namespace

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
    if (!to_codepage(text, converted, error)) {
        fprintf(stderr, "hlpc: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::vector<HelpTopic> topics = parse_help_source(converted, error);
    if (!error.empty()) {
        fprintf(stderr, "hlpc: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (topics.empty() || topics.back().topic != HELP_END_TOPIC) {
        fprintf(stderr, "hlpc: %s: the last topic must be @topic %d\n", argv[1], HELP_END_TOPIC);
        return 1;
    }
    std::vector<uint8_t> bytes = encode_help(topics);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        fprintf(stderr, "hlpc: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
