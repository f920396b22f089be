// The size column of a panel entry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "panels/draw.h"
#include "platform/files.h"

TEST(EntrySize, MarkersAndFigures) {
    // Each case is one entry and the text expected in the size column. A directory shows a marker
    // unless a summed size above zero is known. For example, 123456789 bytes over 1024 is about
    // 120563, so it shows as 120563K in the narrow eight-character column. The wide column holds
    // all nine digits.
    struct Case {
        const char* name;
        bool directory;
        bool sizeKnown;
        uint64_t size;
        bool wide;
        const char* expected;
    } cases[] = {
        {"sub", true, false, 0, false, "\x10SUBDIR\x11"},
        {"..", true, false, 0, false, "\x10UP-DIR\x11"},
        // Summed by Ctrl-Q: a total of 0 keeps the marker, anything else is shown.
        {"empty", true, true, 0, false, "\x10SUBDIR\x11"},
        {"full", true, true, 4096, false, "    4096"},
        {"full", true, true, 123456789, false, " 120563K"},
        {"zero.txt", false, false, 0, false, "       0"},
        {"big", false, false, 123456789, true, " 123456789"},
    };
    for (const Case& c : cases) {
        FileEntry e;
        e.name = const_cast<char*>(c.name);
        e.attributes = c.directory ? ATTR_DIRECTORY : 0;
        e.sizeKnown = c.sizeKnown;
        e.size = c.size;
        // The buffer has room for the ten-character wide figure plus its terminator.
        char out[24];
        format_entry_size(e, c.wide, out);
        EXPECT_EQ(std::string(out), c.expected) << c.name << " " << c.size;
    }
}
