// Sort orders with their tie-breaks, and the filter patterns.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "panels/panel.h"
#include "panels/sort.h"

namespace {

struct Spec {
    const char* name;
    char cls;
    uint64_t size;
    uint16_t date;
    uint16_t time;
};

std::vector<std::string> sorted(int mode, const std::vector<Spec>& specs, const char* path = "C:\\x") {
    static FileEntry store[64];
    static FileEntry* ptrs[64];
    Panel p;
    snprintf(p.path, sizeof p.path, "%s", path);
    p.entries = ptrs;
    p.count = int(specs.size());
    for (size_t k = 0; k < specs.size(); k++) {
        store[k] = FileEntry();
        snprintf(store[k].name, sizeof store[k].name, "%s", specs[k].name);
        store[k].sortClass = specs[k].cls;
        store[k].attributes = specs[k].cls == 'A' ? ATTR_DIRECTORY : specs[k].cls == 'C' ? ATTR_HIDDEN : 0;
        store[k].size = specs[k].size;
        store[k].date = specs[k].date;
        store[k].time = specs[k].time;
        ptrs[k] = &store[k];
    }
    p.sort = mode;
    sort_panel(p);
    std::vector<std::string> names;
    for (int k = 0; k < p.count; k++) names.push_back(p.entries[k]->name);
    return names;
}

using Names = std::vector<std::string>;

} // namespace

TEST(Sort, OrdersWithTieBreaks) {
    const std::vector<Spec> files = {
        {"..", 'A', 0, 0, 0},         {"zeta", 'A', 0, 100, 0},  {"alpha", 'B', 10, 200, 5},
        {"README", 'B', 30, 200, 5},  {"a.bat", 'B', 30, 300, 1}, {"b.BAT", 'B', 20, 100, 9},
        {"a", 'C', 99, 400, 0},       {"zz", 'B', 10, 200, 5},
    };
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
        // size: largest first, ties by name
        {3, {"..", "zeta", "a.bat", "README", "b.BAT", "alpha", "zz", "a"}},
        {8, {"..", "zeta", "zz", "alpha", "b.BAT", "README", "a.bat", "a"}},
        // unsorted keeps the order read
        {4, {"..", "zeta", "alpha", "README", "a.bat", "b.BAT", "a", "zz"}},
        {9, {"..", "zeta", "alpha", "README", "a.bat", "b.BAT", "a", "zz"}},
    };
    for (const Row& r : rows) EXPECT_EQ(sorted(r.mode, files), r.expected) << "mode " << r.mode;
}

TEST(Sort, RootSortsEveryEntryAndHighBytesComeFirst) {
    std::vector<Spec> files = {{"b", 'B', 0, 0, 0}, {"\xE9t\xE9", 'B', 0, 0, 0}, {"ab", 'B', 0, 0, 0},
                               {"a", 'B', 0, 0, 0}};
    EXPECT_EQ(sorted(0, files, "C:\\"), (Names{"\xE9t\xE9", "a", "ab", "b"}));
}

TEST(Sort, ProfileHasExtensionProfile) {
    std::vector<Spec> files = {{".profile", 'B', 0, 0, 0}, {"x.a", 'B', 0, 0, 0}, {"y", 'B', 0, 0, 0}};
    EXPECT_EQ(sorted(1, files, "C:\\"), (Names{"y", "x.a", ".profile"}));
}

TEST(Filter, FirstMatchingPatternDecides) {
    struct Row {
        const char* filter;
        const char* name;
        bool accepted;
    } rows[] = {
        {"*.txt", "a.txt", true},   {"*.txt", "a.c", false},     {"!*.bak *", "x.bak", false},
        {"!*.bak *", "x.c", true},  {"*.c !x*", "x1.c", true},   {"!x* *.c", "x1.c", false},
        {"!x* *.c", "y.c", true},   {"", "a", false},            {"*.c ", "", true},
        {"[a-", "a", false},        {"[abc", "[abc", true},      {"*", "", true},
    };
    for (const Row& r : rows) {
        Panel p;
        set_filter(p, r.filter);
        EXPECT_EQ(filter_accepts(p, r.name), r.accepted) << r.filter << " / " << r.name;
        set_filter(p, "");
    }
}

TEST(Filter, KeepsFortyPatterns) {
    std::string text;
    for (int i = 0; i < 45; i++) text += "p" + std::to_string(i) + " ";
    text.pop_back();
    Panel p;
    set_filter(p, text.c_str());
    EXPECT_EQ(p.filterCount, 40);
    EXPECT_STREQ(p.filterPatterns[39], "p39");
    EXPECT_TRUE(filter_accepts(p, "p39"));
    EXPECT_FALSE(filter_accepts(p, "p40"));
    set_filter(p, "");
}
