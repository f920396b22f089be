// Clipboard text both ways. Checks: no fault; desktop text becomes one line
// more than it has line ends; printable code page bytes and TAB survive the
// trip through UTF-8 (control bytes show as PC glyphs, which code page 850
// also holds as characters of their own, so they may come back as those).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "clipboard/clip_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    static const int pages[] = {437, 850};
    int codepage = pages[in.ConsumeBool() ? 1 : 0];
    std::string text = in.ConsumeRemainingBytesAsString();

    // (A line may hold CR and LF bytes: the glyphs the screen shows for them.)
    std::vector<std::string> lines = split_clip_text(text.data(), text.size());
    if (desktop_text_to_lines(text.data(), text.size(), codepage).size() != lines.size())
        std::abort();

    std::vector<const char*> pointers;
    for (const std::string& l : lines)
        pointers.push_back(l.c_str());
    (void)join_clip_lines(pointers.data(), int32_t(pointers.size()), codepage);

    std::string bytes;
    for (char c : text)
        if (uint8_t(c) >= 0x20 ? c != 0x7F : c == '\t') bytes += c;
    std::string utf8 = code_page_to_utf8(bytes.data(), bytes.size(), codepage);
    if (utf8_to_code_page(utf8.data(), utf8.size(), codepage) != bytes) std::abort();
    return 0;
}
