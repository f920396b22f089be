// The viewer's search: case folding of a-z only, block boundaries, and the
// same answers as a byte-by-byte comparison.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/viewer_test_file.h"
#include "viewer/view_search.h"

namespace {

// Only a to z are folded, by subtracting 32. Bytes such as 0xE4 and '{' stay as they are.
int fold_byte(unsigned char c) {
    return c >= 'a' && c <= 'z' ? c - 32 : c;
}

// The comparison at every offset in turn.
int64_t find_bytewise(const std::string& content, int64_t from, const std::string& text) {
    // A negative start counts as 0. A match cut short by the end of the content fails. An empty
    // text matches at the start only if the start lies before the end.
    for (int64_t p = from < 0 ? 0 : from; p < int64_t(content.size()); p++) {
        size_t k = 0;
        while (k < text.size() && size_t(p) + k < content.size() &&
               fold_byte(content[size_t(p) + k]) == fold_byte(text[k]))
            k++;
        if (k == text.size()) return p;
    }
    return VIEW_SEARCH_NOT_FOUND;
}

} // namespace

// The content is 23 bytes. '[' and '{' differ by 32 but are not folded into each other, and 0xC4
// and 0xE4 each match only themselves. An empty text at 23 is not found because 23 is the size.
TEST(ViewerSearch, FoldsOnlyLettersAToZ) {
    ViewTestFile t("xx ABC yy aBc \xC4\xE4 [{ end");
    struct Case {
        const char* text;
        int64_t from;
        int64_t found;
    } cases[] = {
        {"abc", 0, 3},   {"abc", 4, 10}, {"ABC", 11, -1}, {"ab", 0, 3},    {"\xE4", 0, 15},
        {"\xC4", 0, 14}, {"{", 0, 18},   {"[{", 0, 17},   {"END", 0, 20},  {"d", 22, 22},
        {"", 5, 5},      {"", 23, -1},   {"x", 99, -1},   {"endx", 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(viewer_find(t.file, c.from, c.text, nullptr), c.found)
            << ::testing::PrintToString(std::string(c.text)) << " from " << c.from;
}

// B is the search block size. Each needle sits in a different spot relative to a block boundary,
// and each search starts just past the previous match.
TEST(ViewerSearch, FindsMatchesAcrossBlockBoundaries) {
    const int64_t B = int64_t(VIEW_SEARCH_BLOCK);
    std::string content(size_t(2 * B + 500), 'x');
    content.replace(size_t(B - 3), 6, "NeEdLe");       // straddles the first boundary
    content.replace(size_t(2 * B - 1), 6, "needle");   // one byte before the second
    content.replace(size_t(2 * B + 100), 6, "NEEDLE"); // whole in the last block
    ViewTestFile t(content);
    EXPECT_EQ(viewer_find(t.file, 0, "needle", nullptr), B - 3);
    EXPECT_EQ(viewer_find(t.file, B - 2, "needle", nullptr), 2 * B - 1);
    EXPECT_EQ(viewer_find(t.file, 2 * B, "needle", nullptr), 2 * B + 100);
    EXPECT_EQ(viewer_find(t.file, 2 * B + 101, "needle", nullptr), VIEW_SEARCH_NOT_FOUND);
    // "xneedlex" must also match the 'x' bytes on both sides, one before and one after the needle.
    EXPECT_EQ(viewer_find(t.file, 0, "xneedlex", nullptr), B - 4);
    EXPECT_EQ(viewer_find(t.file, B, "xneedlex", nullptr), 2 * B - 2);
}

TEST(ViewerSearch, AgreesWithTheBytewiseComparison) {
    const int64_t B = int64_t(VIEW_SEARCH_BLOCK);
    std::mt19937 rng(11);
    const char alphabet[] = "abAB\t\n";
    std::string content(size_t(2 * B + 777), ' ');
    for (char& c : content)
        c = alphabet[rng() % 6];
    ViewTestFile t(content);
    for (int i = 0; i < 200; i++) {
        std::string text;
        // The text draws from a, b, A and B, and from the tab as well on every tenth pass. It
        // never holds a newline, though the content does.
        size_t len = 1 + rng() % 12;
        for (size_t k = 0; k < len; k++)
            text += "abAB\t"[rng() % (i % 10 == 0 ? 5 : 4)];
        // Starting points near the block boundaries as well as anywhere.
        int64_t from =
            i % 3 == 0 ? int64_t(rng() % content.size()) : (1 + i % 2) * B - int64_t(rng() % 16);
        ASSERT_EQ(viewer_find(t.file, from, text.c_str(), nullptr),
                  find_bytewise(content, from, text))
            << text << " from " << from;
    }
}

TEST(ViewerSearch, StopsWhenAsked) {
    ViewTestFile t(std::string(size_t(VIEW_SEARCH_BLOCK) * 3, 'x'));
    // asked is static so that the captureless lambda can use it.
    static int asked;
    asked = 0;
    auto stopSecond = []() { return ++asked == 2; };
    // The callback returns true on its second call, so the search stops with VIEW_SEARCH_STOPPED
    // instead of reporting not found.
    EXPECT_EQ(viewer_find(t.file, 0, "y", stopSecond), VIEW_SEARCH_STOPPED);
    EXPECT_EQ(asked, 2);
}
