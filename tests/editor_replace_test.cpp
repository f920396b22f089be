// Search and replace in the editor: the options, the answers to each match,
// long lines, and replace-all taken back by one undo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/goto_line.h"
#include "editor/replace.h"
#include "editor/undo.h"
#include "tests/editor_test_support.h"

using namespace editor_test;

namespace {

// Answers given in turn; REPLACE_STOP once they run out.
struct Answers {
    // next is the index of the answer to hand out. The test passes this object through std::ref,
    // so replace_matches advances this counter and not one in a copy.
    std::vector<int> list;
    size_t next = 0;
    int operator()() { return next < list.size() ? list[next++] : REPLACE_STOP; }
};

struct ReplaceCase {
    const char* name;
    const char* text;
    const char* find;
    const char* replacement;
    // As the case names show, the first SearchOptions field matches case and the second limits
    // matches to whole words; {} means neither.
    SearchOptions options;
    std::vector<int> answers;
    const char* after;
    int count;
};

// The "aa" case shows that the search resumes after the inserted replacement, so two matches give
// "aaaa" and the text does not keep growing. "one then all" skips the first q, and REPLACE_ALL
// then takes the other three.
const ReplaceCase replaceCases[] = {
    {"all, folding case",
     "cat Cat\nCAT dog",
     "cat",
     "dog",
     {},
     {REPLACE_ALL},
     "dog dog\ndog dog",
     3},
    {"all, matching case",
     "cat Cat\nCAT cat",
     "cat",
     "x",
     {true, false},
     {REPLACE_ALL},
     "x Cat\nCAT x",
     2},
    {"whole words only",
     "cat concat cat_1 cat.",
     "cat",
     "X",
     {false, true},
     {REPLACE_ALL},
     "X concat cat_1 X.",
     2},
    {"case and whole words",
     "Cat cat CAT",
     "cat",
     "-",
     {true, true},
     {REPLACE_ALL},
     "Cat - CAT",
     1},
    {"one, skip, one",
     "a a a",
     "a",
     "bb",
     {},
     {REPLACE_ONE, REPLACE_SKIP, REPLACE_ONE},
     "bb a bb",
     2},
    {"stop after one", "a a a", "a", "b", {}, {REPLACE_ONE, REPLACE_STOP}, "b a a", 1},
    {"replacement holding the text is not searched again",
     "aa",
     "a",
     "aa",
     {},
     {REPLACE_ALL},
     "aaaa",
     2},
    {"empty replacement deletes", "x--y--z", "--", "", {}, {REPLACE_ALL}, "xyz", 2},
    {"no match", "abc", "zz", "y", {}, {REPLACE_ALL}, "abc", 0},
    {"one then all", "q q q q", "q", "r", {}, {REPLACE_SKIP, REPLACE_ALL}, "q r r r", 3},
};

} // namespace

TEST(EditorReplace, OptionsAndAnswers) {
    Session s;
    for (const ReplaceCase& c : replaceCases) {
        SCOPED_TRACE(c.name);
        open_on(c.text);
        Answers answers{c.answers, 0};
        // tooLong starts true so the test shows that replace_matches clears it.
        bool tooLong = true;
        // Starting an undo command first makes every replacement part of one step, so a single
        // Ctrl-Z takes them all back.
        undo_command_start(UNDO_OTHER);
        int32_t n = replace_matches(c.find, c.replacement, c.options, std::ref(answers), tooLong);
        EXPECT_EQ(n, c.count);
        EXPECT_FALSE(tooLong);
        EXPECT_EQ(text(), c.after);
        EXPECT_EQ(editor.modified, c.count > 0);
        EXPECT_FALSE(editor.block.marked);
        // The whole command is one step.
        press(ED_CTRL_Z);
        EXPECT_EQ(text(), c.text);
    }
}

TEST(EditorReplace, EachMatchIsShownMarkedBeforeTheQuestion) {
    Session s;
    open_on("xx ab\nab ab", 0, 0);
    std::vector<std::string> blocks;
    bool tooLong = false;
    auto ask = [&] {
        // Each question records the marked block and the cursor, which sits at the start of the
        // match. All three matches are skipped, so the text is never modified.
        blocks.push_back(block() + "@" + cursor());
        return REPLACE_SKIP;
    };
    undo_command_start(UNDO_OTHER);
    EXPECT_EQ(replace_matches("ab", "z", SearchOptions{}, ask, tooLong), 0);
    EXPECT_EQ(blocks, (std::vector<std::string>{"0:3-0:5@0:3", "1:0-1:2@1:0", "1:3-1:5@1:3"}));
    EXPECT_FALSE(editor.modified);
}

TEST(EditorReplace, ALineThatWouldGrowTooLongStopsTheReplacing) {
    Session s;
    // The second line becomes MAX_LINE_LENGTH - 1 characters. Replacing its b with xyz would add
    // two more, so replacing stops after the first line's b and sets tooLong.
    std::string longLine(MAX_LINE_LENGTH - 2, 'a');
    open_on("ab\n" + longLine.substr(0, 10) + "b" + longLine.substr(10));
    bool tooLong = false;
    undo_command_start(UNDO_OTHER);
    int32_t n = replace_matches(
        "b", "xyz", SearchOptions{}, [] { return int(REPLACE_ALL); }, tooLong);
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(tooLong);
    EXPECT_EQ(std::string(line_text(0)), "axyz");
}

TEST(EditorReplace, ReplaceAllOverManyLinesUndoesAndRedoesAsOneStep) {
    Session s;
    std::string body;
    for (int i = 0; i < 500; i++)
        body += (i ? "\n" : "") + std::string("line ") + std::to_string(i) + " old old";
    open_on(body, 3, 2);
    // The typing happens before the undo command starts, so it is an undo step of its own.
    type("typed");
    undo_command_start(UNDO_OTHER);
    bool tooLong = false;
    EXPECT_EQ(replace_matches(
                  "old", "new", SearchOptions{}, [] { return int(REPLACE_ALL); }, tooLong),
              994); // from the cursor on: lines 3..499 twice each
    std::string replaced = text();
    // One undo removes all 994 replacements but keeps the typing, and redo brings them back. Two
    // more undos then take back both steps, and modified clears.
    press(ED_CTRL_Z);
    EXPECT_EQ(text().find("new"), std::string::npos);
    EXPECT_NE(text().find("typed"), std::string::npos);
    press(ED_ALT_Z);
    EXPECT_EQ(text(), replaced);
    press(ED_CTRL_Z);
    press(ED_CTRL_Z);
    EXPECT_EQ(text(), body);
    EXPECT_FALSE(editor.modified);
}

TEST(EditorGoto, LineNumbersAreClampedToTheText) {
    Session s;
    open_on("a\nb\nc\nd", 0, 0);
    struct Case {
        const char* text;
        bool ok;
        int32_t line;
    } cases[] = {{"3", true, 2},  {" 1 ", true, 0}, {"99", true, 3}, {"0", true, 0},
                 {"x", false, 0}, {"", false, 0},   {"2a", false, 0}};
    for (const Case& c : cases) {
        int64_t n = 0;
        ASSERT_EQ(parse_line_number(c.text, n), c.ok) << c.text;
        if (!c.ok) continue;
        go_to_line(n);
        settle();
        EXPECT_EQ(cursor(), std::to_string(c.line) + ":0") << c.text;
    }
}
