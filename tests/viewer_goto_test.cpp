// F5 in the viewer: parsing the answer and finding where a text line starts,
// with every kind of line end and across the scan's block boundaries.
#include <gtest/gtest.h>

#include <string>

#include "tests/viewer_test_file.h"
#include "viewer/view_goto.h"
#include "viewer/view_search.h"

TEST(ViewerGoto, ParsesLinesAndOffsets) {
    struct Case {
        const char* text;
        bool hexMode;
        bool ok;
        bool offset;
        int64_t value;
    } cases[] = {
        {"12", false, true, false, 12},   {" 7 ", false, true, false, 7},
        {"0x1F", false, true, true, 31},  {"0X10", true, true, true, 16},
        {"100", true, true, true, 100},   {"", false, false, false, 0},
        {"abc", false, false, false, 0},  {"12x", false, false, false, 0},
        {"0x", false, false, false, 0},   {"-3", false, false, false, 0},
        {"0xZZ", false, false, false, 0}, {"99999999999999999999", false, false, false, 0},
    };
    for (const Case& c : cases) {
        GotoTarget t;
        EXPECT_EQ(parse_goto(c.text, c.hexMode, t), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(t.offset, c.offset) << c.text;
        EXPECT_EQ(t.value, c.value) << c.text;
    }
}

TEST(ViewerGoto, FindsTheStartOfEachLine) {
    // Lines "a", "bb", "", "", "c", "d": ended by CR LF, LF CR, CR, CR, LF and the end.
    ViewTestFile t("a\r\nbb\n\r\r\rc\nd");
    struct Case {
        int64_t line;
        int64_t offset;
    } cases[] = {{0, 0}, {1, 0}, {2, 3}, {3, 7}, {4, 8}, {5, 9}, {6, 11}, {7, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(text_line_offset(t.file, c.line, nullptr), c.offset) << c.line;
}

TEST(ViewerGoto, ALineEndSplitAcrossBlocksCountsOnce) {
    std::string content(VIEW_SEARCH_BLOCK - 1, 'x');
    content += "\r\nnext\nlast"; // CR the last byte of the first block, LF the first of the next
    ViewTestFile t(content);
    EXPECT_EQ(text_line_offset(t.file, 2, nullptr), int64_t(VIEW_SEARCH_BLOCK) + 1);
    EXPECT_EQ(text_line_offset(t.file, 3, nullptr), int64_t(VIEW_SEARCH_BLOCK) + 6);
    EXPECT_EQ(text_line_offset(t.file, 4, nullptr), -1);
}

TEST(ViewerGoto, AFileEndingWithALineEndHasAnEmptyLastLine) {
    ViewTestFile t("one\ntwo\n");
    EXPECT_EQ(text_line_offset(t.file, 3, nullptr), 8);
    EXPECT_EQ(text_line_offset(t.file, 4, nullptr), -1);
}
