// The file finder's search over a whole drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/tree_test_support.h"
#include "tree/file_find.h"

using namespace treetest;

namespace {

using Paths = std::vector<std::string>;

// Searches all of drive T: with no hooks and expects 0, a completed search. max defaults to
// FIND_RESULTS_MAX.
Paths search(const char* pattern, bool hidden = false, int max = FIND_RESULTS_MAX) {
    FindHooks none;
    Paths results;
    EXPECT_EQ(find_files("T:", pattern, hidden, none, results, max), 0);
    return results;
}

// Result order follows the traversal, so lists are compared sorted unless order is what is tested.
Paths sorted(Paths p) {
    std::sort(p.begin(), p.end());
    return p;
}

// A small drive: files at the root and at several depths.
void fixture(const TempDrive& d) {
    d.dirs({"etc/conf.d", "home/ann/.cfg", "home/bob", "src/a1", "src/b2", "src/c3"});
    for (const char* f :
         {"boot.ini", "etc/dk.ini", "etc/conf.d/net.INI", "home/ann/.cfg/x.ini",
          "home/ann/notes.txt", "home/bob/a.txt", "home/bob/b.txt", "home/bob/c.txt",
          "src/a1/main.c", "src/b2/z.c", "src/c3/q.h", "src/readme", "src/README"})
        d.file(f);
}

} // namespace

TEST(FileFind, PatternsAndSets) {
    TempDrive drive;
    fixture(drive);
    struct Case {
        const char* pattern;
        Paths expected;
    } cases[] = {
        {"*.ini", {"T:\\boot.ini", "T:\\etc\\conf.d\\net.INI", "T:\\etc\\dk.ini"}},
        {"[ab].txt", {"T:\\home\\bob\\a.txt", "T:\\home\\bob\\b.txt"}},
        {"[^ab].txt", {"T:\\home\\bob\\c.txt"}},
        {"?.c", {"T:\\src\\b2\\z.c"}},
        {"*.[ch]", {"T:\\src\\a1\\main.c", "T:\\src\\b2\\z.c", "T:\\src\\c3\\q.h"}},
        {"readme", {"T:\\src\\readme", "T:\\src\\README"}},
        {"[r]eadme", {"T:\\src\\readme", "T:\\src\\README"}},
        {"*.none", {}},
    };
    // Names match without regard to case (net.INI, README). [ab] is a set, [^ab] is its
    // complement, and ? is one character. The dot directory .cfg counts as hidden.
    for (const Case& c : cases)
        EXPECT_EQ(sorted(search(c.pattern)), sorted(c.expected)) << c.pattern;
    // Hidden directories are searched only when hidden files are shown.
    EXPECT_EQ(sorted(search("x.ini", true)), Paths{"T:\\home\\ann\\.cfg\\x.ini"});
    EXPECT_EQ(search("x.ini"), Paths{});
}

TEST(FileFind, RootFirstThenTheMostRecentlyFoundDirectory) {
    TempDrive drive;
    drive.dirs({"one/deep", "two"});
    for (const char* f : {"r.log", "one/o.log", "one/deep/d.log", "two/t.log"})
        drive.file(f);
    Paths found = search("*.log");
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0], "T:\\r.log");
    // A directory's own files come before those of its subdirectories.
    auto at = [&](const char* p) {
        return std::find(found.begin(), found.end(), p) - found.begin();
    };
    EXPECT_LT(at("T:\\one\\o.log"), at("T:\\one\\deep\\d.log"));
    // Last in, first out: "deep" (found last, inside one) comes straight after one.
    EXPECT_EQ(at("T:\\one\\deep\\d.log"), at("T:\\one\\o.log") + 1);
}

// 600 sibling directories wait at once. Targets in the first, middle and last show that none is
// dropped.
TEST(FileFind, EveryDirectoryIsSearchedHoweverManyWait) {
    TempDrive drive;
    for (int k = 0; k < 600; k++)
        drive.dirs({("wide/d" + std::to_string(k)).c_str()});
    drive.file("wide/d0/target.dat");
    drive.file("wide/d599/target.dat");
    drive.file("wide/d300/target.dat");
    EXPECT_EQ(sorted(search("target.dat")),
              (Paths{"T:\\wide\\d0\\target.dat", "T:\\wide\\d300\\target.dat",
                     "T:\\wide\\d599\\target.dat"}));
}

// alias and loop are links to directories. Neither is entered, so f.txt is found once and the loop
// back to the root is not walked.
TEST(FileFind, LinksToDirectoriesAreNotFollowed) {
    TempDrive drive;
    drive.dirs({"real"});
    drive.file("real/f.txt");
    std::filesystem::create_directory_symlink(drive.host("real"), drive.host("alias"));
    std::filesystem::create_directory_symlink(drive.root, drive.host("real/loop"));
    EXPECT_EQ(search("*.txt"), Paths{"T:\\real\\f.txt"});
}

TEST(FileFind, KeepsTwoHundredResults) {
    TempDrive drive;
    drive.dirs({"many", "later"});
    for (int k = 0; k < 250; k++)
        drive.file("many/f" + std::to_string(k) + ".txt");
    Paths found = search("*.txt");
    // 250 matches are cut to FIND_RESULTS_MAX.
    EXPECT_EQ(found.size(), size_t(FIND_RESULTS_MAX));
    // f1*.txt matches f1, f10 to f19 and f100 to f199, which is 111 files, but max 5 keeps 5.
    EXPECT_EQ(search("f1*.txt", false, 5).size(), 5u);
}

TEST(FileFind, StopsWhenAskedWithWhatItFound) {
    TempDrive drive;
    drive.dirs({"a/b/c"});
    drive.file("x.txt");
    drive.file("a/b/c/y.txt");
    struct Seen {
        int polls = 0;
        Paths dirs, found;
    } seen;
    FindHooks hooks;
    hooks.context = &seen;
    // Polled before each directory and after each batch of its entries.
    hooks.cancelled = [](void* c) { return ++static_cast<Seen*>(c)->polls > 4; };
    hooks.directory = [](void* c, const std::string& d) {
        static_cast<Seen*>(c)->dirs.push_back(d);
    };
    hooks.found = [](void* c, const std::string& p) { static_cast<Seen*>(c)->found.push_back(p); };
    Paths results;
    EXPECT_EQ(find_files("T:", "*.txt", false, hooks, results), 1);
    EXPECT_EQ(seen.dirs, (Paths{"T:", "T:\\a"}));
    EXPECT_EQ(results, (Paths{"T:\\x.txt"}));
    EXPECT_EQ(seen.found, results);
}

TEST(FileFind, LinksToFilesCountAndStoredHiddenFlagsHide) {
    TempDrive drive;
    drive.dirs({"d", "flagged"});
    drive.file("d/real.log");
    drive.file("d/secret.log");
    drive.file("flagged/inside.log");
    std::filesystem::create_symlink(drive.host("d/real.log"), drive.host("d/alias.log"));
    std::filesystem::create_symlink(drive.host("nowhere"), drive.host("d/dangling.log"));
    std::filesystem::create_directory_symlink(drive.host("d"), drive.host("dirlink.log"));
    // Hidden by the stored flag, not by a dot name.
    if (set_path_attributes("T:\\d\\secret.log", ATTR_HIDDEN) != 0 ||
        set_path_attributes("T:\\flagged", ATTR_HIDDEN | ATTR_DIRECTORY) != 0)
        GTEST_SKIP() << "no user xattrs on this file system";
    // Links to files count as files, even a dangling one, while dirlink.log links to a directory
    // and is not listed. secret.log and everything under flagged are hidden by the stored flag.
    EXPECT_EQ(sorted(search("*.log")),
              sorted({"T:\\d\\alias.log", "T:\\d\\dangling.log", "T:\\d\\real.log"}));
    EXPECT_EQ(sorted(search("*.log", true)),
              sorted({"T:\\d\\alias.log", "T:\\d\\dangling.log", "T:\\d\\real.log",
                      "T:\\d\\secret.log", "T:\\flagged\\inside.log"}));
}
