// Display lines of the viewer: line ends, wrapping, backward movement,
// long lines, rows, pages and hex rows.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "tests/viewer_test_file.h"
#include "viewer/view_lines.h"

namespace {

constexpr int64_t NO_HINT = VIEW_NO_HINT;

ViewMode text_mode(int width, bool wrap) {
    ViewMode m;
    m.width = width;
    m.wrap = wrap;
    return m;
}

// Display-line starts from 0 to the end, walking forward.
std::vector<int64_t> walk_down(ViewFile& f, const ViewMode& m) {
    std::vector<int64_t> starts;
    for (int64_t s = 0; s < f.size; s = next_line_start(f, m, s))
        starts.push_back(s);
    return starts;
}

// Walks up from the end as End and Up do (one hint kept throughout) and
// checks every step against the starts found going down.
void expect_walk_up_agrees(ViewFile& f, const ViewMode& m, const std::vector<int64_t>& starts) {
    if (starts.empty()) return;
    int64_t hint = f.size;
    EXPECT_EQ(previous_line_start(f, m, f.size, hint), starts.back()) << "from the end";
    for (size_t i = starts.size() - 1; i > 0; i--) {
        ASSERT_EQ(previous_line_start(f, m, starts[i], hint), starts[i - 1])
            << "up from " << starts[i];
        int64_t fresh = NO_HINT;
        ASSERT_EQ(previous_line_start(f, m, starts[i], fresh), starts[i - 1])
            << "up from " << starts[i] << " without a hint";
    }
}

std::string row_text(ViewFile& f, const ViewMode& m, int64_t pos, int64_t skip = 0) {
    ViewRow row;
    view_row(f, m, pos, skip, row);
    return row.text;
}

} // namespace

TEST(ViewerLines, LineEndRules) {
    struct Case {
        std::string content;
        std::vector<int64_t> starts;
    } cases[] = {
        {"a\r\nb", {0, 3}},        // CR LF: one line end
        {"a\n\rb", {0, 3}},        // LF CR: one line end
        {"a\rb", {0, 2}},          // lone CR
        {"a\nb", {0, 2}},          // lone LF
        {"a\r\rb", {0, 2, 3}},     // CR CR: an empty line between
        {"a\n\nb", {0, 2, 3}},     // LF LF
        {"a\r\n\r\nb", {0, 3, 5}}, // two CR LF
        {"a\n\r\nb", {0, 3, 4}},   // LF CR, then a lone LF
        {"a\r\n\rb", {0, 3, 4}},   // CR LF, then a lone CR
        {"\r\r\n", {0, 1}},        // CR, then CR LF
        {"\n\r\n\r", {0, 2}},      // LF CR twice
        {"a\n", {0}},              // last line ended
        {"ab", {0}},               // last line not ended
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.content));
        ViewTestFile t(c.content);
        for (bool wrap : {true, false}) {
            ViewMode m = text_mode(80, wrap);
            EXPECT_EQ(walk_down(t.file, m), c.starts);
            expect_walk_up_agrees(t.file, m, c.starts);
        }
    }
    ViewTestFile t("ab\r\ncd");
    EXPECT_EQ(row_text(t.file, text_mode(80, true), 0), "ab");
    EXPECT_EQ(row_text(t.file, text_mode(80, true), 4), "cd");
}

TEST(ViewerLines, WrapsAtExactlyWidthColumns) {
    struct Case {
        std::string content;
        int width;
        bool wrap;
        std::vector<int64_t> starts;
        std::vector<std::string> rows;
        bool more; // the first row goes on past the right edge
    } cases[] = {
        {"0123456789\nX", 10, true, {0, 11}, {"0123456789", "X"}, false},
        {"0123456789A\nX", 10, true, {0, 10, 12}, {"0123456789", "A", "X"}, false},
        {"0123456789", 10, true, {0}, {"0123456789"}, false},
        {"abcdefg\tX", 8, true, {0, 8}, {"abcdefg ", "X"}, false},
        {"abcdefgh\tX", 12, true, {0, 8}, {"abcdefgh", "        X"}, false},
        {"0123456789A\nX", 10, false, {0, 12}, {"0123456789", "X"}, true},
        {"0123456789\nX", 10, false, {0, 11}, {"0123456789", "X"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content + (c.wrap ? " wrapped" : " unwrapped"));
        ViewTestFile t(c.content);
        ViewMode m = text_mode(c.width, c.wrap);
        ASSERT_EQ(walk_down(t.file, m), c.starts);
        for (size_t i = 0; i < c.starts.size(); i++)
            EXPECT_EQ(row_text(t.file, m, c.starts[i]), c.rows[i]);
        ViewRow row;
        view_row(t.file, m, 0, 0, row);
        EXPECT_EQ(row.more, c.more);
        expect_walk_up_agrees(t.file, m, c.starts);
    }
}

TEST(ViewerLines, RowsShowControlBytesAndScrollSideways) {
    ViewTestFile t(std::string("\0\a\b\x01Z\n\tabc\nab\n0123456789ABCDEF", 30));
    ViewMode wrap = text_mode(10, true), flat = text_mode(10, false);
    EXPECT_EQ(row_text(t.file, wrap, 0), "   \x01Z");
    EXPECT_EQ(row_text(t.file, flat, 6, 4), "    abc"); // the TAB straddles the left edge
    EXPECT_EQ(row_text(t.file, flat, 11, 4), "");       // all of it left of the edge
    ViewRow row;
    view_row(t.file, flat, 14, 4, row);
    EXPECT_EQ(row.text, "456789ABCD");
    EXPECT_TRUE(row.more);
    view_row(t.file, flat, 14, 8, row);
    EXPECT_EQ(row.text, "89ABCDEF");
    EXPECT_FALSE(row.more);
}

TEST(ViewerLines, BackwardAgreesWithForwardOverMixedLineEnds) {
    const char* ends[] = {"\r\n", "\n\r", "\r", "\n", "\r\r", "\n\n", "\n\r\n", "\r\n\r\n\r"};
    std::mt19937 rng(7);
    std::string content;
    for (int line = 0; line < 400; line++) {
        int len = int(rng() % 7 == 0 ? rng() % 300 : rng() % 40);
        for (int i = 0; i < len; i++)
            content += rng() % 9 == 0 ? '\t' : char('a' + rng() % 26);
        content += ends[rng() % 8];
    }
    content += "last line without an end";
    ViewTestFile t(content);
    for (ViewMode m : {text_mode(80, true), text_mode(13, true), text_mode(80, false)}) {
        SCOPED_TRACE(::testing::Message() << "width " << m.width << (m.wrap ? " wrapped" : ""));
        std::vector<int64_t> starts = walk_down(t.file, m);
        ASSERT_GT(starts.size(), 400u);
        expect_walk_up_agrees(t.file, m, starts);
        // The line holding any offset is the last start at or before it.
        for (int i = 0; i < 300; i++) {
            int64_t p = int64_t(rng() % content.size());
            int64_t expected = *(std::upper_bound(starts.begin(), starts.end(), p) - 1);
            int64_t hint = NO_HINT, itself = p;
            ASSERT_EQ(line_start_at(t.file, m, p, hint), expected) << "at " << p;
            ASSERT_EQ(line_start_at(t.file, m, p, itself), expected)
                << "at " << p << ", hint there";
        }
    }
}

// Stepping back n lines at once lands where n single steps land.
TEST(ViewerLines, StepBackManyLinesAgreesWithSingleSteps) {
    std::mt19937 rng(3);
    std::string content;
    for (int line = 0; line < 300; line++) {
        content += std::string(rng() % 3 == 0 ? rng() % 400 : rng() % 30, 'a' + char(line % 26));
        content += rng() % 2 ? "\r\n" : "\n";
    }
    content += std::string(size_t(3 * VIEW_LONG_LINE), 'z'); // a long last line
    ViewTestFile t(content);
    for (ViewMode m : {text_mode(80, true), text_mode(80, false), text_mode(17, true)}) {
        for (int i = 0; i < 60; i++) {
            int64_t pos = i == 0 ? t.file.size : int64_t(rng() % (content.size() + 1));
            int n = int(rng() % 40);
            int64_t hint = VIEW_NO_HINT, expected = pos;
            for (int k = 0; k < n && expected > 0; k++)
                expected = previous_line_start(t.file, m, expected, hint);
            int64_t fresh = VIEW_NO_HINT;
            ASSERT_EQ(step_back_lines(t.file, m, pos, n, fresh), n ? expected : pos)
                << n << " lines back from " << pos << " width " << m.width;
        }
    }
}

TEST(ViewerLines, LongLinesBreakEveryLongLineBytes) {
    const int64_t K = VIEW_LONG_LINE;
    ViewTestFile t("head\n" + std::string(size_t(3 * K + 100), 'x') + "\ntail");
    // Breaks where the K bytes before hold no line end: not at K ("head\n" is there).
    std::vector<int64_t> expected = {0, 5, 2 * K, 3 * K, 5 + 3 * K + 101};
    ViewMode flat = text_mode(80, false);
    std::vector<int64_t> starts = walk_down(t.file, flat);
    EXPECT_EQ(starts, expected);
    expect_walk_up_agrees(t.file, flat, starts);
    ViewMode wide = text_mode(4000, true);
    expect_walk_up_agrees(t.file, wide, walk_down(t.file, wide));
    EXPECT_TRUE(long_line_break(t.file, 2 * K));
    EXPECT_FALSE(long_line_break(t.file, K));
}

TEST(ViewerLines, LineEndingExactlyAtABreakGetsNoEmptyLine) {
    const int64_t K = VIEW_LONG_LINE;
    ViewTestFile t(std::string(size_t(K), 'y') + "\nz");
    std::vector<int64_t> expected = {0, K + 1};
    EXPECT_EQ(walk_down(t.file, text_mode(80, false)), expected);
    expect_walk_up_agrees(t.file, text_mode(80, false), expected);
}

// Opening a huge file and going to its end reads a fixed number of blocks.
TEST(ViewerLines, EndOfAHugeFileReadsFewBlocks) {
    static int reads;
    auto counting = [](std::FILE* s, int64_t offset, void* buffer, size_t n, int& err) -> size_t {
        reads++;
        std::fseek(s, long(offset), SEEK_SET);
        err = 0;
        return std::fread(buffer, 1, n, s);
    };
    int counts[2];
    int64_t sizes[2] = {int64_t(16) << 20, int64_t(1) << 30};
    for (int i = 0; i < 2; i++) {
        ViewTestFile t("start\n", sizes[i]); // sparse: zeros, no line ends
        auto saved = view_read_hook;
        view_read_hook = counting;
        reads = 0;
        for (ViewMode m : {text_mode(80, true), text_mode(80, false)}) {
            // End: 22 lines back from the end, a page of 23 rows with the last one empty.
            int64_t hint = VIEW_NO_HINT;
            int64_t top = step_back_lines(t.file, m, t.file.size, 22, hint);
            EXPECT_GT(top, t.file.size - 23 * VIEW_LONG_LINE);
            std::vector<ViewRow> rows(23);
            EXPECT_EQ(view_page(t.file, m, top, 23, 0, rows.data()), -1);
        }
        view_read_hook = saved;
        counts[i] = reads;
    }
    EXPECT_LT(counts[1], 500);           // unwrapped, each row is a 64 KiB piece
    EXPECT_LE(counts[1], counts[0] + 8); // no work grows with the size
}

TEST(ViewerLines, PageBottom) {
    struct Case {
        std::string content;
        int rows;
        int64_t bottom;
    } cases[] = {
        {"a\nb\nc", 5, -2}, // last line two rows above the last row
        {"a\nb\nc", 3, 5},  // last line in the last row: size
        {"a\nb\nc", 2, 4},  // more follows: the next start
        {"abc\n", 1, 4},    {"", 3, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.content) + " rows " + std::to_string(c.rows));
        ViewTestFile t(c.content);
        EXPECT_EQ(view_page(t.file, text_mode(80, true), 0, c.rows, 0, nullptr), c.bottom);
    }
}

TEST(ViewerLines, HexRows) {
    ViewTestFile t("ABCDEFGHIJKLMNOPQ\x01");
    EXPECT_EQ(hex_row_text(t.file, 0), "00000  41 42 43 44 \xB3 45 46 47 48 \xB3 49 4A 4B 4C \xB3 "
                                       "4D 4E 4F 50   ABCDEFGHIJKLMNOP");
    std::string tail = "00010  51 01" + std::string(51, ' ') + "Q." + std::string(14, ' ');
    EXPECT_EQ(hex_row_text(t.file, 16), tail);
    ViewMode hex;
    hex.hex = true;
    EXPECT_EQ(next_line_start(t.file, hex, 0), 16);
    EXPECT_EQ(next_line_start(t.file, hex, 16), 18);
    int64_t hint = 0;
    EXPECT_EQ(previous_line_start(t.file, hex, 7, hint), 0);
    EXPECT_EQ(previous_line_start(t.file, hex, 17, hint), 1);
    ViewRow row;
    view_row(t.file, hex, 18, 0, row);
    EXPECT_EQ(row.text, ""); // at the end: empty
    hex.width = 40;
    view_row(t.file, hex, 3, 0, row); // rows start wherever top stands
    EXPECT_EQ(row.text, "00003  44 45 46 47 \xB3 48 49 4A 4B \xB3 4C 4D"); // cut at W
}

TEST(ViewerLines, HexOffsetsPastFiveDigitsShiftTheRow) {
    ViewTestFile t("", 0x100020);
    std::string row = hex_row_text(t.file, 0x100010);
    EXPECT_EQ(row.size(), 80u);
    EXPECT_EQ(row.substr(0, 11), "100010  00 ");
    EXPECT_EQ(row.substr(64), std::string(16, '.'));
}

TEST(ViewerLines, MarksCoverTheMatchedBytes) {
    struct Case {
        std::string content;
        ViewMode mode;
        int64_t pos, skip;
        ViewMark mark;
        std::vector<std::pair<int, int>> spans;
    } cases[] = {
        {"xxabcxx", text_mode(80, true), 0, 0, {2, 5}, {{2, 5}}},
        {"\tabc", text_mode(80, true), 0, 0, {1, 4}, {{8, 11}}},
        {"xxabcx", text_mode(4, true), 0, 0, {2, 5}, {{2, 4}}},
        {"xxabcx", text_mode(4, true), 4, 0, {2, 5}, {{0, 1}}},
        {"xxabcxx", text_mode(80, false), 0, 2, {2, 5}, {{0, 3}}},
        {"xxabcxx", text_mode(80, false), 0, 0, {6, 6}, {}},
    };
    for (const Case& c : cases) {
        ViewTestFile t(c.content);
        ViewRow row;
        view_row(t.file, c.mode, c.pos, c.skip, row, c.mark);
        std::vector<std::pair<int, int>> spans;
        for (int i = 0; i < row.markCount; i++)
            spans.push_back({row.markFrom[i], row.markTo[i]});
        EXPECT_EQ(spans, c.spans) << c.content << " from " << c.pos;
    }
    ViewTestFile t("ABCDEFGHIJKLMNOPQ");
    ViewMode hex;
    hex.hex = true;
    ViewRow row;
    view_row(t.file, hex, 0, 0, row, ViewMark{3, 5});
    ASSERT_EQ(row.markCount, 2);
    EXPECT_EQ(row.markFrom[0], 16); // "44 | 45": hex digits of both bytes
    EXPECT_EQ(row.markTo[0], 23);
    EXPECT_EQ(row.markFrom[1], 66); // "DE"
    EXPECT_EQ(row.markTo[1], 68);
    EXPECT_EQ(column_of(t.file, 0, 3), 3);
    ViewTestFile tabs("\tab");
    EXPECT_EQ(column_of(tabs.file, 0, 2), 9);
}
