// Clock texts in 12- and 24-hour modes.
#include <gtest/gtest.h>

#include "terminal/clock.h"

TEST(Clock, TextsAsATable) {
    struct Row {
        int hour, minute, second, mode;
        const char* text;
    } rows[] = {
        {9, 5, 7, 24, " 9 05"},  {9, 5, 8, 24, " 9:05"},  {0, 30, 0, 12, "12:30a"},
        {12, 0, 0, 12, "12:00p"}, {13, 45, 0, 12, " 1:45p"}, {23, 59, 1, 24, "23 59"},
        {0, 0, 0, 24, " 0:00"},   {11, 59, 59, 12, "11 59a"},
    };
    for (const Row& r : rows) {
        struct tm t = {};
        t.tm_hour = r.hour;
        t.tm_min = r.minute;
        t.tm_sec = r.second;
        char out[16];
        format_clock(t, r.mode, out);
        EXPECT_STREQ(out, r.text) << r.hour << ":" << r.minute << ":" << r.second << " mode " << r.mode;
    }
}
