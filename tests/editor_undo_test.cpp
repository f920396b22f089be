// Undo and redo in the editor: every change taken back to the byte, runs of
// typing grouped, the unsaved-changes flag following the saved state.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "editor/textfile.h"
#include "editor/undo.h"
#include "platform/drives.h"
#include "tests/editor_test_support.h"
#include "tests/platform_test_util.h"

using namespace editor_test;

namespace {

// One key for press: its code and the shift state handed to editor_input with it, none by default.
struct Key {
    KeyCode code;
    uint16_t shift = 0;
};

// The shift bit that the block cases pair with arrow and End keys to mark a block before deleting,
// cutting or pasting over it.
constexpr uint16_t SHIFT = 0x02;
const Key SHIFT_RIGHT{KEY_RIGHT, SHIFT}, SHIFT_DOWN{KEY_DOWN, SHIFT};

// The steps field is the exact size of undoHistory.undo the keys must leave, and also how many
// undos and redos the test then presses.
struct UndoCase {
    const char* name;
    const char* before; // "|" marks the cursor
    std::vector<Key> keys;
    int steps; // undo steps the keys make
};

void open_marked(const char* marked) {
    std::string body;
    int32_t line = 0, pos = 0;
    locate(marked, body, line, pos);
    open_on(body, line, pos);
}

// The step counts show how changes group: a typing run is 1, Enter between two runs makes 3, a cut
// and two pastes make 3 because the cursor moves add none, and ED_ALT_I adds none while each Enter
// after it adds 1.
const UndoCase undoCases[] = {
    {"a typing run", "ab|c", {{'x'}, {'y'}, {'z'}}, 1},
    {"typing, enter, typing", "ab|c", {{'x'}, {13}, {'y'}, {'z'}}, 3},
    {"typing on two lines", "ab|c\ndef", {{'x'}, {KEY_DOWN}, {'y'}}, 2},
    {"overwrite run", "a|bcd", {{KEY_INS}, {'X'}, {'Y'}}, 1},
    {"a backspace run", "abc|def", {{8}, {8}, {8}}, 1},
    {"backspace joins lines", "abc\n|def", {{8}}, 1},
    {"a del run", "a|bcdef", {{KEY_DEL}, {KEY_DEL}}, 1},
    {"del joins lines", "abc|\ndef\nghi", {{KEY_DEL}}, 1},
    {"ctrl-del and ctrl-backspace words", "one two| three", {{127}, {ED_CTRL_DEL}}, 2},
    {"ctrl-y deletes lines", "a\nb|b\nc\nd", {{25}, {25}}, 2},
    {"ctrl-y on the last line", "a\nb|b", {{25}}, 1},
    {"block delete over lines", "ab|cd\nef\ngh", {SHIFT_DOWN, SHIFT_DOWN, {KEY_DEL}}, 1},
    {"typing over a block", "a|bcd", {SHIFT_RIGHT, SHIFT_RIGHT, {'X'}, {'Y'}}, 1},
    {"block cut and paste",
     "a|bc\nxyz\nlast",
     {SHIFT_DOWN, {KEY_F4}, {KEY_DOWN}, {KEY_END}, {KEY_F6}, {KEY_F6}},
     3},
    {"paste over a block",
     "ab|cd",
     {{KEY_LEFT, SHIFT}, {KEY_F5}, {KEY_END}, {KEY_LEFT, SHIFT}, {KEY_F6}},
     1},
    {"enter with auto-indent", "\tfoo|bar", {{ED_ALT_I}, {13}, {13}}, 2},
    {"tabs and quoted keys", "a|b", {{'\t'}, {17}, {27}}, 1},
};

} // namespace

// Per case: undo back to the start, one undo too many, redo to the changed text, one redo too
// many, then undo again with the second undo key.
TEST(EditorUndo, EveryChangeUndoesToTheStartAndRedoes) {
    Session s;
    for (const UndoCase& c : undoCases) {
        SCOPED_TRACE(c.name);
        open_marked(c.before);
        // Reset for each case, because an earlier case leaves a cut in the clipboard or
        // auto-indent switched on.
        clear_clip(clipLines);
        autoIndent = false;
        std::string start = text();
        for (const Key& k : c.keys)
            press(k.code, k.shift);
        std::string changed = text();
        ASSERT_NE(changed, start) << "the keys changed nothing";
        ASSERT_TRUE(editor.modified);
        // Counting the entries checks the grouping, not only that undo restores the text.
        EXPECT_EQ(int(undoHistory.undo.size()), c.steps);
        for (int i = 0; i < c.steps; i++)
            press(ED_CTRL_Z);
        EXPECT_EQ(text(), start);
        EXPECT_FALSE(editor.modified);
        press(KEY_ALT_BACKSPACE); // nothing left to undo
        EXPECT_EQ(text(), start);
        for (int i = 0; i < c.steps; i++)
            press(ED_ALT_Z);
        EXPECT_EQ(text(), changed);
        EXPECT_TRUE(editor.modified);
        press(ED_ALT_Z); // nothing left to redo
        EXPECT_EQ(text(), changed);
        // KEY_ALT_BACKSPACE undoes like Ctrl-Z and must walk the redone text back to the same
        // start.
        for (int i = 0; i < c.steps; i++)
            press(KEY_ALT_BACKSPACE);
        EXPECT_EQ(text(), start);
        EXPECT_FALSE(editor.modified);
    }
}

// Two undos take back "e" and then the Enter, leaving "abcd|"; typing "X" then drops both redos,
// so Alt-Z does nothing and the undos go "X", then "cd".
TEST(EditorUndo, RedoIsForgottenAfterANewChange) {
    Session s;
    open_marked("ab|");
    type("cd");
    press(13);
    type("e");
    press(ED_CTRL_Z);
    press(ED_CTRL_Z);
    EXPECT_EQ(with_cursor(), "abcd|");
    type("X");
    press(ED_ALT_Z); // nothing to redo any more
    EXPECT_EQ(with_cursor(), "abcdX|");
    press(ED_CTRL_Z);
    EXPECT_EQ(with_cursor(), "abcd|");
    press(ED_CTRL_Z);
    EXPECT_EQ(with_cursor(), "ab|");
}

// The Left and Right between "cd" and "ef" end the first run, so the two runs undo one at a time.
TEST(EditorUndo, AMoveEndsATypingRun) {
    Session s;
    open_marked("ab|");
    type("cd");
    press(KEY_LEFT);
    press(KEY_RIGHT);
    type("ef");
    press(ED_CTRL_Z);
    EXPECT_EQ(with_cursor(), "abcd|");
    press(ED_CTRL_Z);
    EXPECT_EQ(with_cursor(), "ab|");
}

TEST(EditorUndo, SavingKeepsTheHistoryAndMarksTheCleanState) {
    Session s;
    TempDir dir;
    PlatformState platform;
    // Drive C maps to "/" so that to_program_path can name the host file in the editor's own form.
    set_drive_table({{'C', "/", false}});
    std::string host = dir / "u.txt";
    std::ofstream(host, std::ios::binary) << "one\ntwo";
    std::string name;
    ASSERT_TRUE(to_program_path(host, name));
    release_text();
    reset_session(name.c_str());
    FileHandle file;
    // The test requires a result of exactly 1 before it loads the text.
    ASSERT_EQ(open_edit_file(editor.fileName, file), 1);
    ASSERT_TRUE(load_text(editor.fileName, file));
    type("A");
    press(KEY_F2);
    EXPECT_FALSE(editor.modified);
    type("B");
    EXPECT_TRUE(editor.modified);
    // The modified flag follows where the history stands against the saved point, not whether any
    // undo has run.
    press(ED_CTRL_Z); // back to the saved text
    EXPECT_EQ(text(), "Aone\ntwo");
    EXPECT_FALSE(editor.modified);
    press(ED_CTRL_Z); // past it: the file on disk differs
    EXPECT_EQ(text(), "one\ntwo");
    EXPECT_TRUE(editor.modified);
    press(ED_ALT_Z);
    EXPECT_FALSE(editor.modified);
    // The file holds only what F2 wrote; the "B" typed after the save never reaches the disk.
    std::ifstream in(host, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "Aone\ntwo");
}
