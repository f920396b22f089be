// The command history ring, the recall keys and completion by prefix.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include <cstdio>

#include "commands/history.h"
#include "config/settings.h"
#include "core/app/main_loop.h"

namespace {

// The buffer is four bytes longer than COMMAND_LINE_MAX and starts zeroed. cursor and position are
// changed through references by recall_history and complete_from_history. The history is global,
// so it is cleared around every test.
struct HistoryTest : ::testing::Test {
    char line[COMMAND_LINE_MAX + 4] = {};
    int cursor = 0;
    int position = 0;
    void SetUp() override { clear_history(); }
    void TearDown() override { clear_history(); }
    void add(std::initializer_list<const char*> commands) {
        for (const char* c : commands)
            history_add(c);
    }
    // Index 0 is the oldest entry. history_count bounds the loop, so it never reaches the null
    // pointer returned for an index out of range.
    std::vector<std::string> entries() {
        std::vector<std::string> v;
        for (int i = 0; i < history_count(); i++)
            v.push_back(history_entry(i));
        return v;
    }
    // The lines shown by a run of recall keys (+1 Ctrl-E, -1 Ctrl-X).
    std::vector<std::string> recall(std::initializer_list<int> steps) {
        std::vector<std::string> shown;
        for (int s : steps) {
            recall_history(line, cursor, position, s);
            // Every recall puts the cursor at the end of the line it shows.
            EXPECT_EQ(cursor, int(strlen(line)));
            shown.push_back(line);
        }
        return shown;
    }
};

using V = std::vector<std::string>;

// A command equal to the latest entry is not added again, but the same command after a different
// one is kept. The comparison is case-sensitive, so "Dir" makes a fourth entry.
TEST_F(HistoryTest, ImmediateRepeatIsRememberedOnce) {
    add({"dir", "dir"});
    EXPECT_EQ(entries(), V({"dir"}));
    add({"cls", "dir"});
    EXPECT_EQ(entries(), V({"dir", "cls", "dir"}));
    add({"Dir"}); // case matters
    EXPECT_EQ(history_count(), 4);
}

// After 501 commands, "cmd1" has been pushed out and HISTORY_SIZE entries remain. After 1100
// commands the ring holds the last 500, which is 1100 - 500 + 1 = 601 through 1100. Indexes
// outside the ring give nullptr.
TEST_F(HistoryTest, RingKeepsTheLast500) {
    for (int i = 1; i <= 501; i++)
        history_add(("cmd" + std::to_string(i)).c_str());
    EXPECT_EQ(history_count(), HISTORY_SIZE);
    EXPECT_STREQ(history_entry(0), "cmd2");
    EXPECT_STREQ(history_entry(499), "cmd501");
    EXPECT_EQ(history_entry(500), nullptr);
    EXPECT_EQ(history_entry(-1), nullptr);
    for (int i = 502; i <= 1100; i++)
        history_add(("cmd" + std::to_string(i)).c_str());
    EXPECT_STREQ(history_entry(0), "cmd601");
    EXPECT_STREQ(history_entry(499), "cmd1100");
    position = 0;
    EXPECT_EQ(recall({1, 1}), V({"cmd1100", "cmd1099"}));
}

// Going older from "a" wraps around to "c". After one step to "c", going newer wraps around to the
// oldest entry "a", then continues with "b" and "c".
TEST_F(HistoryTest, OlderThenNewer) {
    add({"a", "b", "c"});
    EXPECT_EQ(recall({1, 1, 1, 1, 1}), V({"c", "b", "a", "c", "b"}));
    position = 0;
    EXPECT_EQ(recall({1, -1, -1, -1, -1}), V({"c", "a", "b", "c", "a"}));
}

// With no entries, neither recall nor completion changes the line, the cursor or the position.
TEST_F(HistoryTest, EmptyHistoryLeavesTheLineAlone) {
    strcpy(line, "typed");
    cursor = 2;
    recall_history(line, cursor, position, 1);
    recall_history(line, cursor, position, -1);
    complete_from_history(line, cursor, position);
    EXPECT_STREQ(line, "typed");
    EXPECT_EQ(cursor, 2);
    EXPECT_EQ(position, 0);
}

// The match ignores case, so "co" matches "copy x y" and then "Copy A", while "cls" is skipped.
// The newest match comes first and the search wraps back to it. The cursor stays at 2, so the
// prefix used for matching is still "co".
TEST_F(HistoryTest, CompletionByPrefixWalksToOlderMatches) {
    add({"Copy A", "copy x y", "cls"});
    strcpy(line, "co");
    cursor = 2;
    complete_from_history(line, cursor, position);
    EXPECT_STREQ(line, "copy x y");
    EXPECT_EQ(cursor, 2);
    complete_from_history(line, cursor, position);
    EXPECT_STREQ(line, "Copy A");
    EXPECT_EQ(cursor, 2);
    complete_from_history(line, cursor, position); // round again
    EXPECT_STREQ(line, "copy x y");
}

// Text after the cursor is dropped before matching. When nothing matches, the line is left cut at
// the cursor, so "zz tail" becomes "zz".
TEST_F(HistoryTest, CompletionCutsTheLineAtTheCursor) {
    add({"make all"});
    strcpy(line, "zz tail");
    cursor = 2;
    complete_from_history(line, cursor, position); // no match: the line is cut
    EXPECT_STREQ(line, "zz");
    strcpy(line, "ma tail");
    cursor = 2;
    complete_from_history(line, cursor, position);
    EXPECT_STREQ(line, "make all");
    strcpy(line, "ma ");
    cursor = 3; // ends in a blank: not a completion
    complete_from_history(line, cursor, position);
    EXPECT_STREQ(line, "ma ");
}

// The entry is stored in full, but a recall copies only COMMAND_LINE_MAX bytes into the line and
// puts the cursor at that limit.
TEST_F(HistoryTest, LongEntriesFitTheCommandLine) {
    std::string longCommand(COMMAND_LINE_MAX + 200, 'x');
    history_add(longCommand.c_str());
    recall_history(line, cursor, position, 1);
    EXPECT_EQ(std::string(line), longCommand.substr(0, COMMAND_LINE_MAX));
    EXPECT_EQ(cursor, COMMAND_LINE_MAX);
    EXPECT_EQ(std::string(history_entry(0)), longCommand);
}

} // namespace

namespace {

// Reads the file in binary mode so line ends come back unchanged. It returns "<missing>" when the
// file cannot be opened, so a missing file never equals an expected text.
std::string read_all(const std::string& path) {
    std::string text;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return "<missing>";
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    fclose(f);
    return text;
}

// The history file is removed before and after each test, so one test never reads another test's
// file. TearDown sets the history setting back on because one test switches it off.
struct KeptHistoryTest : HistoryTest {
    void SetUp() override {
        HistoryTest::SetUp();
        remove(history_file().c_str());
        settings.history = true;
    }
    void TearDown() override {
        settings.history = true;
        remove(history_file().c_str());
        HistoryTest::TearDown();
    }
};

// Each command is appended to the file as one line. The command that starts with a blank never
// reaches the file, so it is also absent after load_history. The file must have mode 0600.
TEST_F(KeptHistoryTest, CommandsComeBackInTheNextRun) {
    add({"make", "ls -l", " export TOKEN=secret", "git status"});
    EXPECT_EQ(read_all(history_file()), "make\nls -l\ngit status\n");
    struct stat st;
    ASSERT_EQ(stat(history_file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    clear_history();
    load_history();
    EXPECT_EQ(entries(), (V{"make", "ls -l", "git status"}));
}

// Of 620 commands, load_history keeps the last HISTORY_SIZE: 620 - 500 = 120, so "echo 120"
// through "echo 619".
TEST_F(KeptHistoryTest, AtMostTheLast500AreKept) {
    for (int i = 0; i < 620; i++)
        history_add(("echo " + std::to_string(i)).c_str());
    clear_history();
    load_history();
    ASSERT_EQ(history_count(), HISTORY_SIZE);
    EXPECT_STREQ(history_entry(0), "echo 120");
    EXPECT_STREQ(history_entry(HISTORY_SIZE - 1), "echo 619");
}

// With the setting off, "second" is not written and load_history reads nothing, even though the
// file still holds "first".
TEST_F(KeptHistoryTest, SwitchedOffNothingIsReadOrWritten) {
    add({"first"});
    settings.history = false;
    add({"second"});
    EXPECT_EQ(read_all(history_file()), "first\n");
    clear_history();
    load_history();
    EXPECT_EQ(history_count(), 0);
}

} // namespace
