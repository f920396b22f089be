// The dialogs' windows drawn into the screen grid (no terminal): the copy
// window with its bar, the shared deletion window that grows, and the
// screen put back when they close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "fileops/dialog_ui.h"
#include "platform/term.h"
#include "terminal/screen.h"

namespace {

// Reads n cells starting at the 0-based row and column, keeping only each cell's character.
std::string row_chars(int row, int col, int n) {
    std::vector<Cell> cells(static_cast<size_t>(n));
    term_read_cells(row, col, cells.data(), n);
    std::string s;
    for (Cell c : cells)
        s += char(cell_char(c));
    return s;
}

// Captures the whole 25 by 80 grid row by row, so a test can check that closing a window puts
// every cell back.
std::vector<Cell> snapshot() {
    std::vector<Cell> all(25 * 80);
    for (int r = 0; r < 25; r++)
        term_read_cells(r, 0, &all[size_t(r) * 80], 80);
    return all;
}

struct DialogTest : ::testing::Test {
    // Each test starts from default settings, a screen of 80 columns and at least 25 rows, and a
    // cleared full-screen window, so snapshots compare against a known grid.
    void SetUp() override {
        reset_settings(settings);
        settings.pathstyle = PATH_STYLE_DRIVE; // the windows as the drive form shows them
        query_video_mode();
        ASSERT_EQ(columns, 80);
        ASSERT_GE(rows, 25);
        set_output_window(1, 1, 80, 25);
        set_attribute(0x07);
        clear_window();
    }
};

TEST_F(DialogTest, CopyWindowAndItsBar) {
    std::vector<Cell> before = snapshot();
    const FileOpUi& ui = dialog_ui();
    ui.begin_item(ui.context, "Copying", "C:\\src\\a.txt", "C:\\dst\\a.txt", 2, 3);
    // 50 columns for the figures, +4: 54 wide, centred, rows 6 to 14.
    EXPECT_EQ(row_chars(5, 12, 3), std::string(" \xC9\xCD"));
    EXPECT_EQ(row_chars(5, 65, 3), std::string("\xCD\xBB "));
    EXPECT_EQ(row_chars(13, 13, 1), "\xC8");
    // line(n) is window line n: row 5 + n, across the 52 interior columns 14 to 65.
    auto line = [](int n) { return row_chars(5 + n, 14, 52); };
    EXPECT_NE(line(1).find("Copying"), std::string::npos);
    EXPECT_NE(line(2).find("C:\\src\\a.txt"), std::string::npos);
    EXPECT_NE(line(3).find(" to "), std::string::npos);
    EXPECT_NE(line(4).find("C:\\dst\\a.txt"), std::string::npos);
    EXPECT_NE(line(5).find("(2 of 3)"), std::string::npos);
    CopyProgress progress;
    // 50 MB of 100 MB is half the bar: 25 full cells followed by 25 empty ones.
    progress.done = 50 << 20;
    progress.total = 100 << 20;
    progress.filesDone = 1;
    progress.filesTotal = 3;
    ui.show_progress(ui.context, progress);
    // w = right - left - 3 = 50 cells from interior column 2, half of them full.
    EXPECT_EQ(line(6), " " + std::string(25, '\xDB') + std::string(25, '\xB0') + " ");
    // No throughput yet after the first look.
    EXPECT_NE(line(7).find("50 MB/100 MB  1/3 files  -/s  -:-- left"), std::string::npos)
        << line(7);
    progress.done = progress.total;
    ui.show_progress(ui.context, progress);
    // At done == total all 50 cells are full.
    EXPECT_EQ(line(6), " " + std::string(50, '\xDB') + " ");
    ui.end_item(ui.context);
    // Ending the item restores every cell that was saved when it began.
    EXPECT_EQ(snapshot(), before);
}

TEST_F(DialogTest, OneItemHasNoCountLine) {
    const FileOpUi& ui = dialog_ui();
    ui.begin_item(ui.context, "Moving", "C:\\a", "C:\\b", 1, 1);
    EXPECT_EQ(row_chars(10, 21, 38), std::string(38, ' '));
    ui.end_item(ui.context);
}

TEST_F(DialogTest, DeletionWindowGrowsWithLongNames) {
    std::vector<Cell> before = snapshot();
    const FileOpUi& ui = dialog_ui();
    ui.show_deleting(ui.context, "C:\\x\\a", DELETE_BATCH);
    // Width 18 to start: 22 columns, rows 6 to 10.
    EXPECT_EQ(row_chars(5, 29, 1), "\xC9");
    EXPECT_EQ(row_chars(5, 50, 1), "\xBB");
    EXPECT_EQ(row_chars(9, 29, 1), "\xC8");
    EXPECT_NE(row_chars(6, 30, 20).find("Deleting the file"), std::string::npos);
    EXPECT_NE(row_chars(7, 30, 20).find("C:\\x\\a"), std::string::npos);
    EXPECT_NE(row_chars(8, 30, 20).find("1 file"), std::string::npos) << row_chars(8, 30, 20);
    std::string longName = "C:\\some\\longer\\name\\here.txt"; // 28 characters
    // A 28-character name widens the window to 32 columns starting at column 24, so column 29 now
    // lies on the window's top edge.
    ui.show_deleting(ui.context, longName, DELETE_BATCH);
    EXPECT_EQ(row_chars(5, 29, 1), "\xCD");
    EXPECT_EQ(row_chars(5, 24, 1), "\xC9");
    EXPECT_NE(row_chars(7, 25, 30).find(longName), std::string::npos);
    ui.show_deleting(ui.context, "C:\\b", DELETE_BATCH);
    std::string shown = row_chars(7, 25, 30);
    EXPECT_EQ(shown.find("longer"), std::string::npos) << "line 2 is cleared for the next name";
    EXPECT_NE(shown.find("C:\\b"), std::string::npos);
    // DELETE_CLOSE removes the window and restores the screen as it was before the first call.
    ui.show_deleting(ui.context, "", DELETE_CLOSE);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(DialogTest, SilentDeletingShowsNothing) {
    std::vector<Cell> before = snapshot();
    const FileOpUi& ui = dialog_ui();
    // DELETE_SILENT leaves every cell as it was.
    ui.show_deleting(ui.context, "C:\\quiet", DELETE_SILENT);
    EXPECT_EQ(snapshot(), before);
    ui.show_deleting(ui.context, "", DELETE_CLOSE);
}

} // namespace

TEST_F(DialogTest, NamesInTheCommandsDirectoryAreShownAsThePanelShowsThem) {
    // Names under D:\src are shown relative to it, subdirectories included. D:\srcx only shares a
    // prefix, so it is shown whole, as are D:\src itself, a name on another drive and text that is
    // not a path.
    show_names_from("D:\\src");
    struct Case {
        const char* full;
        const char* shown;
    } cases[] = {
        {"D:\\src\\a.txt", "a.txt"},
        {"D:\\src\\sub\\b.txt", "sub\\b.txt"},
        {"D:\\srcx\\a.txt", "D:\\srcx\\a.txt"},
        {"D:\\src", "D:\\src"},
        {"E:\\dst\\a.txt", "E:\\dst\\a.txt"},
        {"Delete anyway?", "Delete anyway?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(name_shown(c.full), c.shown) << c.full;
    // The copy window sizes itself on what it shows: 50 columns, 54 wide.
    const FileOpUi& ui = dialog_ui();
    // The window is sized on the shortened names it shows, here still the 54-wide minimum, and the
    // source line shows "editor.exe" alone.
    ui.begin_item(ui.context, "Moving", "D:\\src\\editor.exe",
                  "D:\\src\\a_very_long_file_name_for_attr.txt", 1, 1);
    EXPECT_EQ(row_chars(5, 12, 3), std::string(" \xC9\xCD"));
    EXPECT_NE(row_chars(7, 21, 38).find(" editor.exe "), std::string::npos);
    ui.end_item(ui.context);
    // With a drive root as the directory, a file in it shows just its name. close_dialog_windows
    // then turns relative display off again.
    show_names_from("D:\\");
    EXPECT_EQ(name_shown("D:\\a.txt"), "a.txt");
    close_dialog_windows(); // the end of a command: full names again
    EXPECT_EQ(name_shown("D:\\a.txt"), "D:\\a.txt");
}
