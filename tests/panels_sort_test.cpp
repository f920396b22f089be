// Sort orders with their tie-breaks, and the filter patterns.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "panels/panel.h"
#include "panels/sort.h"

namespace {

// One test entry. cls becomes sortClass, and 'A' and 'C' also set the directory and hidden
// attributes. size, date and time are the keys that the size and time orders read.
struct Spec {
    const char* name;
    char cls;
    uint64_t size;
    uint16_t date;
    uint16_t time;
};

// Builds a Panel at path over the specs in the order given, sorts it with mode and returns the
// names in the resulting order. Entries live in function-static arrays that every call reuses, so
// at most 64 specs fit and the names are copied into strings before returning.
std::vector<std::string> sorted(int mode, const std::vector<Spec>& specs,
                                const char* path = "C:\\x") {
    static FileEntry store[64];
    static FileEntry* ptrs[64];
    Panel p;
    snprintf(p.path, sizeof p.path, "%s", path);
    p.entries = ptrs;
    p.count = int(specs.size());
    for (size_t k = 0; k < specs.size(); k++) {
        store[k] = FileEntry();
        // The entry borrows the spec's string, so the specs must outlive the sort.
        store[k].name = const_cast<char*>(specs[k].name);
        store[k].sortClass = specs[k].cls;
        store[k].attributes = specs[k].cls == 'A'   ? ATTR_DIRECTORY
                              : specs[k].cls == 'C' ? ATTR_HIDDEN
                                                    : 0;
        store[k].size = specs[k].size;
        store[k].date = specs[k].date;
        store[k].time = specs[k].time;
        // The sorted order is read back through p.entries, which points at these slots.
        ptrs[k] = &store[k];
    }
    p.sort = mode;
    sort_panel(p);
    std::vector<std::string> names;
    for (int k = 0; k < p.count; k++)
        names.push_back(p.entries[k]->name);
    return names;
}

using Names = std::vector<std::string>;

} // namespace

// In every sorted mode the two class 'A' entries lead in the same order and the class 'C' entry
// "a" ends the list. Modes 5 to 8 reverse modes 0 to 3 within the class 'B' entries, ties
// included. Modes 4 and 9 keep the input order throughout.
TEST(Sort, OrdersWithTieBreaks) {
    const std::vector<Spec> files = {
        {"..", 'A', 0, 0, 0},        {"zeta", 'A', 0, 100, 0},   {"alpha", 'B', 10, 200, 5},
        {"README", 'B', 30, 200, 5}, {"a.bat", 'B', 30, 300, 1}, {"b.BAT", 'B', 20, 100, 9},
        {"a", 'C', 99, 400, 0},      {"zz", 'B', 10, 200, 5},
    };
    // Mode 0 compares names without regard to case. "a.bat" precedes "alpha" because '.' is below
    // 'l', and "README" falls between "b.BAT" and "zz".
    struct Row {
        int mode;
        Names expected;
    } rows[] = {
        {0, {"..", "zeta", "a.bat", "alpha", "b.BAT", "README", "zz", "a"}},
        {5, {"..", "zeta", "zz", "README", "b.BAT", "alpha", "a.bat", "a"}},
        // extension: no extension first (alpha README zz by name), then bat by name
        {1, {"..", "zeta", "alpha", "README", "zz", "a.bat", "b.BAT", "a"}},
        // time: newest date first, then latest time, then name
        {2, {"..", "zeta", "a.bat", "alpha", "README", "zz", "b.BAT", "a"}},
        {7, {"..", "zeta", "b.BAT", "zz", "README", "alpha", "a.bat", "a"}},
        {6, {"..", "zeta", "b.BAT", "a.bat", "zz", "README", "alpha", "a"}},
        // size: largest first, ties by name
        {3, {"..", "zeta", "a.bat", "README", "b.BAT", "alpha", "zz", "a"}},
        {8, {"..", "zeta", "zz", "alpha", "b.BAT", "README", "a.bat", "a"}},
        // unsorted keeps the order read
        {4, {"..", "zeta", "alpha", "README", "a.bat", "b.BAT", "a", "zz"}},
        {9, {"..", "zeta", "alpha", "README", "a.bat", "b.BAT", "a", "zz"}},
    };
    // Each row sorts the same files afresh, since sorted() reloads the static store on every call.
    for (const Row& r : rows)
        EXPECT_EQ(sorted(r.mode, files), r.expected) << "mode " << r.mode;
}

TEST(Sort, TieBreaksOfTheHostsNames) {
    // Names that differ only in case are told apart by their bytes, in every mode.
    const std::vector<Spec> files = {
        {"Readme", 'B', 5, 10, 0}, {"README", 'B', 5, 10, 0}, {"readme", 'B', 5, 10, 0}};
    // For modes 0 to 3 every key ties, so the byte tie-break decides: 'E' (0x45) is below 'e'
    // (0x65), which gives README, Readme, readme. Mode plus 5 reverses that order.
    for (int mode : {0, 1, 2, 3}) {
        EXPECT_EQ(sorted(mode, files, "C:\\"), (Names{"README", "Readme", "readme"})) << mode;
        EXPECT_EQ(sorted(mode + 5, files, "C:\\"), (Names{"readme", "Readme", "README"}))
            << mode + 5;
    }
    // Sizes beyond 32 bits; a high byte orders before the end of a name.
    const std::vector<Spec> more = {{"small", 'B', 1, 0, 0},
                                    {"huge", 'B', 5000000000ULL, 0, 0},
                                    {"big", 'B', 4294967296ULL, 0, 0},
                                    {"a", 'B', 1, 0, 0},
                                    {"a\xE9", 'B', 1, 0, 0}};
    // 5000000000 above 4294967296, both above 1, shows that sizes compare in full 64 bits. The
    // size-1 names then fall back to their name order.
    EXPECT_EQ(sorted(3, more, "C:\\"), (Names{"huge", "big", "a\xE9", "a", "small"}));
    // By name, the byte 0xE9 after 'a' sorts before the end of the name, and "big", "huge",
    // "small" follow alphabetically.
    EXPECT_EQ(sorted(0, more, "C:\\"), (Names{"a\xE9", "a", "big", "huge", "small"}));
    // The newer date wins over a later time of day.
    const std::vector<Spec> stamps = {{"old-late", 'B', 0, 100, 0xBF7D},
                                      {"new-early", 'B', 0, 101, 0}};
    // Date 101 beats date 100 even though the older entry carries the larger time value.
    EXPECT_EQ(sorted(2, stamps, "C:\\"), (Names{"new-early", "old-late"}));
    EXPECT_EQ(sorted(7, stamps, "C:\\"), (Names{"old-late", "new-early"}));
}

TEST(Sort, RootSortsEveryEntryAndHighBytesComeFirst) {
    std::vector<Spec> files = {{"b", 'B', 0, 0, 0},
                               {"\xE9t\xE9", 'B', 0, 0, 0},
                               {"ab", 'B', 0, 0, 0},
                               {"a", 'B', 0, 0, 0}};
    // At a root path all four entries take part, and the name starting with a byte above 0x7F
    // sorts ahead of the ASCII ones.
    EXPECT_EQ(sorted(0, files, "C:\\"), (Names{"\xE9t\xE9", "a", "ab", "b"}));
}

TEST(Sort, ProfileHasExtensionProfile) {
    std::vector<Spec> files = {
        {".profile", 'B', 0, 0, 0}, {"x.a", 'B', 0, 0, 0}, {"y", 'B', 0, 0, 0}};
    // A leading dot still starts an extension, so ".profile" has the extension "profile", which
    // sorts after "a". "y" has no extension and comes first.
    EXPECT_EQ(sorted(1, files, "C:\\"), (Names{"y", "x.a", ".profile"}));
}

// A comparison says what its own mode says, whatever panel was sorted last.
TEST(Sort, ComparisonFollowsItsModeAlone) {
    // Everything but name and size stays as constructed.
    FileEntry a, b;
    a.name = const_cast<char*>("apple");
    b.name = const_cast<char*>("banana");
    const int modes[] = {SORT_NAME, SORT_RNAME, SORT_SIZE, SORT_RSIZE};
    for (int sortedLast : {SORT_NAME, SORT_RNAME}) {
        // An unrelated panel is sorted first, so any state a sort leaves behind would show in the
        // direct comparisons that follow.
        sorted(sortedLast, {{"x", 'B', 1, 0, 0}, {"y", 'B', 2, 0, 0}});
        for (int mode : modes) {
            // By name apple precedes banana, giving -1. SORT_RSIZE puts the smaller apple first,
            // also -1. SORT_RNAME and SORT_SIZE give 1.
            int expected = mode == SORT_NAME || mode == SORT_RSIZE ? -1 : 1;
            if (mode == SORT_SIZE || mode == SORT_RSIZE)
                b.size = 1, a.size = 0;
            else
                a.size = b.size = 0;
            // Larger sizes come first, so apple (0 bytes) follows banana (1 byte) by size.
            EXPECT_EQ(compare_entries(mode, a, b), expected) << mode << " after " << sortedLast;
            // The results must be exactly 1 or -1 here, and swapping the operands must negate
            // them.
            EXPECT_EQ(compare_entries(mode, b, a), -expected) << mode << " after " << sortedLast;
        }
    }
}

// Patterns are split on spaces or tabs, and the first one the name matches decides; a leading '!'
// turns that match into a rejection. A name that matches no pattern is rejected, as is every name
// under an empty or blank filter. An unclosed '[' is taken literally, so "[abc" matches itself and
// "[a-" does not match "a". A lone "!" does not match "a", which lets "! *" fall through to "*".
TEST(Filter, FirstMatchingPatternDecides) {
    struct Row {
        const char* filter;
        const char* name;
        bool accepted;
    } rows[] = {
        {"*.txt", "a.txt", true},  {"*.txt", "a.c", false},   {"!*.bak *", "x.bak", false},
        {"!*.bak *", "x.c", true}, {"*.c !x*", "x1.c", true}, {"!x* *.c", "x1.c", false},
        {"!x* *.c", "y.c", true},  {"", "a", false},          {"*.c ", "", true},
        {"[a-", "a", false},       {"[abc", "[abc", true},    {"*", "", true},
        {"x[", "x[", true},        {"*[", "ab[", true},       {"]", "]", true},
        {"[!", "[!", true},        {"   ", "a", false},       {"!", "a", false},
        {"! *", "a", true},        {"!*", "a", false},        {"a\t!a*", "ab", false},
    };
    for (const Row& r : rows) {
        Panel p;
        // Each row starts with a fresh Panel.
        set_filter(p, r.filter);
        EXPECT_EQ(filter_accepts(p, r.name), r.accepted) << r.filter << " / " << r.name;
        set_filter(p, "");
    }
}

// 45 patterns p0 to p44 are given and only the first 40 are kept. p39 is the last one stored, and
// p40 matches nothing and is rejected.
TEST(Filter, KeepsFortyPatterns) {
    std::string text;
    for (int i = 0; i < 45; i++)
        text += "p" + std::to_string(i) + " ";
    // Drops the trailing separator.
    text.pop_back();
    Panel p;
    set_filter(p, text.c_str());
    EXPECT_EQ(p.filterCount, 40);
    EXPECT_STREQ(p.filterPatterns[39], "p39");
    EXPECT_TRUE(filter_accepts(p, "p39"));
    EXPECT_FALSE(filter_accepts(p, "p40"));
    set_filter(p, "");
}
