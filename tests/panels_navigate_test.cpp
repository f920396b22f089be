// Cursor movement, pages, brief columns, quick search, tagging, compare and
// panels on/off, on panels drawn into the cell grid.
#include <utime.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "panels/directory.h"
#include "panels/draw.h"
#include "panels/navigate.h"
#include "terminal/input.h"
#include "terminal/screen.h"
#include "tests/panels_fixture.h"

namespace {

// The fixture draws full-screen panels with scroll lock, sticky Alt and directory tagging off. L
// is the number of list rows per column.
struct Navigate : PanelFixture {
    int L = 0;
    void SetUp() override {
        PanelFixture::SetUp();
        settings.fullscreen = true;
        settings.stickyalt = false;
        settings.tagdirs = false;
        inputState.scrollLock = false;
        // The list row count is set by query_video_mode, so it must run before L is read.
        query_video_mode();
        L = listRows;
        // The tests move by steps such as L - 1 and need a list of at least five rows.
        ASSERT_GE(L, 5);
    }
    // n files f000.. in the root, shown in panel 0 in the given style.
    Panel& files(int n, int style = STYLE_FULL) {
        // The names are zero-padded (f000, f001, ...), so name order matches the index. Each file
        // is one byte.
        for (int i = 0; i < n; i++) {
            char name[16];
            snprintf(name, sizeof name, "f%03d", i);
            drive.file(name, 1);
        }
        return show(0, "C:\\", style);
    }
    Panel& show(int i, const char* path, int style = STYLE_FULL) {
        Panel& p = panels[i];
        p.style = style;
        snprintf(p.path, sizeof p.path, "%s", path);
        // The view and cursor are put back to the top before the directory is read and the panel
        // opened.
        p.top = p.cursorRow = 0;
        read_directory(p);
        open_panel(i);
        return p;
    }
    // The entry under the cursor is the view's first entry plus the cursor's row.
    static int at(const Panel& p) { return p.top + p.cursorRow; }
    // Text of list row r (0-based) of panel 0, name columns only.
    static std::string list_row(int r, int n = 4) {
        std::vector<Cell> cells(static_cast<size_t>(n));
        // List row r is read from grid row r + 1, starting at column 1.
        term_read_cells(r + 1, 1, cells.data(), n);
        std::string s;
        for (Cell c : cells)
            s += char(cell_char(c));
        return s;
    }
};

void stamp(const std::string& path, time_t t) {
    utimbuf u{t, t};
    utime(path.c_str(), &u);
}

} // namespace

TEST_F(Navigate, SingleStepsStopAtTheEndsAndScrollOneRow) {
    Panel& p = files(50);
    move_panel_cursor(p, -1);
    EXPECT_EQ(at(p), 0) << "Up on the first entry";
    move_panel_cursor(p, L - 1);
    EXPECT_EQ(p.cursorRow, L - 1);
    EXPECT_EQ(p.top, 0);
    move_panel_cursor(p, 1);
    EXPECT_EQ(p.top, 1) << "Down on the last row scrolls by one";
    EXPECT_EQ(p.cursorRow, L - 1);
    EXPECT_EQ(list_row(0), "f001");
    char last[8];
    snprintf(last, sizeof last, "f%03d", L);
    EXPECT_EQ(list_row(L - 1), last) << "the new row drawn";
    // Many single steps: every row keeps its entry as the list moves.
    for (int i = 0; i < L + 5; i++)
        move_panel_cursor(p, 1);
    // The first step already scrolled to top 1 with the cursor on the last row. Each of the L + 5
    // further steps scrolls by one, so top = 1 + L + 5 = L + 6.
    EXPECT_EQ(p.top, L + 6);
    for (int r = 0; r < L; r++) {
        char name[8];
        snprintf(name, sizeof name, "f%03d", p.top + r);
        EXPECT_EQ(list_row(r), name) << "row " << r;
    }
    // Grid row L + 1, just under the last list row, must still hold the separator character after
    // all the scrolling.
    EXPECT_EQ(list_row(L, 1), "\xC4") << "the separator line is not touched";
    for (int i = 0; i < L + 5; i++)
        move_panel_cursor(p, -1);
    for (int r = 0; r < L; r++) {
        char name[8];
        snprintf(name, sizeof name, "f%03d", p.top + r);
        EXPECT_EQ(list_row(r), name) << "row " << r;
    }
    // Going back, the first L - 1 steps only move the cursor to row 0. The other six scroll,
    // leaving top at L. This jump of L - 1 lands on entry 1, and the next single step must scroll
    // to top 0.
    move_panel_cursor(p, -(L - 1));
    move_panel_cursor(p, -1);
    EXPECT_EQ(p.top, 0) << "Up on the first row scrolls back by one";
    EXPECT_EQ(p.cursorRow, 0);
    EXPECT_EQ(list_row(0), "f000");
    // A move of count - at - 1 lands on the last entry; here that is 49 with top 50 - L.
    move_panel_cursor(p, p.count - at(p) - 1); // End
    EXPECT_EQ(at(p), 49);
    EXPECT_EQ(p.top, 50 - L);
    move_panel_cursor(p, 1);
    EXPECT_EQ(at(p), 49) << "Down on the last entry";
    move_panel_cursor(p, -at(p)); // Home
    EXPECT_EQ(p.top, 0);
    EXPECT_EQ(p.cursorRow, 0);
}

TEST_F(Navigate, LargeJumpsKeepTheCursorOnThePage) {
    Panel& p = files(100, STYLE_BRIEF);
    // The brief style shows three columns of L rows, so a page holds 3L entries.
    ASSERT_EQ(p.pageSize, 3 * L);
    p.top = 2;
    p.cursorRow = 1;
    // From entry 3, a move of -L would go below zero. It is held at entry 0 with the view at the
    // top.
    column_left(p); // a move by -L past the first entry
    EXPECT_EQ(p.top, 0);
    EXPECT_EQ(p.cursorRow, 0);
    p.top = 0;
    // The cursor starts on the page's last cell, entry 3L - 1. A move of 2L reaches 5L - 1, and
    // the row must stay inside the page.
    p.cursorRow = 3 * L - 1;
    move_panel_cursor(p, 2 * L);
    EXPECT_EQ(at(p), 5 * L - 1);
    EXPECT_GE(p.cursorRow, 0);
    EXPECT_LT(p.cursorRow, p.pageSize);
}

TEST_F(Navigate, ScrollLockKeepsTheCursorInTheMiddle) {
    Panel& p = files(60);
    inputState.scrollLock = true;
    int middle = L / 2;
    // With L of 20, for example, middle is 10. The cursor row follows steps 1 to 10. It then stays
    // on row 10 while the view scrolls through step 49 (60 - 10). From step 50 the view stops at
    // top 40 and the cursor moves on down.
    for (int step = 1; step < 60; step++) {
        move_panel_cursor(p, 1);
        ASSERT_EQ(at(p), step);
        if (step <= middle)
            EXPECT_EQ(p.cursorRow, step);
        else if (step < 60 - (L - middle))
            EXPECT_EQ(p.cursorRow, middle) << step;
        else
            EXPECT_EQ(p.top, 60 - L) << step;
    }
    EXPECT_EQ(p.cursorRow, L - 1);
    inputState.scrollLock = false;
}

TEST_F(Navigate, PagesDownAndUp) {
    Panel& p = files(50);
    // The cursor starts on row 5. Each table row below checks the state left by the row before it.
    p.cursorRow = 5;
    struct Row {
        bool down;
        int top, entry;
    } table[] = {
        {true, L, L},                    // the view moves a page, the cursor to its first row
        {true, 50 - L, 50 - L},          // not past the end: the view moves back
        {true, 50 - L, 49},              // the last entry on the page: the cursor goes to it
        {false, 50 - 2 * L, 50 - L - 1}, // a page back, the cursor on the last row
        {false, 0, L - 1},
        {false, 0, 0},
    };
    for (const Row& r : table) {
        if (r.down)
            page_down(p);
        else
            page_up(p);
        EXPECT_EQ(p.top, r.top) << (r.down ? "PgDn" : "PgUp");
        EXPECT_EQ(at(p), r.entry) << (r.down ? "PgDn" : "PgUp");
    }
}

TEST_F(Navigate, BriefColumnsLeftAndRight) {
    Panel& p = files(100, STYLE_BRIEF);
    struct Row {
        bool right;
        int top, entry;
    } table[] = {
        {true, 0, L},      {true, 0, 2 * L}, {true, L, 3 * L}, // the third column moves the view
        {false, L, 2 * L}, {false, L, L},    {false, 0, 0},
    };
    for (const Row& r : table) {
        if (r.right)
            column_right(p);
        else
            column_left(p);
        EXPECT_EQ(p.top, r.top);
        EXPECT_EQ(at(p), r.entry);
    }
    // The entry a column further does not exist: the cursor goes to the last one.
    move_panel_cursor(p, p.count - at(p) - 1);
    column_right(p);
    EXPECT_EQ(at(p), 99);
}

TEST_F(Navigate, QuickSearchFindsWrapsAndDropsMisses) {
    for (const char* n : {"README", "readme.txt", "alpha", "zz"})
        drive.file(n, 1);
    Panel& p = show(0, "C:\\");
    // The names sort without regard to case, so README and readme.txt sit together between alpha
    // and zz.
    ASSERT_EQ(names(p), (std::vector<std::string>{"alpha", "README", "readme.txt", "zz"}));
    // The search starts from zz, entry 3. A zero character means the search is run again with the
    // given step.
    move_panel_cursor(p, 3);
    KeyCode out = 0;
    InputEvent ev;
    struct Row {
        int c, step;
        const char* text;
        int entry;
    } table[] = {
        {'r', 1, "r", 1},                       // from zz, wrapping to the top
        {'E', 1, "rE", 1},                      // without regard to case
        {'a', 1, "rEa", 1}, {'x', 1, "rEa", 1}, // a miss is dropped again
        {0, 1, "rEa", 2},                       // search again forwards
        {0, 1, "rEa", 2},                       // nothing further: no wrap
        {0, -1, "rEa", 1},                      // backwards
        {0, 0, "rEa", 2},                       // step 0 counts as +1
    };
    for (const Row& r : table) {
        EXPECT_FALSE(quick_search(r.c, p, out, ev, r.step));
        EXPECT_STREQ(p.quickSearch, r.text);
        EXPECT_EQ(at(p), r.entry) << r.text << " " << r.c;
    }
    // The cursor moved elsewhere: the text starts again.
    move_panel_cursor(p, -2);
    // After the cursor moved, the old text "rEa" is dropped and 'z' starts a new search, which
    // finds zz.
    EXPECT_FALSE(quick_search('z', p, out, ev, 1));
    EXPECT_STREQ(p.quickSearch, "z");
    EXPECT_EQ(at(p), 3);
    // An empty panel.
    drive.sub("empty");
    Panel& e = show(1, "C:\\empty");
    ASSERT_EQ(e.count, 1); // ".."
    // With the ".." entry freed too, the panel has no entries at all, and a key must leave the
    // search text empty.
    free_entries(e);
    e.quickSearch[0] = 0;
    EXPECT_FALSE(quick_search('q', e, out, ev, 1));
    EXPECT_STREQ(e.quickSearch, "");
}

TEST_F(Navigate, TagAllFollowsTagDirs) {
    drive.sub("d");
    drive.file("a", 10);
    drive.file("b", 20);
    Panel& p = show(0, "C:\\");
    // The third argument of tag_all is 1 to tag, 0 to invert and -1 to untag. With directory
    // tagging off, only the two files are tagged.
    tag_all(p, 1);
    EXPECT_EQ(p.taggedCount, 2) << "files only";
    tag_all(p, 0);
    EXPECT_EQ(p.taggedCount, 0);
    settings.tagdirs = true;
    tag_all(p, 0);
    // With directory tagging on, inverting tags all three entries. The bytes are 10 + 20 = 30, so
    // the directory adds nothing.
    EXPECT_EQ(p.taggedCount, 3);
    EXPECT_EQ(p.taggedBytes, 30u);
    settings.tagdirs = false;
    tag_all(p, 0); // inverting leaves the directory
    EXPECT_EQ(p.taggedCount, 1);
    // Directories sort first, so entry 0 is d. Inverting with directory tagging off left d's tag
    // alone.
    EXPECT_TRUE(p.entries[0]->tagged);
    tag_all(p, -1); // untagging takes directories too
    EXPECT_EQ(p.taggedCount, 0);
    expect_true_totals(p, "untag all");
}

TEST_F(Navigate, CompareDirectoriesTagsWhatTheOtherLacksOrHoldsOlder) {
    drive.sub("l");
    drive.sub("r");
    drive.sub("l/sub");
    drive.sub("r/sub");
    time_t t = 1700000000;
    for (const char* side : {"l", "r"})
        for (const char* n : {"same", "newer", "older"}) {
            std::string path = std::string(side) + "/" + n;
            drive.file(path, 10);
            stamp(drive.dir + "/" + path, t);
        }
    // On the left, "newer" gets the later time; on the right, "older" does. Each is newer on its
    // own side.
    stamp(drive.dir + "/l/newer", t + 60);
    stamp(drive.dir + "/r/older", t + 60);
    drive.file("l/onlyleft", 1);
    drive.file("r/onlyright", 2);
    Panel& l = show(0, "C:\\l");
    Panel& r = show(1, "C:\\r");
    // The tag placed on "same" beforehand is gone after the compare, as the check below shows.
    set_tag(l, find_entry_by_name(l, "same"), 1);
    compare_directories();
    auto tagged = [](const Panel& p) {
        std::vector<std::string> v;
        for (int k = 0; k < p.count; k++)
            if (p.entries[k]->tagged) v.push_back(p.entries[k]->name);
        return v;
    };
    EXPECT_EQ(tagged(l), (std::vector<std::string>{"newer", "onlyleft"}));
    EXPECT_EQ(tagged(r), (std::vector<std::string>{"older", "onlyright"}));
    expect_true_totals(l, "left");
    expect_true_totals(r, "right");
    // The right side holds older (10 bytes) and onlyright (2 bytes): 12 bytes in all.
    EXPECT_EQ(r.taggedBytes, 12u);
    // Identical directories: nothing tagged.
    Panel& same = show(1, "C:\\l");
    compare_directories();
    EXPECT_EQ(l.taggedCount, 0);
    EXPECT_EQ(same.taggedCount, 0);
}

TEST_F(Navigate, PanelsOnOffTwiceRestoresWhatWasOn) {
    show(0, "C:\\");
    show(1, "C:\\");
    panels_on_off(panels);
    EXPECT_FALSE(panels[0].showing);
    EXPECT_FALSE(panels[1].showing);
    panels_on_off(panels);
    EXPECT_TRUE(panels[0].showing);
    EXPECT_TRUE(panels[1].showing);
    // With only panel 0 showing when the panels go off, turning them back on must leave panel 1
    // closed.
    close_panel(1);
    panels_on_off(panels);
    EXPECT_FALSE(panels[0].showing);
    panels_on_off(panels);
    EXPECT_TRUE(panels[0].showing) << "only the left panel comes back";
    EXPECT_FALSE(panels[1].showing);
}

TEST_F(Navigate, SwapExchangesThePanelsAndTheirWindows) {
    drive.sub("a");
    drive.sub("b");
    Panel& l = show(0, "C:\\a");
    show(1, "C:\\b");
    l.sort = SORT_SIZE;
    swap_panels();
    EXPECT_STREQ(panels[0].path, "C:\\b");
    EXPECT_STREQ(panels[1].path, "C:\\a");
    EXPECT_EQ(panels[1].sort, SORT_SIZE);
    ASSERT_NE(panels[0].window, nullptr);
    // The panels trade their paths and settings, but the windows stay in place: panel 0 on the
    // left half and panel 1 from columns / 2 + 1.
    EXPECT_EQ(panels[0].window->left, 1);
    EXPECT_EQ(panels[1].window->left, columns / 2 + 1);
}
