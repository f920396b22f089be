// Message boxes: layout of the four kinds and the answers to keys and the mouse.
#include <cstring>
#include <string>
#include <vector>

#include "tests/ui_pty_fixture.h"
#include "ui/window.h"

using namespace ui_pty;

namespace {

struct MessageBox : PtyScreen {
    void SetUp() override {
        PtyScreen::SetUp();
        message_box_hook = nullptr;
    }
    // Row 10 (0-based) holds the buttons of a box on rows 8..12.
    static constexpr int BUTTON_ROW = 10;
};

} // namespace

TEST_F(MessageBox, TextWiderThanTheScreenKeepsItsStartAndEnd) {
    std::string line1 = "Bad directive (" + std::string(200, 'x') + ") in dk.ini, line 7";
    std::string line2 = "C:\\" + std::string(120, 'y') + "\\last.txt";
    send(ESC_KEY);
    EXPECT_EQ(message_box(line1.c_str(), line2.c_str(), 0), 27);
    std::string top = text_at(7, 0, columns), first = text_at(8, 0, columns),
                second = text_at(9, 0, columns);
    EXPECT_NE(top.find('\xC9'), std::string::npos) << top;
    EXPECT_NE(top.find('\xBB'), std::string::npos) << top;
    EXPECT_NE(first.find("Bad directive (xxx"), std::string::npos) << first;
    EXPECT_NE(first.find("xxx) in dk.ini, line 7"), std::string::npos) << first;
    EXPECT_NE(second.find("last.txt"), std::string::npos) << second;
}

TEST_F(MessageBox, LayoutOfTheFourKinds) {
    struct Button {
        const char* text;
        int column; // 0-based screen column
    };
    struct Row {
        int kind;
        const char* line1;
        int left, right; // 0-based screen columns of the frame
        int line1Column;
        std::vector<Button> buttons;
    } table[] = {
        {0, "Directory already exists", 26, 53, 28, {{"[ OK ]", 37}}},
        {1, "Quit?", 28, 51, 37, {{"[ OK ]", 31}, {"[ Cancel ]", 39}}},
        {2,
         "Overwrite?",
         18,
         61,
         35,
         {{"[ OK ]", 21}, {"[ Cancel ]", 29}, {"[ Skip ]", 41}, {"[ All ]", 51}}},
        {3, "Disk full", 21, 58, 35, {{"[ Retry ]", 24}, {"[ Skip ]", 35}, {"[ Cancel ]", 45}}},
    };
    uint8_t errors = settings.colours[COLOUR_ERRORS],
            fields = settings.colours[COLOUR_INPUT_FIELDS];
    for (const Row& r : table) {
        send(ESC_KEY);
        EXPECT_EQ(message_box(r.line1, "", r.kind), 27);
        EXPECT_EQ(text_at(7, r.left, 1), "\xC9") << r.kind;
        EXPECT_EQ(text_at(7, r.right, 1), "\xBB") << r.kind;
        EXPECT_EQ(text_at(11, r.left, 1), "\xC8") << r.kind;
        EXPECT_EQ(text_at(7, r.left - 1, 1), " ") << r.kind;
        EXPECT_EQ(text_at(8, r.line1Column, int(strlen(r.line1))), r.line1) << r.kind;
        EXPECT_EQ(attr_at(8, r.left + 1), errors);
        for (size_t b = 0; b < r.buttons.size(); b++) {
            const Button& button = r.buttons[b];
            EXPECT_EQ(text_at(BUTTON_ROW, button.column, int(strlen(button.text))), button.text)
                << r.kind;
            EXPECT_EQ(attr_at(BUTTON_ROW, button.column), b == 0 ? fields : errors)
                << r.kind << button.text;
        }
        EXPECT_EQ(screen_text(7, r.left, 2), "  ") << "the box is gone after the answer";
    }
}

TEST_F(MessageBox, LongPathOnTheSecondLineKeepsItsTail) {
    std::string path = "C:\\";
    for (int i = 0; path.size() < 90; i++)
        path += char('a' + i % 26);
    send(ESC_KEY);
    message_box("Cannot access directory", path.c_str(), 0);
    std::string shown = "C:\\..." + path.substr(path.size() - 70);
    // w = 76: the box is 80 wide and the line fills the interior but for a blank each side.
    EXPECT_EQ(text_at(9, 2, 76), shown);
    EXPECT_EQ(text_at(7, 0, 1), "\xC9");
    std::string plain(90, 'x');
    send(ESC_KEY);
    message_box("Error", plain.c_str(), 0);
    EXPECT_EQ(text_at(9, 2, 76), std::string(75, 'x') + "\x10");
}

TEST_F(MessageBox, AnswersFromKeys) {
    struct Row {
        int kind;
        std::string keys;
        int answer;
    } table[] = {
        {1, ENTER, 'y'},
        {1, ESC_KEY, 27},
        {1, RIGHT + ENTER, 27},
        {1, LEFT + ENTER, 27}, // Left on the first button highlights the last
        {1, RIGHT + RIGHT + ENTER, 'y'},
        {2, RIGHT + RIGHT + ENTER, 's'},
        {2, LEFT + ENTER, 'a'},
        {3, ENTER, 'r'},
        {3, RIGHT + ENTER, 's'},
        {3, LEFT + ENTER, 27},
        {0, ENTER, 'y'},
        {1, "n", 'n'},
        {1, "Y", 'Y'},
        {1, ALT_DOWN + ALT_UP + "n", 'n'}, // Alt alone is swallowed
        {0, TAB, 9},
    };
    for (const Row& r : table) {
        send(r.keys);
        EXPECT_EQ(message_box("Question", "", r.kind), r.answer) << r.kind << " " << r.answer;
    }
}

TEST_F(MessageBox, AnswersFromTheMouse) {
    // Kind 2 with short texts: 0-based columns OK 21, Cancel 29, Skip 41, All 51.
    script({click(0, BUTTON_ROW, 42)});
    EXPECT_EQ(message_box("Overwrite?", "", 2), 's');
    script({click(0, BUTTON_ROW, 53)});
    EXPECT_EQ(message_box("Overwrite?", "", 2), 'a');
    // A right click anywhere chooses the highlighted button.
    script({click(2, 3, 3)});
    EXPECT_EQ(message_box("Overwrite?", "", 2), 'y');
    script({{RIGHT}, click(2, 20, 70)});
    EXPECT_EQ(message_box("Overwrite?", "", 2), 27);
    // Pressed on OK, released elsewhere inside the box: nothing; the box stays for the next key.
    script({{mouse(0, BUTTON_ROW, 22, true)}, {mouse(0, 9, 40, false)}, {"n"}});
    EXPECT_EQ(message_box("Overwrite?", "", 2), 'n');
    // Pressed on OK, released on Skip: nothing either.
    script({{mouse(0, BUTTON_ROW, 22, true)}, {mouse(0, BUTTON_ROW, 42, false)}, {"n"}});
    EXPECT_EQ(message_box("Overwrite?", "", 2), 'n');
    // Pressed on OK, released outside the box: nothing.
    script({{mouse(0, BUTTON_ROW, 22, true)}, {mouse(0, 2, 2, false)}, {"n"}});
    EXPECT_EQ(message_box("Overwrite?", "", 2), 'n');
    // Pressed outside, released on OK: nothing.
    script({{mouse(0, 2, 2, true)}, {mouse(0, BUTTON_ROW, 22, false)}, {"n"}});
    EXPECT_EQ(message_box("Overwrite?", "", 2), 'n');
    // Pressed and released outside the box: cancel.
    script({click(0, 2, 2)});
    EXPECT_EQ(message_box("Overwrite?", "", 2), 27);
    // A press on a button highlights it at once.
    script({{mouse(0, BUTTON_ROW, 30, true)}, {mouse(0, BUTTON_ROW, 30, false)}});
    EXPECT_EQ(message_box("Overwrite?", "", 2), 27);
    EXPECT_EQ(attr_at(BUTTON_ROW, 29), settings.colours[COLOUR_INPUT_FIELDS]);
    EXPECT_EQ(attr_at(BUTTON_ROW, 21), settings.colours[COLOUR_ERRORS]);
}

TEST_F(MessageBox, ClosingPutsBackWhatWasUnder) {
    set_output_window(1, 1, columns, rows);
    for (int r = 1; r <= rows; r++) {
        set_attribute(uint8_t(r));
        put_text(1, r, std::string(size_t(columns), char('A' + r % 26)).c_str());
    }
    std::vector<Cell> before(size_t(rows) * size_t(columns)), after(before.size());
    for (int r = 0; r < rows; r++)
        term_read_cells(r, 0, &before[size_t(r) * size_t(columns)], columns);
    send(ENTER);
    EXPECT_EQ(message_box("Directory already exists", "", 0), 'y');
    for (int r = 0; r < rows; r++)
        term_read_cells(r, 0, &after[size_t(r) * size_t(columns)], columns);
    EXPECT_EQ(before, after);
}
