/*
 * Table tests for the string helpers: wildcard_match with its case folding, sets and unbalanced
 * brackets; format_number's comma grouping and its K, M, G and E suffixes for a given width;
 * shorten_text, trim_blanks and replace_text; and the backslash and dot-name path helpers. Where a
 * helper has both a char-buffer form and a std::string form, each row runs through both, and the
 * two must give the same result. duplicate_string is checked for copying into the program pool and
 * for leaving the pool consistent after pool_free.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/pool.h"
#include "core/base/strings.h"

namespace {

struct MatchCase {
    const char* pattern;
    std::string name;
    bool expected;
};

// Characters that differ only in bit 5 (0x20) match, so "a?c" matches "ABC" and "1" (0x31) matches
// "\x11". In a set, a "-" at either end leaves that end of the range open: "[-c]" takes "\x01",
// and "[a-]" takes "\xff" but not "0". "^" negates only in first place, "[z-a]" takes nothing, and
// "[]" matches no character.
TEST(WildcardMatch, Table) {
    const MatchCase cases[] = {
        {"*.TXT", "readme.txt", true},
        {"*.TXT", "readme.txt2", false},
        {"a?c", "ABC", true},
        {"a?c", "AC", false},
        {"?", "", false},
        {"*a*", "xyAz", true},
        {"*a*", "a", true},
        {"*a*", "xyz", false},
        {"[a-c]*", "beta", true},
        {"[a-c]*", "Beta", true},
        {"[a-c]*", "delta", false},
        {"[^a-c]*", "delta", true},
        {"[^a-c]*", "alpha", false},
        {"[^a-c]*", "Alpha", false},
        {"*", "", true},
        {"**", "", true},
        {"*?", "", false},
        {"*?", "x", true},
        {"ab*c", "abcd", false},
        {"ab*c", "abxc", true},
        {"ab*c", "abc", true},
        {"", "", true},
        {"", "a", false},
        {"abc", "ab", false},
        {"ab", "abc", false},
        {"*.*", "readme", false},
        {"*.*", "read.me", true},
        // bit 5 pairs a few non-letters too
        {"@", "`", true},
        {"[", "{", true},
        {"_", "\x7f", true},
        {"1", "\x11", true},
        {"1", "2", false},
        // sets
        {"[]", "x", false},
        {"[]x", "x", false},
        {"[abc]", "B", true},
        {"[abc]", "[", false},
        {"[-c]x", "ax", true},
        {"[-c]x", "\x01x", true},
        {"[-c]x", "dx", false},
        {"[a-]", "z", true},
        {"[a-]", "\xff", true},
        {"[a-]", "0", false},
        {"[-]", "\x80", true},
        {"[^a^b]", "a", false},
        {"[^a^b]", "b", true},
        {"[^a^b]", "c", true},
        {"[z-a]", "m", false},
        {"[A-Z]:*", "c:\\os2", true},
        {"[A-Z]:*", "os2", false},
        {"d[0-9]", "d3", true},
        {"d[0-9]", "D3", true},
        {"d[0-9]", "d12", false},
        {"d[0-9]", "dx", false},
        {"[0-9][0-9]", "42", true},
        // unbalanced brackets are plain characters
        {"[abc", "[abc", true},
        {"[abc", "a", false},
        {"a]", "a]", true},
        {"*[", "x[", true},
        {"[a-c", "[A-C", true},
        {"x[^", "x[^", true},
        // equal characters come before a set: "[" takes "[" (and "{") as itself
        {"[a]", "[a]", true},
        {"[a]", "{a]", true},
        {"[a]", "a", true},
        {"x[a-c]", "x{a-c]", true},
        {"x[a-c]", "xb", true},
        // a star is always a wildcard, also where the name holds a star
        {"*", "*x", true},
        {"*x", "*x", true},
        {"a*", "a", true},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(wildcard_match(c.pattern, c.name.c_str()), c.expected)
            << "pattern '" << c.pattern << "' name '" << c.name << "'";
}

// Each "?" takes exactly one character: 300 of them match the 300-character name, while 299 or 301
// do not. The last call puts 600 stars before a set, and the set must still match the final
// character.
TEST(WildcardMatch, LongNames) {
    std::string longName(300, 'a');
    EXPECT_TRUE(wildcard_match("*", longName));
    EXPECT_TRUE(wildcard_match(std::string(300, '?'), longName));
    EXPECT_FALSE(wildcard_match(std::string(299, '?'), longName));
    EXPECT_FALSE(wildcard_match(std::string(301, '?'), longName));
    EXPECT_TRUE(wildcard_match("a*a", longName));
    std::string tail = longName + ".txt";
    EXPECT_TRUE(wildcard_match("*.TXT", tail));
    EXPECT_FALSE(wildcard_match("*.doc", tail));
    // Many stars over a long name that almost matches must not take exponential time.
    EXPECT_FALSE(wildcard_match("*a*a*a*a*a*a*a*a*a*a*a*a*b", longName));
    EXPECT_TRUE(wildcard_match("*a*a*a*a*a*a*a*a*a*a*a*a*a", longName));
    std::string pattern(600, '*');
    EXPECT_TRUE(wildcard_match(pattern + "[a]", longName));
}

struct NumberCase {
    uint64_t value;
    int width;
    const char* expected;
};

// Where the grouped digits are not used, each step divides by 1024, truncating, and moves to the
// next suffix. For 1234567 in width 7, 1234567/1024 = 1205.6, giving "1,205K". 2^40 in width 7
// reads "1,024G", and 2^64-1 in width 4 is 15.99 after dividing by 2^60, giving "15E". Values
// below 2^32 stop at M, so 4294967295 in width 4 is still "4,095M".
TEST(FormatNumber, Table) {
    const NumberCase cases[] = {
        {1234567, 10, "1,234,567"},
        {1234567, 7, "1,205K"},
        {100000000, 10, "100,000,000"},
        {100000001, 10, "97,656K"},
        {0, 5, "0"},
        {999, 3, "999"},
        {1000, 3, "1,000"},
        {1001, 3, "0K"},
        {123, 0, "0K"},
        {4294967295u, 13, "4,294,967,295"},
        {4294967295u, 14, "4,294,967,295"},
        {4294967295u, 10, "4,194,303K"},
        {4294967295u, 7, "4,095M"},
        {4294967295u, 4, "4,095M"},
        {200000000, 4, "190M"},
        // beyond 32 bits
        {1000000000000ull, 17, "1,000,000,000,000"},
        {1000000000000ull, 13, "976,562,500K"},
        {1000000000000ull, 10, "953,674M"},
        {1099511627776ull, 7, "1,024G"},
        {5000000000ull, 4, "4G"},
        {18446744073709551615ull, 26, "18,014,398,509,481,983K"},
        {18446744073709551615ull, 4, "15E"},
    };
    for (const NumberCase& c : cases) {
        char buf[FORMAT_NUMBER_SIZE];
        EXPECT_STREQ(format_number(c.value, buf, c.width), c.expected)
            << c.value << " in width " << c.width;
        // The string overload must give the same text as the buffer overload.
        EXPECT_EQ(format_number(c.value, c.width), c.expected);
    }
}

TEST(FormatNumber, ThirtyTwoBitValuesFollowTheOldLimits) {
    // Whatever the width, a 32-bit value never takes a suffix beyond M and fits the old rule.
    for (int width = 1; width <= 16; ++width) {
        std::string s = format_number(4294967295u, width);
        char last = s.back();
        EXPECT_TRUE(last == 'K' || last == 'M' || (last >= '0' && last <= '9')) << s;
    }
}

struct ShortenCase {
    std::string text;
    int n;
    std::string expected;
};

// A path keeps its drive and root "C:\" and replaces leading directories with "...". In width 24,
// the 25-character path drops "OS2\" (4 characters) and adds "..." (3), giving 24; in width 20 it
// also drops "APPS". Other text is cut to n-1 characters plus a 0x10 byte, as the 30-character
// message in width 20 shows.
TEST(ShortenText, Table) {
    std::string message = "This message has thirty chars";
    message += ".";
    ASSERT_EQ(message.size(), 30u);
    const ShortenCase cases[] = {
        {"C:\\OS2\\APPS\\DATA\\PROJECTS", 20, "C:\\...\\DATA\\PROJECTS"},
        {"C:\\OS2\\APPS\\DATA\\PROJECTS", 25, "C:\\OS2\\APPS\\DATA\\PROJECTS"},
        {"C:\\OS2\\APPS\\DATA\\PROJECTS", 24, "C:\\...APPS\\DATA\\PROJECTS"},
        {"C:\\OS2\\APPS\\DATA\\PROJECTS", 6, "C:\\..."},
        {"C:\\OS2\\APPS\\DATA\\PROJECTS", 3, "C:\x10"},
        {message, 20, message.substr(0, 19) + "\x10"},
        {"short", 20, "short"},
        {"abc", 0, ""},
        {"ab", 1, "\x10"},
    };
    for (const ShortenCase& c : cases) {
        char buf[256];
        std::strcpy(buf, c.text.c_str());
        shorten_text(buf, c.n);
        EXPECT_EQ(std::string(buf), c.expected) << c.text << " to " << c.n;
        // Whatever the row, the result never exceeds n characters.
        EXPECT_LE(std::strlen(buf), size_t(c.n));
        std::string s = c.text;
        shorten_text(s, c.n);
        EXPECT_EQ(s, c.expected) << c.text << " to " << c.n;
    }
}

// Space, tab, CR, LF, vertical tab and form feed are removed, but only from the two ends. An inner
// blank stays, and a control character such as \x01 is not treated as a blank.
TEST(TrimBlanks, Table) {
    const std::pair<std::string, std::string> cases[] = {
        {"  a b \t\r\n", "a b"}, {"   ", ""},        {"", ""}, {"x", "x"},
        {"\v\fx y\v", "x y"},    {"\x01x", "\x01x"},
    };
    for (const auto& [in, out] : cases) {
        char buf[64];
        std::strcpy(buf, in.c_str());
        trim_blanks(buf);
        EXPECT_EQ(std::string(buf), out);
        std::string s = in;
        trim_blanks(s);
        EXPECT_EQ(s, out);
    }
}

// replace_text removes n characters at position and inserts the text there, so "copy x y" at 5
// with n of 1 replaces "x" with "abc". An n past the end removes everything to the end ("abc", 1,
// 99 gives "aZ"), and a position past the end appends.
TEST(ReplaceText, GrowsShrinksAndClips) {
    struct Case {
        const char* text;
        const char* insertion;
        int position, n;
        const char* expected;
    } cases[] = {
        {"copy x y", "abc", 5, 1, "copy abc y"},
        {"copy x y", "", 4, 2, "copy y"},
        {"copy", " file", 4, 0, "copy file"},
        {"copy", "!", 0, 0, "!copy"},
        {"abc", "Z", 1, 99, "aZ"},
        {"abc", "Z", 10, 1, "abcZ"},
        {"", "new", 0, 0, "new"},
    };
    for (const Case& c : cases) {
        char buf[64];
        std::strcpy(buf, c.text);
        replace_text(buf, c.insertion, c.position, c.n);
        EXPECT_STREQ(buf, c.expected) << c.text << " at " << c.position;
    }
}

// A backslash is added only when the text does not already end in one; empty text becomes a lone
// "\".
TEST(PathHelpers, AddBackslash) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "\\"}, {"C:", "C:\\"}, {"C:\\", "C:\\"}, {"C:\\OS2", "C:\\OS2\\"}};
    for (const auto& [in, out] : cases) {
        char buf[32];
        std::strcpy(buf, in.c_str());
        add_backslash(buf);
        EXPECT_EQ(std::string(buf), out);
        std::string s = in;
        add_backslash(s);
        EXPECT_EQ(s, out);
    }
}

// True only when the last component is exactly "." or "..". "C:\a\.." and "\.." count, while
// "...", ".x", "a." and "..\a" do not.
TEST(PathHelpers, IsDotName) {
    const std::pair<const char*, bool> cases[] = {
        {".", true},     {"..", true},          {"C:\\a\\..", true}, {"C:\\a\\.", true},
        {"...", false},  {"C:\\a\\...", false}, {"C:\\.x", false},   {"", false},
        {"C:\\", false}, {"a.", false},         {"\\..", true},      {"..\\a", false},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(is_dot_name(path), expected) << path;
}

// The copy must be a different pointer that lies between the pool's base and its committed end. A
// null source gives an allocated empty string rather than null, and pool_check runs after both
// blocks are freed.
TEST(DuplicateString, CopiesIntoThePool) {
    const char* text = "C:\\WORK\\PROJECT";
    char* copy = duplicate_string(text);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, text);
    EXPECT_NE(copy, text);
    const Pool& pool = program_pool();
    EXPECT_GE(copy, pool.base);
    EXPECT_LT(copy, pool.base + pool.committed);
    char* empty = duplicate_string(nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    pool_free(copy);
    pool_free(empty);
    EXPECT_TRUE(pool_check(program_pool()));
}

} // namespace
