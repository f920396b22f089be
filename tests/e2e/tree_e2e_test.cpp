// The real dk in a pseudo-terminal: the directory tree chooser (Alt-F10) and
// the file finder (Alt-F7) on a small drive.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/harness.h"

using namespace e2e;

namespace {

// dk on a drive T: made of the home's work folder, holding a small tree;
// paths are shown in the drive form.
struct TreeDk {
    TempHome home;
    Term t;
    TreeDk() {
        std::string ini = home.root + "/dk.ini";
        std::ofstream(ini) << "pathstyle=drive\n";
        for (const char* d : {"alpha/one", "beta/two", "gamma"})
            std::filesystem::create_directories(home.work + "/" + d);
        std::ofstream(home.work + "/beta/two/found.ini") << "x\n";
        std::ofstream(home.work + "/alpha/other.ini") << "x\n";
        std::ofstream(home.work + "/readme.txt") << "x\n";
        StartOptions o;
        o.argv = {DK_BINARY, ini};
        o.home = &home;
        o.env = {{"DK_DRIVES", "T=" + home.work}};
        start(t, o);
    }
    std::string bytes(const std::string& rel) {
        std::ifstream in(home.work + "/" + rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

} // namespace

TEST(TreeChooser, ScansShowsBranchesSearchesAndJumps) {
    TreeDk dk;
    ASSERT_TRUE(wait_text(dk.t, "T:\\>"));
    send_key(dk.t, Key::F10, MOD_ALT);
    ASSERT_TRUE(wait_text(dk.t, " Directory Tree "));
    EXPECT_TRUE(screen_contains(dk.t, "Ctrl-R: Rescan tree"));
    EXPECT_TRUE(screen_contains(dk.t, "Ctrl-Enter for next match"));
    EXPECT_TRUE(screen_contains(dk.t, "T:"));
    EXPECT_TRUE(screen_contains(dk.t, "\u2502 \u2514\u2500one") ||
                screen_contains(dk.t, "\u2502 \u2514\u2500two"));
    send_text(dk.t, "Be");
    ASSERT_TRUE(wait_text(dk.t, "T:\\beta "));
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(wait_text(dk.t, "T:\\beta>"));
    EXPECT_TRUE(screen_contains(dk.t, "two"));
    // A long path under the cursor is cut to the window's inner width; the
    // help is written over it at column 40.
    std::string deep = "/very long directory name one/very long directory name two/x";
    std::filesystem::create_directories(dk.home.work + "/beta" + deep);
    send_key(dk.t, Key::F10, MOD_ALT);
    ASSERT_TRUE(wait_text(dk.t, " Directory Tree "));
    send(dk.t, ctrl('r'));
    ASSERT_TRUE(wait_text(dk.t, "\u2514\u2500x"));
    send_key(dk.t, Key::Home);
    for (int i = 0; i < 5; i++)
        send_key(dk.t, Key::Down); // T:, beta, two, one, two, x
    ASSERT_TRUE(wait_text(dk.t, "Ctrl-R: Rescan treename two\\x"));
    EXPECT_NE(row_text(dk.t, 19).find(" T:\\beta\\very long directory name one\\vCtrl-R"),
              std::string::npos);
    send_key(dk.t, Key::Esc);
    ASSERT_TRUE(wait_for(dk.t, [&] { return !screen_contains(dk.t, " Directory Tree "); }));
    // The scan left its cache in the drive's root: serial, then "0T:".
    std::string cache = dk.bytes("ro2tree.dat");
    ASSERT_GT(cache.size(), 8u);
    EXPECT_EQ(cache.substr(4, 4), "0T:\n");
    EXPECT_NE(cache.find("1beta\n2two\n"), std::string::npos);
    // A directory made meanwhile is merged when its parent is listed again.
    std::filesystem::create_directories(dk.home.work + "/beta/three");
    send(dk.t, ctrl('r'));
    ASSERT_TRUE(wait_text(dk.t, "three"));
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return dk.bytes("ro2tree.dat").find("2three\n") != std::string::npos; }));
    send_key(dk.t, Key::F10, MOD_ALT);
    ASSERT_TRUE(wait_text(dk.t, " Directory Tree "));
    ASSERT_TRUE(wait_text(dk.t, "T:\\beta "));
    send_key(dk.t, Key::Esc);
    ASSERT_TRUE(wait_for(dk.t, [&] { return !screen_contains(dk.t, " Directory Tree "); }));
    EXPECT_TRUE(screen_contains(dk.t, "T:\\beta>"));
}

TEST(FileFinder, ListsMatchesAndJumpsToTheChosenFile) {
    TreeDk dk;
    ASSERT_TRUE(wait_text(dk.t, "T:\\>"));
    send_key(dk.t, Key::F7, MOD_ALT);
    ASSERT_TRUE(wait_text(dk.t, "File(s) to find:"));
    send_text(dk.t, "*.ini");
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(wait_text(dk.t, "[ New ]"));
    EXPECT_TRUE(screen_contains(dk.t, "T:\\beta\\two\\found.ini"));
    EXPECT_TRUE(screen_contains(dk.t, "T:\\alpha\\other.ini"));
    // The cursor starts on the first line; go to found.ini and take it.
    send_key(dk.t, Key::Home);
    if (row_text(dk.t, 3).find("found.ini") == std::string::npos) send_key(dk.t, Key::Down);
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(wait_text(dk.t, "T:\\beta\\two>"));
    EXPECT_TRUE(screen_contains(dk.t, "found.ini"));

    send_key(dk.t, Key::F7, MOD_ALT);
    ASSERT_TRUE(wait_text(dk.t, "File(s) to find:"));
    EXPECT_TRUE(screen_contains(dk.t, "*.ini")); // the pattern is kept
    send_text(dk.t, "zzz"); // the first character typed replaces the old pattern
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(wait_text(dk.t, "No match found"));
    // The buttons stand on the input's line behind the box (line R - 7).
    EXPECT_NE(row_text(dk.t, 20).find("[ OK ]  [ Cancel ]  [ New ]"), std::string::npos);
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(wait_for(dk.t, [&] { return !screen_contains(dk.t, "No match found"); }));
}

TEST(TreePanel, ShowsTheOtherPanelsTreeAndFollowsItsDirectory) {
    TreeDk dk;
    ASSERT_TRUE(wait_text(dk.t, "T:\\>"));
    send_key(dk.t, Key::F9);
    send_text(dk.t, "r");
    send_text(dk.t, "t");
    ASSERT_TRUE(wait_text(dk.t, " TREE "));
    ASSERT_TRUE(wait_text(dk.t, "\u2514\u2500one") || wait_text(dk.t, "\u2514\u2500two"));
    auto right_half_has = [&](const std::string& text) {
        for (int r = 0; r < dk.t.rows - 2; r++) {
            std::string row = row_text(dk.t, r);
            // The right panel starts after the left one's 40 cells (3 bytes each for box
            // characters).
            if (row.find(text) != std::string::npos && row.find(text) > row.find("\u2551\u2551"))
                return true;
        }
        return false;
    };
    // The left panel (directories first, by name) enters alpha: the tree's
    // cursor follows and its status line shows the path.
    send_key(dk.t, Key::Home);
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(wait_text(dk.t, "T:\\alpha>"));
    EXPECT_TRUE(wait_for(dk.t, [&] { return right_half_has("T:\\alpha "); }));
}
