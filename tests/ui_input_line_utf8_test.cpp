// The input line in UTF-8 mode: typed characters of several bytes go in whole,
// the cursor moves by character and the field by display columns.
#include <cstring>
#include <string>

#include "core/base/utf8.h"
#include "tests/ui_pty_fixture.h"
#include "ui/input_line.h"
#include "ui/window.h"

using namespace ui_pty;

namespace {

// The field at interior (2, 2) of the dialog: 0-based row 7, column 22.
constexpr int FIELD_ROW = 7, FIELD_COL = 22;

struct InputLineUtf8 : PtyScreen {
    char text[400] = {};

    void SetUp() override {
        PtyScreen::SetUp();
        term_set_codepage(CODEPAGE_UTF8);
    }
    void TearDown() override {
        term_set_codepage(437);
        PtyScreen::TearDown();
    }

    int edit(const std::string& keys, const char* start, int maxLength = 50, int width = 20) {
        snprintf(text, sizeof text, "%s", start);
        send(keys);
        Window w(-1, 6, 40, 10, 0x70, 0x70);
        w.select_inset(1, 1, 1, 1);
        return edit_line(w, text, 2, 2, width, maxLength, 0);
    }

    // The field as the last snapshot shows it: characters, right halves left out.
    std::string field(int n) const {
        std::string s;
        for (int c = 0; c < n; c++) {
            Cell cell = last().cells[size_t(FIELD_ROW) * size_t(columns) + size_t(FIELD_COL + c)];
            if (!cell_is_unicode(cell))
                s += char(cell_char(cell));
            else if (!cell_is_tail(cell))
                cell_unicode_text(cell, s);
        }
        return s;
    }
};

const std::string NIHON = "\xE6\x97\xA5\xE6\x9C\xAC"; // 日本
const std::string E_ACUTE = "\xC3\xA9";               // é
const std::string E_COMBINED = "e\xCC\x81";           // e and a combining acute

} // namespace

TEST_F(InputLineUtf8, EditsWholeCharacters) {
    struct Row {
        const char* what;
        std::string start;
        std::string keys;
        int limit;
        std::string expected;
    } table[] = {
        {"typed character replaces", "old", E_ACUTE + ENTER, 50, E_ACUTE},
        {"typed after End", "caf", END + E_ACUTE + NIHON + ENTER, 50, "caf" + E_ACUTE + NIHON},
        {"Backspace takes a whole character", "x" + NIHON, END + BACKSPACE + ENTER, 50,
         "x\xE6\x97\xA5"},
        {"Backspace takes a letter with its mark", "caf" + E_COMBINED, END + BACKSPACE + ENTER, 50,
         "caf"},
        {"Del takes a whole character", NIHON + "z", HOME + DEL + ENTER, 50,
         "\xE6\x9C\xAC"
         "z"},
        {"Left and Right step over characters", NIHON, END + LEFT + "-" + ENTER, 50,
         "\xE6\x97\xA5-\xE6\x9C\xAC"},
        {"Right over a combined letter", E_COMBINED + "x", HOME + RIGHT + "-" + ENTER, 50,
         E_COMBINED + "-x"},
        {"a character that does not fit whole stays out", "abc", END + NIHON + ENTER, 6,
         "abc\xE6\x97\xA5"},
        {"pasted text goes in as it is", "", "\x1b[200~" + NIHON + E_ACUTE + "\x1b[201~" + ENTER,
         50, NIHON + E_ACUTE},
    };
    for (const Row& r : table) {
        EXPECT_EQ(edit(r.keys, r.start.c_str(), r.limit), 0) << r.what;
        EXPECT_EQ(std::string(text), r.expected) << r.what;
    }
}

TEST_F(InputLineUtf8, FieldScrollsByColumns) {
    // Twelve wide characters (24 columns) in a field of 10: End shows the last five.
    std::string wide;
    for (int i = 0; i < 12; i++)
        wide += "\xE6\xBC\xA2";
    EXPECT_EQ(edit(END + ENTER, wide.c_str(), 100, 10), 0);
    std::string five;
    for (int i = 0; i < 5; i++)
        five += "\xE6\xBC\xA2";
    EXPECT_EQ(field(10), five);
    EXPECT_EQ(last().cursorCol, FIELD_COL + 10) << "the cursor stands after the field";
    // Home: the first five, the cursor on the first column; a wide character
    // that would cross the field's edge is not half shown.
    EXPECT_EQ(edit(END + HOME + RIGHT + ENTER, ("a" + wide).c_str(), 100, 10), 0);
    EXPECT_EQ(field(10), "a" + five.substr(0, 12) + " ");
    EXPECT_EQ(last().cursorCol, FIELD_COL + 1);
    // A click on the right half of a wide character puts the cursor before it.
    script({click(0, FIELD_ROW, FIELD_COL + 4), {"|"}, click(2, 20, 5)});
    EXPECT_EQ(edit("", ("a" + wide).c_str(), 100, 10), 0);
    EXPECT_EQ(std::string(text).substr(0, 8), "a\xE6\xBC\xA2|\xE6\xBC\xA2");
}
