// Texts cut in their middle to fit a width.
#include <gtest/gtest.h>

#include "core/base/text_fit.h"

TEST(TextFit, ShortenMiddleKeepsStartAndEnd) {
    struct Case {
        const char* text;
        int n;
        const char* shown;
    } cases[] = {
        {"abcdef", 6, "abcdef"},                                   // fits
        {"abcdef", 10, "abcdef"},                                  // fits with room
        {"abcdefghij", 9, "abc...hij"},                            // 6 kept: 3 and 3
        {"abcdefghij", 8, "abc...ij"},                             // the start gets the odd one
        {"abcdefghij", 5, "a...j"},     {"abcdefghij", 4, "abcd"}, // too narrow for "..."
        {"abcdefghij", 0, ""},          {"abcdefghij", -3, ""},    {"", 3, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shorten_middle(c.text, c.n), c.shown) << c.text << " in " << c.n;
}
