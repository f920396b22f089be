// The clock: its texts in 12- and 24-hour modes, its window in the top right
// corner; the screen saver giving the screen back.
#include <gtest/gtest.h>

#include "tests/menu_test_screen.h"
#include "ui/clock.h"

TEST(Clock, TextsAsATable) {
    struct Row {
        int hour, minute, second, mode;
        const char* text;
    } rows[] = {
        {9, 5, 7, 24, " 9 05"},   {9, 5, 8, 24, " 9:05"},     {0, 30, 0, 12, "12:30a"},
        {12, 0, 0, 12, "12:00p"}, {13, 45, 0, 12, " 1:45p"},  {23, 59, 1, 24, "23 59"},
        {0, 0, 0, 24, " 0:00"},   {11, 59, 59, 12, "11 59a"}, {12, 0, 1, 24, "12 00"},
        {23, 7, 2, 12, "11:07p"}, {0, 0, 0, 12, "12:00a"},    {12, 59, 3, 12, "12 59p"},
    };
    for (const Row& r : rows) {
        struct tm t = {};
        t.tm_hour = r.hour;
        t.tm_min = r.minute;
        t.tm_sec = r.second;
        char out[16];
        format_clock(t, r.mode, out);
        EXPECT_STREQ(out, r.text) << r.hour << ":" << r.minute << ":" << r.second << " mode "
                                  << r.mode;
    }
}

// ---- The clock window and the saver on the cell grid.

using namespace uitest;

namespace {

// True when the text is a clock text of the mode for some time.
bool clock_text(const std::string& s, int mode) {
    if (s.size() != (mode == 24 ? 5u : 6u)) return false;
    bool ok = (s[0] == ' ' || isdigit(uint8_t(s[0]))) && isdigit(uint8_t(s[1])) &&
              (s[2] == ':' || s[2] == ' ') && isdigit(uint8_t(s[3])) && isdigit(uint8_t(s[4]));
    if (mode == 12) ok = ok && (s[5] == 'a' || s[5] == 'p');
    return ok;
}

} // namespace

TEST(ClockWindow, TopRightCornerInTheClockColourCursorUntouched) {
    for (int mode : {12, 24}) {
        Screen screen;
        settings.clock = true;
        settings.timemode = int16_t(mode);
        std::vector<Cell> before = snapshot();
        set_output_window(1, 24, 80, 25);
        set_attribute(0x1E);
        move_cursor(7, 1);
        ScreenState state = screenState;
        open_clock();
        int width = mode == 24 ? 5 : 6;
        std::string text = text_at(0, 80 - width, width);
        EXPECT_TRUE(clock_text(text, mode)) << "[" << text << "]";
        for (int c = 80 - width; c < 80; c++)
            EXPECT_EQ(attr_at(0, c), settings.colours[COLOUR_CLOCK]);
        EXPECT_EQ(attr_at(0, 80 - width - 1), before[size_t(80 - width - 1)] >> 8);
        draw_clock();
        // What was being drawn or edited goes on undisturbed.
        EXPECT_EQ(screenState.windowTop, state.windowTop);
        EXPECT_EQ(screenState.attribute, state.attribute);
        EXPECT_EQ(screenState.cursorColumn, 7);
        int col, row;
        get_cursor(col, row);
        EXPECT_EQ(row, 23);
        EXPECT_EQ(col, 6);
        close_clock();
        EXPECT_EQ(snapshot(), before);
        settings.clock = false;
        open_clock(); // the setting off: no window
        EXPECT_EQ(snapshot(), before);
    }
}

TEST(ScreenSaver, AKeyEndsItAndTheScreenIsAsBefore) {
    Screen screen;
    set_output_window(1, 1, 80, 25);
    set_attribute(0x1F);
    put_text(3, 4, "some text");
    move_cursor(12, 9);
    set_cursor_size(10);
    std::vector<Cell> before = snapshot();
    ScreenState state = screenState;
    key('x'); // waiting already: ends the saver at its first look
    run_saver();
    EXPECT_FALSE(input_waiting()); // the key is taken and goes nowhere else
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(screenState.cursorColumn, state.cursorColumn);
    EXPECT_EQ(screenState.cursorRow, state.cursorRow);
    EXPECT_EQ(screenState.cursorSize, 10);
    EXPECT_EQ(screenState.attribute, 0x1F);
}
