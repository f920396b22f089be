// User menu files: items, keys, damaged files, and which file F2 takes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>

#include "commands/user_menu.h"
#include "tests/platform_test_util.h"

namespace {

// A single letter or digit maps to its own character code. "F" alone is a letter. F followed by a
// number maps to a function-key code. Two letters, trailing text, a non-digit, a number out of
// range, or an empty text all give 0.
TEST(MenuKeys, KeyTexts) {
    struct Row {
        const char* key;
        KeyCode code;
    } rows[] = {
        {"A", 'A'},    {"5", '5'},    {"F1", 1059},  {"F5", 1063}, {"F10", 1068},
        {"F11", 1133}, {"F12", 1134}, {"F13", 1071}, {"F", 'F'},   {"AB", 0},
        {"F1A", 0},    {"FX", 0},     {"F100", 0},   {"", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(menu_key_code(row.key), row.code);
    }
}

// "Key: title" lines start items, and lines that begin with a blank or a tab are commands of the
// last item. Commands keep their leading whitespace and a trailing '\r', while titles are trimmed.
// "f5" and "x" are folded to upper case. The "AB" item is dropped together with its command. The
// line without a colon is skipped, and the command after it is not given to Build. The last line
// needs no newline.
TEST(MenuParse, ItemsWithTheirCommandLines) {
    std::string text = "A: Archive the tagged files\n"
                       " zip -m archive !t\n"
                       "\techo done\n"
                       "f5 :  Build \r\n"
                       "    nmake\r\n"
                       "AB: ignored item\n"
                       " never run\n"
                       "a line without a colon\n"
                       " not a command of Build\n"
                       "x:last";
    auto items = parse_user_menu(text, 21);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].keyCode, 'A');
    EXPECT_EQ(items[0].keyText, "A");
    EXPECT_EQ(items[0].title, "Archive the tagged files");
    EXPECT_EQ(items[0].commands, (std::vector<std::string>{" zip -m archive !t", "\techo done"}));
    EXPECT_EQ(items[1].keyCode, 1063);
    EXPECT_EQ(items[1].keyText, "F5");
    EXPECT_EQ(items[1].title, "Build");
    EXPECT_EQ(items[1].commands, (std::vector<std::string>{"    nmake\r"}));
    EXPECT_EQ(items[2].keyCode, 'X');
    EXPECT_EQ(items[2].title, "last");
    EXPECT_TRUE(items[2].commands.empty());
}

// Only the first 21 of 30 items are kept, and the 21st still gets its command. A limit of 0 gives
// none. The title is cut to MENU_LINE_MAX - 3, which leaves room for the "L: " prefix in the line,
// and the command is cut to MENU_LINE_MAX.
TEST(MenuParse, AtMostTheRowsAllowAndLinesAreCut) {
    std::string text;
    for (int i = 0; i < 30; i++)
        text += std::string(1, char('A' + i % 26)) + ": item\n cmd\n";
    auto items = parse_user_menu(text, 21);
    ASSERT_EQ(items.size(), 21u);
    EXPECT_EQ(items[20].commands.size(), 1u);
    EXPECT_TRUE(parse_user_menu(text, 0).empty());
    std::string longLine = "L: " + std::string(1000, 't') + "\n " + std::string(1000, 'c');
    items = parse_user_menu(longLine, 5);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title.size(), size_t(MENU_LINE_MAX - 3));
    EXPECT_EQ(items[0].commands[0].size(), size_t(MENU_LINE_MAX));
}

// Empty input and input of only newlines give no items. The fixed seed makes the 200 rounds of
// random bytes the same on every run. Each round checks the item limit, that every key code is
// nonzero, and the length of every command.
TEST(MenuParse, DamagedFilesGiveWhatTheyHold) {
    EXPECT_TRUE(parse_user_menu("", 21).empty());
    EXPECT_TRUE(parse_user_menu("\n\n\n", 21).empty());
    EXPECT_TRUE(parse_user_menu(std::string("\0\0\0:\0", 5), 21).size() <= 1);
    std::mt19937 rng(7);
    for (int round = 0; round < 200; round++) {
        std::string junk(size_t(rng() % 3000), '\0');
        for (char& c : junk)
            c = char(rng() % 5 == 0 ? "\n :\tF1"[rng() % 6] : rng());
        auto items = parse_user_menu(junk, 21);
        EXPECT_LE(items.size(), 21u);
        for (const UserMenuItem& item : items) {
            EXPECT_NE(item.keyCode, 0);
            for (const std::string& c : item.commands)
                EXPECT_LE(c.size(), size_t(MENU_LINE_MAX));
        }
    }
}

// A current directory with a local menu file and a global one beside "the program".
struct MenuFiles : ::testing::Test {
    // Drive C maps to "/", so a host path under the temporary directory has a program path. The
    // local menu lives in "work" and the global one in "bin".
    PlatformState state;
    TempDir tmp;
    std::string local, global, localDir;
    void SetUp() override {
        set_drive_table({Drive{'C', "/", false}});
        mkdir((tmp / "work").c_str(), 0755);
        mkdir((tmp / "bin").c_str(), 0755);
        local = tmp / "work/dk.mnu";
        global = tmp / "bin/dk.mnu";
        write_host_file(local, "L: local\n");
        write_host_file(global, "G: global\n");
        ASSERT_TRUE(to_program_path(tmp / "work", localDir));
    }
    std::string chosen(bool globalOnly) {
        std::string text;
        if (!read_user_menu(localDir, global, globalOnly, text)) return "<none>";
        return text;
    }
};

// With mode 0644 and the current user as owner, the local file is read. When globalOnly is true,
// the global file is read instead.
TEST_F(MenuFiles, LocalFileOfTheUserWins) {
    chmod(local.c_str(), 0644);
    EXPECT_EQ(chosen(false), "L: local\n");
    EXPECT_EQ(chosen(true), "G: global\n");
}

// A local file that its group or others can write is skipped in favour of the global file.
TEST_F(MenuFiles, LocalFileOthersMayWriteIsPassedOver) {
    for (mode_t mode : {0664, 0646, 0666}) {
        SCOPED_TRACE(mode);
        chmod(local.c_str(), mode);
        EXPECT_EQ(chosen(false), "G: global\n");
    }
}

// chown to another uid needs root, so the test is skipped for other users. A local file owned by
// another uid is skipped, while one owned by uid 0 is read.
TEST_F(MenuFiles, LocalFileOfAnotherUserIsPassedOver) {
    if (geteuid() != 0) GTEST_SKIP() << "changing a file's owner needs root";
    chmod(local.c_str(), 0644);
    ASSERT_EQ(chown(local.c_str(), 65534, 65534), 0);
    EXPECT_EQ(chosen(false), "G: global\n");
    ASSERT_EQ(chown(local.c_str(), 0, 0), 0); // root's own file is trusted
    EXPECT_EQ(chosen(false), "L: local\n");
}

// Without the local file the global one is used. Without both, read_user_menu fails. A directory
// with the local file's name is not read as a menu.
TEST_F(MenuFiles, MissingFiles) {
    unlink(local.c_str());
    EXPECT_EQ(chosen(false), "G: global\n");
    unlink(global.c_str());
    EXPECT_EQ(chosen(false), "<none>");
    mkdir(local.c_str(), 0755); // a directory of that name is no menu
    EXPECT_EQ(chosen(false), "<none>");
}

} // namespace
