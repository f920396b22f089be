// The command line as Linux users expect it beside the old switches:
// directories for the panels, --help, --version and unknown long options.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/e2e/harness.h"

using namespace e2e;

namespace {

// Each option makes dk print and exit without opening panels; an unknown long option exits with
// status 2 and names the option.
TEST(CommandArgs, LongOptionsPrintAndEnd) {
    struct Case {
        const char* option;
        const char* shown;
        int status;
    } cases[] = {
        {"--version", "dk 1.21", 0},
        {"--help", "Usage: dk [DIR [DIR2]] [INIFILE]", 0},
        {"--frobnicate", "unknown option --frobnicate", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        Term t;
        ASSERT_TRUE(start(t, {DK_BINARY, c.option}));
        EXPECT_EQ(wait_exit(t), c.status);
        EXPECT_TRUE(screen_contains(t, c.shown)) << screen_dump(t);
    }
}

TEST(CommandArgs, DirectoriesOpenThePanels) {
    TempHome home;
    mkdir((home.work + "/left one").c_str(), 0755);
    mkdir((home.root + "/right").c_str(), 0755);
    put_file(home.work + "/left one/in_left.txt", "l");
    put_file(home.root + "/right/in_right.txt", "r");
    StartOptions o;
    // One relative to the working directory, one absolute.
    o.argv = {DK_BINARY, "left one", home.root + "/right"};
    o.home = &home;
    o.env = {{"DK_DRIVES", ""}};
    Term t;
    ASSERT_TRUE(start(t, o));
    ASSERT_TRUE(wait_text(t, "in_left.txt")) << screen_dump(t);
    ASSERT_TRUE(wait_text(t, "in_right.txt")) << screen_dump(t);
    // Left panel: columns 0..39, right: 40..79.
    bool leftOk = false, rightOk = false;
    // On the 80-column screen the left panel uses columns 0 to 39 and the right panel 40 to 79, so
    // the position of each name shows which panel opened which directory.
    for (int r = 1; r < 20; r++) {
        std::string row = row_text(t, r);
        if (row.find("in_left.txt") != std::string::npos) leftOk = row.find("in_left.txt") < 40;
        if (row.find("in_right.txt") != std::string::npos) rightOk = row.find("in_right.txt") > 40;
    }
    EXPECT_TRUE(leftOk && rightOk) << screen_dump(t);
}

// A directory argument goes to a panel, while a file argument is still taken as the ini file. With
// pathprompt=off the prompt on row 23 starts with "d>" instead of the full path, and the title row
// shows "/d".
TEST(CommandArgs, AFileArgumentStillNamesTheIniFile) {
    TempHome home;
    std::string ini = home.root + "/mine.ini";
    put_file(ini, "pathprompt=off\n");
    mkdir((home.work + "/d").c_str(), 0755);
    StartOptions o;
    o.argv = {DK_BINARY, "d", ini};
    o.home = &home;
    o.env = {{"DK_DRIVES", ""}};
    Term t;
    ASSERT_TRUE(start(t, o));
    ASSERT_TRUE(wait_text(t, "10Quit"));
    // The left panel shows d; the prompt shows only the drive, as the ini file says.
    EXPECT_TRUE(wait_for(t, [&] {
        return row_text(t, 0).find("/d") != std::string::npos &&
               row_text(t, 23).rfind("d>", 0) == 0;
    })) << screen_dump(t);
}

} // namespace

namespace {

// Starts dk in the temporary home with no arguments and waits for the key bar. A failed ASSERT
// returns only from this helper.
void start_in(Term& t, TempHome& home) {
    StartOptions o;
    o.argv = {DK_BINARY};
    o.home = &home;
    o.env = {{"DK_DRIVES", ""}};
    ASSERT_TRUE(start(t, o));
    ASSERT_TRUE(wait_text(t, "10Quit"));
}

// F10 asks for confirmation; Enter accepts it, and dk must exit with status 0.
void quit(Term& t) {
    send_key(t, Key::F10);
    ASSERT_TRUE(wait_text(t, "Are you sure"));
    send_key(t, Key::Enter);
    EXPECT_EQ(wait_exit(t), 0);
}

// The first dk runs two commands and quits at the end of the inner block; a second dk in the same
// home must recall the first command. The second command starts with a blank and must not be kept.
TEST(KeptHistory, YesterdaysCommandsAreThereAfterARestart) {
    TempHome home;
    {
        Term t;
        start_in(t, home);
        // Each command once the one before has run and the panels are back.
        const char* commands[][2] = {{"echo first > one.txt", "one.txt"},
                                     {" echo private > two.txt", "two.txt"}};
        for (const auto& c : commands) {
            send_text(t, c[0]);
            send_key(t, Key::Enter);
            ASSERT_TRUE(wait_for(t, [&] { return file_exists(home.work + "/" + c[1]); })) << c[0];
            ASSERT_TRUE(wait_text(t, "10Quit"));
            // The next command is typed only after the prompt line is empty again, so that its
            // text cannot join the previous one.
            ASSERT_TRUE(wait_for(t, [&] {
                return row_text(t, 23).find("echo") == std::string::npos;
            })) << screen_dump(t);
        }
        quit(t);
    }
    Term t;
    start_in(t, home);
    // Ctrl-E recalls the newest kept command, which is the first one; pressing it again must not
    // bring up the blank-prefixed command.
    send(t, ctrl('e'));
    ASSERT_TRUE(wait_for(t, [&] {
        return row_text(t, 23).find("echo first > one.txt") != std::string::npos;
    })) << screen_dump(t);
    // The command typed with a leading blank was not kept.
    send(t, ctrl('e'));
    wait_quiet(t, 100);
    EXPECT_EQ(row_text(t, 23).find("private"), std::string::npos) << screen_dump(t);
}

} // namespace

namespace {

// A row with one byte a cell ('#' for anything not ASCII), so that columns count.
std::string cells_of(const Term& t, int r) {
    // Turns every cell that holds more than one byte into '#', so that a byte index in the result
    // equals the screen column.
    std::string s;
    for (int c = 0; c < t.cols; c++) {
        std::string cell = cell_text(t, r, c);
        s += cell.size() == 1 ? cell : "#";
    }
    return s;
}

// Where a name stands: 0 left panel, 1 right panel, -1 nowhere.
int side_of(const Term& t, const std::string& name) {
    // Searches the panel rows only, from row 1 up to four rows above the bottom, and decides the
    // side by whether the column lies left of the middle.
    for (int r = 1; r < t.rows - 3; r++) {
        size_t at = cells_of(t, r).find(name);
        if (at != std::string::npos) return int(at) < t.cols / 2 ? 0 : 1;
    }
    return -1;
}

// F9 then "l", "l" opens the left panel's filter. With "*.txt" on the left only the right panel
// still shows "b.c", and the frame row 22 shows " *.txt " in the left half. Ctrl-U swaps the
// panels and the filter goes with its panel to the right side. After the resize to 30 rows the
// frame row moves from 22 to 27, three rows above the bottom, and the mark is still on the right
// side.
TEST(PanelFilter, MarkedInTheFrameAndKeptByItsPanelThroughSwapAndResize) {
    TempHome home;
    for (const char* n : {"a.txt", "b.c", "c.txt"})
        put_file(home.work + "/" + n, "x");
    Term t;
    start_in(t, home);
    send_key(t, Key::F9);
    send_text(t, "l");
    send_text(t, "l");
    ASSERT_TRUE(wait_text(t, "Filter for left panel")) << screen_dump(t);
    send_text(t, "*.txt");
    send_key(t, Key::Enter);
    auto filtered_left = [&] {
        size_t at = cells_of(t, 22).find(" *.txt ");
        return side_of(t, "b.c") == 1 && at != std::string::npos && at < 40;
    };
    ASSERT_TRUE(wait_for(t, filtered_left, 5000, "left filtered")) << screen_dump(t);
    send(t, ctrl('u'));
    auto filtered_right = [&](int bottom) {
        size_t at = cells_of(t, bottom).find(" *.txt ");
        return side_of(t, "b.c") == 0 && at != std::string::npos && int(at) > t.cols / 2;
    };
    ASSERT_TRUE(wait_for(
        t, [&] { return filtered_right(22); }, 5000, "filter went right"))
        << screen_dump(t);
    resize(t, 30, 100);
    ASSERT_TRUE(wait_for(
        t, [&] { return filtered_right(27); }, 5000, "after a resize"))
        << screen_dump(t);
    // The right panel's dialog offers the right panel's filter.
    send_key(t, Key::F9);
    send_text(t, "r");
    send_text(t, "l");
    ASSERT_TRUE(wait_text(t, "Filter for right panel")) << screen_dump(t);
    EXPECT_TRUE(screen_contains(t, "*.txt"));
}

} // namespace

namespace {

// Ctrl-L turns the right panel into the information view; row 17 holds the mode string and row 18
// holds the link target. Mode 0754 reads "-rwxr-xr--". The dangling link shows the link's own
// "lrwxrwxrwx", while "to_run" shows the mode of run.sh. Entries without a link must have no "->"
// on row 18.
TEST(InfoView, ShowsModeOwnerAndLinkTargetOfTheCurrentEntry) {
    TempHome home;
    put_file(home.work + "/run.sh", "#!/bin/sh\n");
    chmod((home.work + "/run.sh").c_str(), 0754);
    ASSERT_EQ(symlink("run.sh", (home.work + "/to_run").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (home.work + "/dangling").c_str()), 0);
    ASSERT_EQ(mkfifo((home.work + "/pipe").c_str(), 0640), 0);
    Term t;
    start_in(t, home);
    send(t, ctrl('l')); // the right panel becomes the information view
    ASSERT_TRUE(wait_text(t, "Dirdeck/2, Version 1.21"));
    // Sorted: .., dangling, pipe, run.sh, to_run.
    struct Step {
        const char* facts;
        const char* target;
    } steps[] = {
        {"lrwxrwxrwx", "-> nowhere"},
        {"prw-r-----", nullptr},
        {"-rwxr-xr--", nullptr},
        {"-rwxr-xr--", "-> run.sh"},
    };
    for (const Step& s : steps) {
        send_key(t, Key::Down);
        ASSERT_TRUE(wait_for(t,
                             [&] {
                                 std::string facts = row_text(t, 17), next = row_text(t, 18);
                                 return facts.find(s.facts) != std::string::npos &&
                                        (s.target ? next.find(s.target) != std::string::npos
                                                  : next.find("->") == std::string::npos);
                             }))
            << s.facts << "\n"
            << screen_dump(t);
    }
}

} // namespace

namespace {

// Esc Tab completes the word under the cursor. "my" matches "my dir" and "my file.txt", so only
// the common "my " is added, in quotes. After "d" the directory completes with a trailing '/'. Its
// single file "it's here" completes in full with a trailing blank, and its apostrophe is written
// as '\'' (close the quote, escaped quote, reopen). The shell then gets the file's "x" into
// copied.txt.
TEST(Completion, EscTabCompletesNamesAndQuotesThem) {
    TempHome home;
    mkdir((home.work + "/my dir").c_str(), 0755);
    put_file(home.work + "/my file.txt", "x");
    put_file(home.work + "/my dir/it's here", "x");
    Term t;
    start_in(t, home);
    // The prompt is the shown form of the work folder followed by '>'; each check requires the
    // command line to begin with it.
    std::string prompt = shown_path(home.work) + ">";
    auto line_is = [&](const std::string& text) {
        return wait_for(t, [&] { return row_text(t, 23).rfind(prompt + text, 0) == 0; });
    };
    send_text(t, "cat my");
    send(t, "\x1b\t");
    ASSERT_TRUE(line_is("cat 'my '")) << screen_dump(t);
    send_text(t, "d");
    send(t, "\x1b\t");
    ASSERT_TRUE(line_is("cat 'my dir/'")) << screen_dump(t);
    send(t, "\x1b\t");
    ASSERT_TRUE(line_is("cat 'my dir/it'\\''s here' ")) << screen_dump(t);
    // Through a real shell the word names the file.
    send_text(t, "> copied.txt");
    send_key(t, Key::Enter);
    ASSERT_TRUE(wait_for(t, [&] { return file_text(home.work + "/copied.txt") == "x"; }))
        << screen_dump(t);
}

} // namespace

namespace {

// Row 1 starts with the frame's non-ASCII edge at column 0, so the first '#' searched from index 1
// is the first column separator, and ".." sits at column 1. At 80 columns the separator is at
// column 14 and at 200 columns it is at 72. The 40-character name is whole only from 160 columns.
TEST(AnyWidth, TheNameColumnTakesTheExtraWidth) {
    struct Case {
        int cols, sep;  // the full style's first separator, 0-based screen column
        bool wholeName; // the 40-character name fits
    } cases[] = {
        {80, 14, false}, {100, 24, false}, {132, 38, false}, {160, 52, true}, {200, 72, true}};
    const std::string longName = "Annual_Report_of_the_Year_2026_final.pdf";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cols);
        TempHome home;
        put_file(home.work + "/" + longName, "x");
        StartOptions o;
        o.argv = {DK_BINARY};
        o.home = &home;
        o.cols = c.cols;
        o.rows = 30;
        o.env = {{"DK_DRIVES", ""}};
        Term t;
        ASSERT_TRUE(start(t, o));
        ASSERT_TRUE(wait_text(t, "10Quit"));
        std::string row = cells_of(t, 1);
        EXPECT_EQ(row.find('#', 1), size_t(c.sep)) << row; // '│' is not ASCII
        EXPECT_EQ(row.find(".."), 1u);
        bool whole = false;
        for (int r = 1; r < 10; r++)
            whole = whole || cells_of(t, r).find(longName) != std::string::npos;
        EXPECT_EQ(whole, c.wholeName) << screen_dump(t);
    }
}

} // namespace

namespace {

// The attribute of each name's first cell is compared with the value in the table; both links, to
// a file and to a directory, share one value. The cursor then moves onto "ln_file", and the status
// row 21 must show where it leads.
TEST(FileTypes, EachKindHasItsColourAndALinkSaysWhereItLeads) {
    TempHome home;
    put_file(home.work + "/plain.txt", "x");
    put_file(home.work + "/exe.sh", "#!/bin/sh\n");
    chmod((home.work + "/exe.sh").c_str(), 0755);
    mkdir((home.work + "/d").c_str(), 0755);
    ASSERT_EQ(symlink("plain.txt", (home.work + "/ln_file").c_str()), 0);
    ASSERT_EQ(symlink("d", (home.work + "/ln_dir").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (home.work + "/dangling").c_str()), 0);
    ASSERT_EQ(mkfifo((home.work + "/pipe").c_str(), 0644), 0);
    Term t;
    start_in(t, home);
    // Rows of the left panel: find each name and read the colour of its first cell.
    auto attr_of = [&](const std::string& name) {
        for (int r = 1; r < 20; r++)
            if (cells_of(t, r).compare(1, name.size() + 1, name + " ") == 0)
                return cell_attr(t, r, 1);
        return -1;
    };
    struct Want {
        const char* name;
        int attr;
    } wants[] = {{"plain.txt", 0x1B}, {"exe.sh", 0x12},   {"d", 0x1A},   {"ln_file", 0x1D},
                 {"ln_dir", 0x1D},    {"dangling", 0x1C}, {"pipe", 0x16}};
    for (const Want& w : wants)
        EXPECT_EQ(attr_of(w.name), w.attr) << w.name << "\n" << screen_dump(t);
    // Sorted: .., d, ln_dir, dangling, exe.sh, ln_file, pipe, plain.txt; ln_file is the sixth row.
    int row = -1;
    for (int r = 1; r < 20; r++)
        if (cells_of(t, r).compare(1, 8, "ln_file ") == 0) row = r;
    ASSERT_GT(row, 1);
    // The cursor starts on ".." in row 1, so row minus one presses of Down reach "ln_file".
    for (int i = 1; i < row; i++)
        send_key(t, Key::Down);
    EXPECT_TRUE(wait_for(t, [&] {
        return cells_of(t, 21).find("ln_file -> plain.txt") != std::string::npos;
    })) << screen_dump(t);
}

} // namespace

namespace {

// Ins tags the entry and moves on, so two presses tag a.sh and b.sh but not c.txt. F9, "f", "a"
// opens the attributes dialog; four Downs reach the owner row, two Rights reach its x column, and
// a blank sets it. Enter applies 0644 plus owner execute, which is 0744, to both tagged files.
TEST(Permissions, TheAttributesDialogSetsPermissionBitsOnTaggedFiles) {
    TempHome home;
    for (const char* n : {"a.sh", "b.sh", "c.txt"}) {
        put_file(home.work + "/" + n, "x");
        chmod((home.work + "/" + n).c_str(), 0644);
    }
    Term t;
    start_in(t, home);
    send_key(t, Key::Down); // a.sh
    send_key(t, Key::Ins);  // tagged, on to b.sh
    send_key(t, Key::Ins);  // tagged
    send_key(t, Key::F9);
    send_text(t, "f");
    send_text(t, "a");
    ASSERT_TRUE(wait_text(t, "Owner")) << screen_dump(t);
    // Owner row, x column: set it on both.
    for (int i = 0; i < 4; i++)
        send_key(t, Key::Down);
    send_key(t, Key::Right);
    send_key(t, Key::Right);
    send_text(t, " ");
    ASSERT_TRUE(wait_text(t, "..x")) << screen_dump(t);
    send_key(t, Key::Enter);
    auto mode_of = [&](const char* n) {
        struct stat st;
        return stat((home.work + "/" + n).c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    ASSERT_TRUE(wait_for(t, [&] { return mode_of("a.sh") == 0744 && mode_of("b.sh") == 0744; }))
        << std::oct << mode_of("a.sh") << " " << mode_of("b.sh") << "\n"
        << screen_dump(t);
    EXPECT_EQ(mode_of("c.txt"), 0644);
}

} // namespace

namespace {

// The mkdir prompt is open with "made" typed when the screen shrinks from 120 by 40 to 80 by 25.
// The window's top corners, title and typed text must all be on the smaller screen. Typing more
// then extends the same field, so Enter creates "made_here".
TEST(Resize, APromptWithATextFieldFollowsAShrink) {
    TempHome home;
    StartOptions o;
    o.argv = {DK_BINARY};
    o.home = &home;
    o.cols = 120;
    o.rows = 40;
    o.env = {{"DK_DRIVES", ""}};
    Term t;
    ASSERT_TRUE(start(t, o));
    ASSERT_TRUE(wait_text(t, "10Quit"));
    send_key(t, Key::F7);
    ASSERT_TRUE(wait_text(t, "Create the directory"));
    send_text(t, "made");
    resize(t, 25, 80);
    // The whole window, its field and its typed text stay on the smaller screen.
    ASSERT_TRUE(wait_for(t, [&] {
        for (int r = 1; r < 25; r++) {
            if (cells_of(t, r).find("Create the directory") == std::string::npos) continue;
            // The frame above it whole: both corners on the screen.
            std::string above = row_text(t, r - 1);
            return above.find("\u2554") != std::string::npos &&
                   above.find("\u2557") != std::string::npos &&
                   row_text(t, r + 1).find("made") != std::string::npos;
        }
        return false;
    })) << screen_dump(t);
    send_text(t, "_here");
    send_key(t, Key::Enter);
    ASSERT_TRUE(wait_for(t, [&] { return file_exists(home.work + "/made_here"); }))
        << screen_dump(t);
}

} // namespace
