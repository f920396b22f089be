// Any bytes through the UTF-8 decoder. Checks: no fault; a decoded character
// used 1 to 4 of the bytes there were, is a valid code point, and encodes
// back into exactly those bytes (so no overlong or surrogate form passes).
#include <cstdlib>
#include <string>

#include "platform/codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t pos = 0;
    while (pos < size) {
        uint32_t cp = 0;
        int used = utf8_decode(data + pos, size - pos, cp);
        if (used == 0) break; // the data ends inside a character
        if (used < 0) {
            pos++;
            continue;
        }
        if (used > 4 || size_t(used) > size - pos) std::abort();
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) std::abort();
        std::string again;
        utf8_append(again, cp);
        if (again != std::string(reinterpret_cast<const char*>(data + pos), size_t(used)))
            std::abort();
        pos += size_t(used);
    }
    return 0;
}
