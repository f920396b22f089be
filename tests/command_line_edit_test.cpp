// The command line's editing steps on their own record: word motion and
// deletion in ASCII and UTF-8 text, the ends of the line, the length limit.
#include <gtest/gtest.h>

#include <string>

#include "commands/history.h"
#include "core/app/command_line_edit.h"
#include "core/base/utf8.h"

namespace {

// Sets UTF-8 mode for as long as the object lives and switches it back to 8-bit mode when it goes
// out of scope, so a failing case cannot leave the mode on for the cases and tests after it.
struct TextMode {
    explicit TextMode(bool utf8) { set_utf8_mode(utf8); }
    ~TextMode() { set_utf8_mode(false); }
};

// snprintf cuts text that is too long to fit the buffer and always ends it with a terminator. The
// cursor is taken as given and is never checked against the text length, so every row must give a
// byte offset that makes sense for its text.
CommandLine line_of(const std::string& text, int cursor) {
    CommandLine line;
    snprintf(line.text, sizeof line.text, "%s", text.c_str());
    line.cursor = cursor;
    return line;
}

// Each row gives a starting text and a cursor as a byte offset, one step to apply, and the text
// and byte cursor expected afterwards. The name labels the row when it fails.
struct StepCase {
    const char* name;
    bool utf8;
    const char* text;
    int cursor;
    LineStep step;
    const char* wantText;
    int wantCursor;
};

// In "word right over a dot" the cursor at 5 is at the start of "foo" in "copy foo.txt". The dot
// at 8 parts words, so the step lands at 9, the start of "txt". One more step goes to 12, the end
// of the line.
const StepCase stepCases[] = {
    // Word motion: letters and digits form words, everything else parts them.
    {"word left from the end", false, "copy foo.txt bar", 16, LineStep::WordLeft,
     "copy foo.txt bar", 13},
    {"word left inside a word", false, "copy foo.txt", 11, LineStep::WordLeft, "copy foo.txt", 9},
    {"word left over blanks", false, "ab   ", 5, LineStep::WordLeft, "ab   ", 0},
    {"word left at the start", false, "abc", 0, LineStep::WordLeft, "abc", 0},
    {"word right from the start", false, "copy foo.txt", 0, LineStep::WordRight, "copy foo.txt", 5},
    {"word right over a dot", false, "copy foo.txt", 5, LineStep::WordRight, "copy foo.txt", 9},
    {"word right to the end", false, "copy foo.txt", 9, LineStep::WordRight, "copy foo.txt", 12},
    {"word right at the end", false, "abc", 3, LineStep::WordRight, "abc", 3},
    {"8-bit: a byte beyond ASCII parts words", false, "x\xE9y", 3, LineStep::WordLeft, "x\xE9y", 2},
    {"utf8: word left over umlaut", true, "cd M\xC3\xBCller", 10, LineStep::WordLeft,
     "cd M\xC3\xBCller", 3},
    {"utf8: word right stops before a letter", true, "a \xC3\xA9 b", 0, LineStep::WordRight,
     "a \xC3\xA9 b", 2},
    {"utf8: word right over a letter", true, "a \xC3\xA9 b", 2, LineStep::WordRight, "a \xC3\xA9 b",
     5},
    // Ctrl-Backspace.
    {"delete word at the end", false, "copy foo.txt", 12, LineStep::DeleteWordBefore, "copy foo.",
     9},
    {"delete word with blanks after it", false, "rm abc  ", 8, LineStep::DeleteWordBefore, "rm ",
     3},
    {"delete word at the start", false, "abc", 0, LineStep::DeleteWordBefore, "abc", 0},
    {"utf8: delete word of two-byte letters", true, "x \xC3\xA4\xC3\xB6", 6,
     LineStep::DeleteWordBefore, "x ", 2},
    // Backspace and Del at the ends and inside.
    {"backspace at the start", false, "abc", 0, LineStep::DeleteBefore, "abc", 0},
    {"backspace at the end", false, "abc", 3, LineStep::DeleteBefore, "ab", 2},
    {"backspace inside", false, "abc", 2, LineStep::DeleteBefore, "ac", 1},
    {"del at the end", false, "abc", 3, LineStep::DeleteAt, "abc", 3},
    {"del at the start", false, "abc", 0, LineStep::DeleteAt, "bc", 0},
    {"backspace on an empty line", false, "", 0, LineStep::DeleteBefore, "", 0},
    {"utf8: backspace takes the whole letter", true, "a\xC3\xA9", 3, LineStep::DeleteBefore, "a",
     1},
    {"utf8: del takes the whole letter", true, "\xC3\xA9z", 0, LineStep::DeleteAt, "z", 0},
    {"utf8: backspace takes a letter with its mark", true, "ae\xCC\x81", 4, LineStep::DeleteBefore,
     "a", 1},
    // Character steps and the ends.
    {"left at the start", false, "abc", 0, LineStep::Left, "abc", 0},
    {"right at the end", false, "abc", 3, LineStep::Right, "abc", 3},
    {"utf8: left over a two-byte letter", true, "a\xC3\xA9", 3, LineStep::Left, "a\xC3\xA9", 1},
    {"utf8: right over a two-byte letter", true, "a\xC3\xA9", 1, LineStep::Right, "a\xC3\xA9", 3},
    {"utf8: right over a letter with its mark", true, "e\xCC\x81x", 0, LineStep::Right,
     "e\xCC\x81x", 3},
    {"home", false, "abc", 2, LineStep::Home, "abc", 0},
    {"end", false, "abc", 1, LineStep::End, "abc", 3},
};

} // namespace

// Each row gets a fresh TextMode, so one row's mode never carries over into the next row.
TEST(CommandLineEdit, StepsTable) {
    for (const StepCase& c : stepCases) {
        TextMode mode(c.utf8);
        CommandLine line = line_of(c.text, c.cursor);
        command_line_step(line, c.step);
        EXPECT_EQ(std::string(line.text), c.wantText) << c.name;
        EXPECT_EQ(line.cursor, c.wantCursor) << c.name;
    }
}

// The line starts one byte short of COMMAND_LINE_MAX with the cursor at 0. The first key fills it
// to the limit. The second is refused, and the unchanged text[1] and cursor show that nothing was
// inserted and nothing was overwritten.
TEST(CommandLineEdit, TypingStopsAtTheLimit) {
    CommandLine line = line_of(std::string(COMMAND_LINE_MAX - 1, 'x'), 0);
    EXPECT_TRUE(command_line_type(line, 'a'));
    EXPECT_EQ(line.text[0], 'a');
    EXPECT_EQ(line.cursor, 1);
    EXPECT_FALSE(command_line_type(line, 'b'));
    EXPECT_EQ(std::string(line.text).size(), size_t(COMMAND_LINE_MAX));
    EXPECT_EQ(line.text[1], 'x');
    EXPECT_EQ(line.cursor, 1);
}

// The shift-state key code is accepted by command_line_type but reports false and leaves both the
// text and the cursor as they were.
TEST(CommandLineEdit, ShiftChangeTypesNothing) {
    CommandLine line = line_of("ab", 1);
    EXPECT_FALSE(command_line_type(line, SHIFT_CHANGE));
    EXPECT_STREQ(line.text, "ab");
    EXPECT_EQ(line.cursor, 1);
}

// The cursor at 3 sits between the two blanks. "src" is inserted exactly there with no blank
// added, and the cursor moves on by the three inserted bytes, from 3 to 6.
TEST(CommandLineEdit, InsertGoesAtTheCursor) {
    CommandLine line = line_of("cp  dest", 3);
    EXPECT_TRUE(command_line_insert(line, "src"));
    EXPECT_STREQ(line.text, "cp src dest");
    EXPECT_EQ(line.cursor, 6);
}

// A path (Ctrl-F) may not fill the line to its limit; a name (Ctrl-Enter) may.
TEST(CommandLineEdit, InsertedWordsAndTheLimit) {
    std::string base(COMMAND_LINE_MAX - 4, 'x'); // "abc" and a blank make 512
    CommandLine path = line_of(base, int(base.size()));
    // As a path, "abc" plus its blank would bring the line to exactly COMMAND_LINE_MAX, which is
    // refused, and the text stays as it was.
    EXPECT_FALSE(command_line_insert_word(path, "abc", false));
    EXPECT_EQ(std::string(path.text), base);
    CommandLine name = line_of(base, int(base.size()));
    EXPECT_TRUE(command_line_insert_word(name, "abc", true));
    EXPECT_EQ(std::string(name.text), base + "abc ");
    EXPECT_EQ(name.cursor, COMMAND_LINE_MAX);
    // One extra byte makes the line length COMMAND_LINE_MAX - 3, so adding four more bytes would
    // go past the limit. Even a name is refused in that case.
    CommandLine over = line_of(base + "y", int(base.size()) + 1);
    EXPECT_FALSE(command_line_insert_word(over, "abc", true));
}

// The word holds a blank and a semicolon. The test requires a quote in the result and no unquoted
// "cat my file", and it also requires the trailing blank. An empty word inserts nothing and
// returns false.
TEST(CommandLineEdit, InsertedWordIsQuotedWhenItMustBe) {
    CommandLine line = line_of("cat ", 4);
    EXPECT_TRUE(command_line_insert_word(line, "my file; rm x", true));
    std::string text = line.text;
    EXPECT_EQ(text.back(), ' ');
    EXPECT_NE(text.find('\''), std::string::npos) << text;
    EXPECT_EQ(text.find("cat my file"), std::string::npos) << text;
    CommandLine nothing = line_of("cat ", 4);
    EXPECT_FALSE(command_line_insert_word(nothing, "", true));
    EXPECT_STREQ(nothing.text, "cat ");
}

// Clearing empties the text and sets the cursor to 0, but leaves historyPosition as it was, so the
// next recall carries on from the same place in the history.
TEST(CommandLineEdit, ClearKeepsTheHistoryPosition) {
    CommandLine line = line_of("dir", 3);
    line.historyPosition = 2;
    command_line_clear(line);
    EXPECT_STREQ(line.text, "");
    EXPECT_EQ(line.cursor, 0);
    EXPECT_EQ(line.historyPosition, 2);
}

// The check is true only when the byte just before the cursor belongs to a word. It is false after
// a blank and at the start of the line, and in UTF-8 mode a two-byte letter counts as part of a
// word.
TEST(CommandLineEdit, WordBeforeCursor) {
    TextMode mode(true);
    EXPECT_TRUE(command_line_word_before_cursor(line_of("ls", 2)));
    EXPECT_FALSE(command_line_word_before_cursor(line_of("ls ", 3)));
    EXPECT_FALSE(command_line_word_before_cursor(line_of("ls", 0)));
    EXPECT_TRUE(command_line_word_before_cursor(line_of("\xC3\xA9", 2)));
}

// The history is global, so it is cleared before and after the test. A recall of 1 on a fresh line
// shows the newest entry and sets historyPosition to 1. A second recall of 1 shows the older
// entry, and -1 goes back. Completion fills in the line but leaves the cursor after the typed
// prefix.
TEST(CommandLineEdit, RecallAndCompleteUseTheLinesOwnPosition) {
    clear_history();
    history_add("make all");
    history_add("mkdir build");
    CommandLine line;
    command_line_recall(line, 1);
    EXPECT_STREQ(line.text, "mkdir build");
    EXPECT_EQ(line.historyPosition, 1);
    command_line_recall(line, 1);
    EXPECT_STREQ(line.text, "make all");
    command_line_recall(line, -1);
    EXPECT_STREQ(line.text, "mkdir build");
    CommandLine typed = line_of("ma", 2);
    command_line_complete(typed);
    EXPECT_STREQ(typed.text, "make all");
    EXPECT_EQ(typed.cursor, 2);
    clear_history();
}
