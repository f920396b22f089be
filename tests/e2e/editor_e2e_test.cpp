// The real dk as a stand-alone editor (/E) in a pseudo-terminal: typing,
// marking, copying, pasting, saving, leaving, and the bytes of the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/harness.h"

using namespace e2e;

namespace {

// Binary mode writes CR LF and stray bytes into the file unchanged.
void make_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Reads the whole file in binary mode, so the comparisons see the stored bytes, line ends
// included.
std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// dk /E on a file of the home's work folder.
struct Editor {
    TempHome home;
    Term t;
    std::string path;
    // A null bytes pointer leaves the file uncreated, so dk starts on a missing file.
    explicit Editor(const std::string& name, const std::string* bytes, int rows = 25,
                    int cols = 80) {
        path = home.work + "/" + name;
        if (bytes) make_file(path, *bytes);
        StartOptions o;
        // /E with the path opens dk as an editor on that one file.
        o.argv = {DK_BINARY, "/E", path};
        o.home = &home;
        o.rows = rows;
        o.cols = cols;
        o.env = {{"DK_DRIVES", ""}};
        start(t, o);
    }
};

// Waits until the status line shows the cursor at this line and column.
bool at(Term& t, int line, int col) {
    char want[64];
    snprintf(want, sizeof want, "Line %-6d Col %-4d", line, col);
    return wait_text(t, want);
}

} // namespace

TEST(EditorE2e, TypeMarkCopyPasteSaveQuit) {
    std::string original = "first line\nsecond\n";
    Editor ed("notes.txt", &original);
    Term& t = ed.t;
    ASSERT_TRUE(wait_text(t, "Edit: "));
    ASSERT_TRUE(wait_text(t, "1Help"));
    EXPECT_TRUE(wait_text(t, "first line"));
    send_text(t, "Hello ");
    ASSERT_TRUE(at(t, 1, 7));
    EXPECT_TRUE(wait_text(t, "Hello first line"));
    EXPECT_NE(row_text(t, 0).find('*'), std::string::npos) << "modified";
    send_key(t, Key::Home);
    // Home, then Shift-Right five times, marks "Hello" and leaves the cursor on column 6.
    for (int i = 0; i < 5; i++)
        send_key(t, Key::Right, MOD_SHIFT);
    ASSERT_TRUE(at(t, 1, 6));
    // F5 takes the marked text, and F6 at the end of "second" (column 7) inserts it there; the
    // first line keeps its Hello, as the saved bytes show.
    send_key(t, Key::F5);
    send_key(t, Key::Down);
    send_key(t, Key::End);
    ASSERT_TRUE(at(t, 2, 7));
    send_key(t, Key::F6);
    ASSERT_TRUE(wait_text(t, "secondHello"));
    send_key(t, Key::F2);
    // F2 saves, and the '*' in row 0 goes once the save is done.
    ASSERT_TRUE(wait_for(
        t, [&] { return row_text(t, 0).find('*') == std::string::npos; }, 5000,
        "the modified mark to go"));
    // With nothing left unsaved, F10 leaves without asking.
    send_key(t, Key::F10);
    EXPECT_EQ(wait_exit(t), 0);
    EXPECT_EQ(file_bytes(ed.path), "Hello first line\nsecondHello\n");
}

TEST(EditorE2e, MarkedBlockIsHighlightedAndCutByF4) {
    std::string original = "alpha beta\r\ngamma\r\n";
    Editor ed("crlf.txt", &original);
    Term& t = ed.t;
    ASSERT_TRUE(wait_text(t, "alpha beta"));
    // Column 8 of row 1, the first text row, is unmarked, and its colour is the reference for the
    // checks that follow.
    int normal = cell_attr(t, 1, 8);
    // Shift-End marks from the line's start to its end, and after the ten characters of "alpha
    // beta" the cursor stands on column 11.
    send_key(t, Key::End, MOD_SHIFT);
    ASSERT_TRUE(at(t, 1, 11));
    ASSERT_TRUE(wait_for(
        t, [&] { return cell_attr(t, 1, 0) != normal; }, 5000, "highlight"));
    EXPECT_EQ(cell_attr(t, 1, 12), normal) << "the block ends at the line's end";
    // F4 cuts the block but keeps the line break, so the saved file begins with an empty CR LF
    // line.
    send_key(t, Key::F4);
    ASSERT_TRUE(wait_for(
        t, [&] { return row_text(t, 1).find_first_not_of(' ') == std::string::npos; }, 5000,
        "the cut line to be empty"));
    EXPECT_EQ(cell_attr(t, 1, 0), normal) << "no block after a cut";
    send_key(t, Key::Down);
    // F6 on the second line inserts the cut text in front of "gamma".
    send_key(t, Key::F6);
    ASSERT_TRUE(wait_text(t, "alpha betagamma"));
    // Shift-F10 saves and leaves, and the saved bytes keep the file's CR LF line ends.
    send_key(t, Key::F10, MOD_SHIFT);
    EXPECT_EQ(wait_exit(t), 0);
    EXPECT_EQ(file_bytes(ed.path), "\r\nalpha betagamma\r\n") << "CR LF kept";
}

TEST(EditorE2e, LeavingWithChangesAsksAndEditGoesBack) {
    std::string original = "keep me\n";
    Editor ed("keep.txt", &original);
    Term& t = ed.t;
    ASSERT_TRUE(wait_text(t, "keep me"));
    send_text(t, "x");
    ASSERT_TRUE(wait_text(t, "xkeep me"));
    // Esc with unsaved changes asks before leaving.
    send_key(t, Key::Esc);
    ASSERT_TRUE(wait_text(t, "There are unsaved changes"));
    EXPECT_TRUE(screen_contains(t, "[ Save ]"));
    EXPECT_TRUE(screen_contains(t, "[ Discard ]"));
    // "e" goes back to editing, and nothing is saved.
    send_text(t, "e");
    ASSERT_TRUE(wait_for(
        t, [&] { return !screen_contains(t, "There are unsaved changes"); }, 5000,
        "the question to close"));
    EXPECT_TRUE(at(t, 1, 2)) << "the cursor is where it was";
    send_key(t, Key::F10);
    ASSERT_TRUE(wait_text(t, "There are unsaved changes"));
    // "d" discards the changes: dk exits with 0 and the file keeps the bytes it was loaded with.
    send_text(t, "d");
    EXPECT_EQ(wait_exit(t), 0);
    EXPECT_EQ(file_bytes(ed.path), original) << "discarded";
}

TEST(EditorE2e, MissingFileIsCreatedWithLfLineEnds) {
    Editor ed("fresh.txt", nullptr);
    Term& t = ed.t;
    // No file was written, so dk asks first, and Enter accepts.
    ASSERT_TRUE(wait_text(t, "File does not exist, Create?"));
    send_key(t, Key::Enter);
    ASSERT_TRUE(wait_text(t, "Edit: "));
    send_text(t, "one");
    send_key(t, Key::Enter);
    send_text(t, "two");
    ASSERT_TRUE(at(t, 2, 4));
    // No line end follows "two" and none is added; the lines are joined with LF.
    send_key(t, Key::F10, MOD_SHIFT);
    EXPECT_EQ(wait_exit(t), 0);
    EXPECT_EQ(file_bytes(ed.path), "one\ntwo");
}

TEST(EditorE2e, TypingInsideALongLineSendsAboutOneRow) {
    std::string text;
    // Lines of differing characters, so that shifting them changes every cell.
    for (int i = 0; i < 20; i++) {
        for (int k = 0; k < 150; k++)
            text += char('a' + (i + k) % 26);
        text += "\n";
    }
    Editor ed("long.txt", &text);
    Term& t = ed.t;
    ASSERT_TRUE(wait_text(t, "abcdefghij"));
    send_key(t, Key::Down);
    send_key(t, Key::Down);
    for (int i = 0; i < 40; i++)
        send_key(t, Key::Right);
    ASSERT_TRUE(at(t, 3, 41));
    // The terminal falls quiet first, so no earlier drawing is counted after the mark.
    ASSERT_TRUE(wait_quiet(t, 200));
    size_t mark = t.raw.size();
    send_text(t, "X");
    ASSERT_TRUE(at(t, 3, 42));
    ASSERT_TRUE(wait_quiet(t, 200));
    std::string sent = raw_since(t, mark);
    EXPECT_EQ(cell_text(t, 3, 40), "X");
    EXPECT_EQ(cell_text(t, 3, 41), "q") << "the rest of the line moved right";
    // The row from the cursor to the right edge (40 cells) and the status
    // line's column; a redraw of the text area would be far more.
    EXPECT_LT(sent.size(), 200u) << testing::PrintToString(sent);
    // The byte count is recorded as a property in the test report.
    RecordProperty("bytes_for_one_character", int(sent.size()));
    send_key(t, Key::Esc);
    ASSERT_TRUE(wait_text(t, "There are unsaved changes"));
    send_text(t, "d");
    EXPECT_EQ(wait_exit(t), 0);
}

TEST(EditorE2e, SearchPromptAndSaveAs) {
    std::string original = "nothing here\nthe needle is here\n";
    Editor ed("haystack.txt", &original);
    Term& t = ed.t;
    ASSERT_TRUE(wait_text(t, "the needle"));
    send_key(t, Key::F7);
    ASSERT_TRUE(wait_text(t, "Search for:"));
    // The pattern is typed in capitals and still finds "needle", so the search here ignores case.
    send_text(t, "NEEDLE");
    send_key(t, Key::Enter);
    // Column 5 is the first letter of "needle" in "the needle is here".
    ASSERT_TRUE(at(t, 2, 5)) << "the cursor stands at the match";
    int normal = cell_attr(t, 2, 0);
    // Cells 4 to 9 hold "needle", and cell 10 is the unmarked blank after it.
    EXPECT_NE(cell_attr(t, 2, 4), normal) << "the match is marked";
    EXPECT_EQ(cell_attr(t, 2, 10), normal);
    // Typing while the match is marked replaces it with "pin".
    send_text(t, "pin");
    ASSERT_TRUE(wait_text(t, "the pin is here"));
    // Shift-F7 searches again, and with "needle" gone it reports that the string was not found.
    send_key(t, Key::F7, MOD_SHIFT);
    ASSERT_TRUE(wait_text(t, "String not found"));
    send_key(t, Key::Enter);
    send_key(t, Key::F3);
    ASSERT_TRUE(wait_text(t, "Save As"));
    std::string copy = ed.home.work + "/copy.txt";
    // The new name is typed in the program's own form, the host path after "C:" with backslashes
    // for slashes: /tmp/w/copy.txt becomes C:\tmp\w\copy.txt.
    std::string program = "C:";
    for (char c : copy)
        program += c == '/' ? '\\' : c;
    send_text(t, program);
    send_key(t, Key::Enter);
    ASSERT_TRUE(wait_for(
        t, [&] { return row_text(t, 0).find('*') == std::string::npos; }, 5000,
        "the save to finish"));
    send_key(t, Key::F10);
    EXPECT_EQ(wait_exit(t), 0);
    EXPECT_EQ(file_bytes(copy), "nothing here\nthe pin is here\n");
    EXPECT_EQ(file_bytes(ed.path), original) << "the first file is left as it was";
}

TEST(EditorE2e, UndoAndRedoWithTheirKeys) {
    std::string original = "alpha\nbeta\n";
    Editor ed("undo.txt", &original);
    Term& t = ed.t;
    ASSERT_TRUE(wait_text(t, "alpha"));
    send_text(t, "xyz");
    ASSERT_TRUE(wait_text(t, "xyzalpha"));
    send_key(t, Key::Enter);
    ASSERT_TRUE(at(t, 2, 1));
    // Ctrl-Z undoes the last step, the line split, and puts the cursor back at column 4 after
    // "xyz".
    send(t, ctrl('z')); // the line split
    ASSERT_TRUE(wait_text(t, "xyzalpha"));
    ASSERT_TRUE(at(t, 1, 4));
    send(t, alt("\x7f")); // Alt-Backspace: the typing run
    // Row 1 begins "alpha " again, with the typing run gone in one step; the '*' goes because the
    // text is back as loaded.
    ASSERT_TRUE(wait_for(t, [&] { return row_text(t, 1).substr(0, 6) == "alpha "; }));
    ASSERT_TRUE(wait_for(
        t, [&] { return row_text(t, 0).find('*') == std::string::npos; }, 5000,
        "the modified mark to go"));
    // Alt-Z redoes the typing run, and the text counts as modified again.
    send(t, alt("z"));
    ASSERT_TRUE(wait_text(t, "xyzalpha"));
    EXPECT_NE(row_text(t, 0).find('*'), std::string::npos);
    send_key(t, Key::F2);
    ASSERT_TRUE(wait_for(
        t, [&] { return row_text(t, 0).find('*') == std::string::npos; }, 5000, "the save"));
    send(t, ctrl('z')); // the history outlives the save
    ASSERT_TRUE(wait_for(t, [&] { return row_text(t, 1).substr(0, 6) == "alpha "; }));
    EXPECT_NE(row_text(t, 0).find('*'), std::string::npos);
    // Saving the undone text gives the file its loaded bytes back.
    send_key(t, Key::F2);
    ASSERT_TRUE(wait_for(
        t, [&] { return file_bytes(ed.path) == original; }, 5000, "the file"));
    send_key(t, Key::F10);
    EXPECT_EQ(wait_exit(t), 0);
}

TEST(EditorE2e, ReplaceAllAndGoToLine) {
    std::string original = "one cat\ntwo cat\nthree Cat concat\n";
    Editor ed("replace.txt", &original);
    Term& t = ed.t;
    ASSERT_TRUE(wait_text(t, "one cat"));
    // Ctrl-F7 opens the replace dialog; Tab moves from the pattern to the replacement and on to
    // the options.
    send_key(t, Key::F7, MOD_CTRL);
    ASSERT_TRUE(wait_text(t, "Replace with:"));
    send_text(t, "cat");
    send_key(t, Key::Tab);
    send_text(t, "dog");
    send_key(t, Key::Tab);
    send_key(t, Key::Tab); // to "Whole words"
    // A space ticks the check box that has the focus.
    send_text(t, " ");
    ASSERT_TRUE(wait_text(t, "[x] Whole words"));
    send_key(t, Key::Enter);
    ASSERT_TRUE(wait_text(t, "Replace this match?"));
    send_text(t, "a"); // all
    // Whole words passes over "concat", and case is ignored, so cat, cat and Cat make three.
    ASSERT_TRUE(wait_text(t, "3 replaced"));
    send_key(t, Key::Enter);
    ASSERT_TRUE(wait_text(t, "three dog concat"));
    EXPECT_TRUE(screen_contains(t, "two dog"));
    send(t, ctrl('g'));
    ASSERT_TRUE(wait_text(t, "Go to line:"));
    send_text(t, "2");
    send_key(t, Key::Enter);
    ASSERT_TRUE(at(t, 2, 1));
    send(t, alt("r")); // Alt-R as well; Esc cancels
    ASSERT_TRUE(wait_text(t, "Replace with:"));
    send_key(t, Key::Esc);
    ASSERT_TRUE(wait_for(t, [&] { return !screen_contains(t, "Replace with:"); }));
    send(t, ctrl('z')); // all three in one step
    ASSERT_TRUE(wait_text(t, "three Cat concat"));
    EXPECT_TRUE(screen_contains(t, "one cat"));
    // Undone to the text as loaded: nothing is unsaved, so F10 leaves at once.
    send_key(t, Key::F10);
    EXPECT_EQ(wait_exit(t), 0);
    EXPECT_EQ(file_bytes(ed.path), original);
}

TEST(EditorE2e, AResizedTerminalIsUsedWhole) {
    std::string original;
    for (int i = 1; i <= 80; i++)
        original += "row " + std::to_string(i) + "\n";
    Editor ed("resize.txt", &original, 25, 80);
    Term& t = ed.t;
    // On 25 rows, row 0 is the title and row 24 the key bar, so the text ends at "row 23".
    ASSERT_TRUE(wait_text(t, "row 23"));
    // resize takes the number of rows first, then the columns.
    resize(t, 50, 132);
    ASSERT_TRUE(wait_for(
        t, [&] { return row_text(t, 49).find("10Quit") != std::string::npos; }, 5000,
        "the key bar on the new last row"));
    ASSERT_TRUE(wait_for(t, [&] { return row_text(t, 48).substr(0, 7) == "row 48 "; }));
    send_key(t, Key::F10);
    EXPECT_EQ(wait_exit(t), 0);
}

TEST(EditorE2e, AMessageBoxMovesIntoAShrunkScreen) {
    std::string original = "some text\n";
    Editor ed("box.txt", &original);
    Term& t = ed.t;
    ASSERT_TRUE(wait_text(t, "some text"));
    send_key(t, Key::F7);
    ASSERT_TRUE(wait_text(t, "Search for:"));
    send_text(t, "absent");
    send_key(t, Key::Enter);
    ASSERT_TRUE(wait_text(t, "String not found")); // rows 8 to 12, columns 31 to 50
    // At 10 by 40 the box's old rows, 8 to 12, no longer fit, so the whole box must be moved.
    resize(t, 10, 40);
    ASSERT_TRUE(wait_for(
        t, [&] { return screen_contains(t, "String not found") && screen_contains(t, "[ OK ]"); },
        5000, "the whole box on the smaller screen"));
    send_key(t, Key::Enter);
    // Four columns a label at 40 columns.
    ASSERT_TRUE(wait_for(
        t, [&] { return row_text(t, 9).find("10Qu") != std::string::npos; }, 5000,
        "the editor laid out again"));
    send_key(t, Key::F10);
    EXPECT_EQ(wait_exit(t), 0);
}

// UTF-8 text (the harness's locale is C.UTF-8): the cursor counts columns,
// Del and Backspace remove whole characters, typed characters go in whole,
// and the file holds exactly the UTF-8 of the text.
TEST(EditorE2e, Utf8MovesDeletesAndTypingReachTheFile) {
    std::string original = "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC x\n"; // café 日本 x
    Editor ed("utf8.txt", &original);
    Term& t = ed.t;
    ASSERT_TRUE(wait_text(t, "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC x"));
    send_key(t, Key::End);
    // The nine characters take eleven cells, because each of the two wide characters takes two, so
    // End shows column 12 with the terminal's cursor on cell 11.
    ASSERT_TRUE(at(t, 1, 12));
    EXPECT_EQ(cursor_pos(t).col, 11) << "the terminal's cursor after the last character";
    send_key(t, Key::Home);
    for (int i = 0; i < 3; i++)
        send_key(t, Key::Right);
    ASSERT_TRUE(at(t, 1, 4));
    send_key(t, Key::Del); // é
    ASSERT_TRUE(wait_text(t, "caf \xE6\x97\xA5"));
    send_text(t, "\xC3\xA9");
    // The typed é goes in as one character of one cell, which gives column 5.
    ASSERT_TRUE(at(t, 1, 5));
    send_key(t, Key::Right);
    send_key(t, Key::Right); // over the space and 日
    // Two Rights pass the space (column 6) and the two-cell 日, reaching column 8.
    ASSERT_TRUE(at(t, 1, 8));
    send_key(t, Key::Backspace); // 日
    // Backspace removes 日 whole, two columns back to column 6.
    ASSERT_TRUE(at(t, 1, 6));
    ASSERT_TRUE(wait_text(t, "caf\xC3\xA9 \xE6\x9C\xAC x"));
    send_text(t, "\xE6\x97\xA5\xC3\xA9"); // 日é
    // 日é adds three columns, from 6 to 9.
    ASSERT_TRUE(at(t, 1, 9));
    ASSERT_TRUE(wait_text(t, "caf\xC3\xA9 \xE6\x97\xA5\xC3\xA9\xE6\x9C\xAC x"));
    // Status column 9 is cell 8 of the terminal.
    EXPECT_EQ(cursor_pos(t).col, 8);
    send_key(t, Key::End);
    // The line now spans twelve cells, so End gives column 13.
    ASSERT_TRUE(at(t, 1, 13));
    send_paste(t, "!\xC3\xBC\xE6\x9C\xAC"); // a paste comes as typed bytes too
    // ! and ü take one cell each and 本 takes two, so the column goes from 13 to 17.
    ASSERT_TRUE(at(t, 1, 17));
    send_key(t, Key::F2);
    ASSERT_TRUE(wait_for(
        t, [&] { return row_text(t, 0).find('*') == std::string::npos; }, 5000, "saved"));
    send_key(t, Key::F10);
    EXPECT_EQ(wait_exit(t), 0);
    EXPECT_EQ(file_bytes(ed.path),
              "caf\xC3\xA9 \xE6\x97\xA5\xC3\xA9\xE6\x9C\xAC x!\xC3\xBC\xE6\x9C\xAC\n");
}

// Bytes that are not UTF-8 show as the replacement sign, one column each,
// and stay in the file as they were: the text saved unchanged is the same
// file byte for byte, and an edit on another line leaves them too.
TEST(EditorE2e, BytesThatAreNotUtf8AreKeptExactly) {
    // The literal is split because the hex escape would otherwise take in the 'b' that follows,
    // which is itself a hex digit.
    std::string original = "a\xFF\xFE"
                           "b \xE6\x97 \xC3\xA9\r\nsecond\r\n";
    Editor ed("bad.txt", &original);
    std::string copy = ed.home.work + "/bad.orig";
    // An untouched copy of the file, for cmp to compare against the saved one.
    make_file(copy, original);
    Term& t = ed.t;
    ASSERT_TRUE(wait_text(t, "second"));
    // The two stray bytes take one cell each, right after 'a'.
    EXPECT_EQ(cell_text(t, 1, 1), "\xEF\xBF\xBD");
    EXPECT_EQ(cell_text(t, 1, 2), "\xEF\xBF\xBD");
    EXPECT_EQ(cell_text(t, 1, 3), "b");
    send_key(t, Key::End);
    ASSERT_TRUE(at(t, 1, 10)) << "a, two bytes, b, a blank, a cut sequence (2), a blank, \xC3\xA9";
    // Two Lefts from column 10 reach column 8; an x typed there and removed with Backspace marks
    // the text as modified while leaving it as loaded.
    send_key(t, Key::Left);
    send_key(t, Key::Left);
    send_text(t, "x");
    ASSERT_TRUE(wait_for(
        t, [&] { return row_text(t, 0).find('*') != std::string::npos; }, 5000, "modified"));
    send_key(t, Key::Backspace);
    ASSERT_TRUE(at(t, 1, 8));
    send_key(t, Key::F2);
    ASSERT_TRUE(wait_for(
        t, [&] { return row_text(t, 0).find('*') == std::string::npos; }, 5000, "saved"));
    std::string cmp = "cmp -s '" + ed.path + "' '" + copy + "'";
    // cmp -s returns 0 only when the two files are equal byte for byte.
    EXPECT_EQ(std::system(cmp.c_str()), 0) << "saved unchanged";
    send_key(t, Key::Down);
    send_key(t, Key::End);
    send_text(t, "!");
    ASSERT_TRUE(wait_text(t, "second!"));
    send_key(t, Key::F10, MOD_SHIFT);
    EXPECT_EQ(wait_exit(t), 0);
    EXPECT_EQ(file_bytes(ed.path), "a\xFF\xFE"
                                   "b \xE6\x97 \xC3\xA9\r\nsecond!\r\n");
}
