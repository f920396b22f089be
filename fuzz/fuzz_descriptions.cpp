// Any bytes as a descript.ion file, line by line. Checks: no fault, and a
// line written for a parsed name and text parses back into the same.
#include <cstdlib>
#include <string>

#include "fileops/descriptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string content(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        end = end == std::string::npos ? content.size() : end + 1;
        std::string line = content.substr(start, end - start), name, text;
        start = end;
        if (!parse_description_line(line, name, text)) continue;
        std::string written = format_description_line(name, text), name2, text2;
        if (!parse_description_line(written, name2, text2)) std::abort();
        if (name2 != name) std::abort();
        // The text keeps its line end; one is added when it had none.
        if (text2 != text && text2 != text + "\r\n") std::abort();
    }
    return 0;
}
