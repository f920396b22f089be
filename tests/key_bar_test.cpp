// The function-key bar on screens of any width.
#include <gtest/gtest.h>

#include "tests/menu_test_screen.h"

using namespace uitest;

// Found by the key storm: below 10 columns the gaps between labels started
// at column -1 (out of the row's bounds).
TEST(KeyBar, NarrowScreensKeepTheBarInTheRow) {
    static const char* const labels[10] = {"1Help", "2Menu",  "3View",   "4Edit",   "5Copy",
                                           "6Move", "7Mkdir", "8Delete", "9PullDn", "10Quit"};
    for (int width : {1, 5, 9, 10, 11, 80}) {
        Screen screen(3, width);
        draw_key_bar(1, 3, labels);
        uint8_t bar = settings.colours[COLOUR_MENU_BAR],
                cmd = settings.colours[COLOUR_COMMAND_LINE];
        std::vector<Cell> row(static_cast<size_t>(width));
        term_read_cells(2, 0, row.data(), width);
        for (int c = 0; c < width; c++)
            EXPECT_TRUE(cell_attr(row[size_t(c)]) == bar || cell_attr(row[size_t(c)]) == cmd)
                << "width " << width << " column " << c;
        if (width >= 80) {
            EXPECT_EQ(cell_char(row[0]), '1');
        }
    }
}
