// The real dk as a viewer (/V) in a pseudo-terminal: paging, End, search,
// hex dump, wrapping, the key bar, the mouse, and files that cannot be viewed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "tests/e2e/harness.h"

using namespace e2e;

namespace {

// Attributes of the default colours the viewer uses.
constexpr int TEXT_ATTR = 0x1B;   // File Viewer
constexpr int STATUS_ATTR = 0x3F; // Menu
constexpr int MATCH_ATTR = 0x30;  // Menu Bar
constexpr int MORE_ATTR = 0x1E;   // Tagged

// Binary mode writes each "\r\n" byte for byte, and the temporary stream is closed at the end of
// the statement, so the whole file is on disk before the viewer is started.
void make_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// "line 001" .. "line N", CR LF between them.
std::string numbered_lines(int n) {
    std::string s;
    char buf[32];
    for (int i = 1; i <= n; i++) {
        std::snprintf(buf, sizeof buf, "line %03d\r\n", i);
        s += buf;
    }
    return s;
}

// Waits for text, then until the program has written the rest of the screen.
bool shown(Term& t, std::string_view text) {
    // Returns false if either wait fails; && skips the idle wait once the text wait has failed.
    // Callers then check other rows, which may be drawn after the awaited text.
    return wait_text(t, text) && wait_idle(t);
}

// Waits for a condition, then for the rest of the screen.
bool settled(Term& t, const std::function<bool()>& ready) {
    // Same as shown() but with any predicate, for states that no single piece of text identifies,
    // such as a row's contents or a message having gone away.
    return wait_for(t, ready) && wait_idle(t);
}

// dk /V on a file (or any path) in a fresh home.
struct Viewer {
    // The temporary home owns the working directory the file is made in, so it is declared before
    // the terminal and outlives the running program.
    TempHome home;
    Term t;
    std::string path;
    explicit Viewer(const std::string& name, const std::string* content, int rows = 25,
                    int cols = 80) {
        // With content null no file is made, and the viewer gets a path that may not exist.
        path = home.work + "/" + name;
        if (content) make_file(path, *content);
        StartOptions o;
        o.argv = {DK_BINARY, "/V", path};
        o.home = &home;
        o.rows = rows;
        o.cols = cols;
        // An empty DK_DRIVES is passed to the program so that nothing from the host's own
        // environment takes part in the test.
        o.env = {{"DK_DRIVES", ""}};
        start(t, o);
    }
};

} // namespace

// On the 25-row screen, row 0 is the title and status line, rows 1 to 23 are text, and row 24 is
// the key bar.
TEST(ViewerE2E, PagesEndsAndQuits) {
    std::string text = numbered_lines(100);
    Viewer v("lines.txt", &text);
    ASSERT_TRUE(shown(v.t, "line 001"));
    EXPECT_EQ(row_text(v.t, 1).substr(0, 9), "line 001 ");
    EXPECT_EQ(row_text(v.t, 23).substr(0, 8), "line 023");
    EXPECT_NE(row_text(v.t, 0).find("lines.txt"), std::string::npos);
    EXPECT_EQ(cell_attr(v.t, 0, 0), STATUS_ATTR);
    EXPECT_EQ(cell_attr(v.t, 1, 0), TEXT_ATTR);
    std::string bar = row_text(v.t, 24);
    for (const char* label : {"1Help", "2Unwrap", "4Hex", "7Search", "8Home", "9End", "10Quit"})
        EXPECT_NE(bar.find(label), std::string::npos) << label;
    EXPECT_NE(row_text(v.t, 0).find(" 23.0%"), std::string::npos); // 23 lines of 10 bytes

    send_key(v.t, Key::End);
    ASSERT_TRUE(shown(v.t, "line 100"));
    EXPECT_EQ(row_text(v.t, 22).substr(0, 8), "line 100");
    EXPECT_EQ(row_text(v.t, 23), std::string(80, ' ')); // the last row stays empty
    EXPECT_EQ(row_text(v.t, 1).substr(0, 8), "line 079");
    EXPECT_NE(row_text(v.t, 0).find("100.0%"), std::string::npos);

    send_key(v.t, Key::Up);
    ASSERT_TRUE(shown(v.t, "line 078"));
    EXPECT_EQ(row_text(v.t, 1).substr(0, 8), "line 078");
    EXPECT_EQ(row_text(v.t, 23).substr(0, 8), "line 100");
    send_key(v.t, Key::PgUp);
    ASSERT_TRUE(shown(v.t, "line 056"));
    EXPECT_EQ(row_text(v.t, 1).substr(0, 8), "line 056");
    // Down scrolls one line: the top is 57 and the bottom is 57 + 22 = 79.
    send_key(v.t, Key::Down);
    ASSERT_TRUE(settled(v.t, [&] { return row_text(v.t, 1).substr(0, 8) == "line 057"; }));
    EXPECT_EQ(row_text(v.t, 23).substr(0, 8), "line 079");
    send_key(v.t, Key::Home);
    ASSERT_TRUE(shown(v.t, "line 001"));
    send_key(v.t, Key::Esc);
    EXPECT_EQ(wait_exit(v.t), 0);
}

TEST(ViewerE2E, SearchShowsTheMatchInTheFifthRowHighlighted) {
    std::string text = numbered_lines(100) + "the End Marker\r\n" + numbered_lines(3);
    Viewer v("search.txt", &text);
    ASSERT_TRUE(shown(v.t, "line 001"));
    send_key(v.t, Key::F7);
    ASSERT_TRUE(shown(v.t, "Search for:"));
    // The mixed case is deliberate: the search ignores case, since it finds "End Marker".
    send_text(v.t, "end mARKER");
    send_key(v.t, Key::Enter);
    ASSERT_TRUE(settled(v.t, [&] { return row_text(v.t, 5).substr(0, 14) == "the End Marker"; }));
    EXPECT_EQ(row_text(v.t, 1).substr(0, 8), "line 097");
    EXPECT_EQ(cell_attr(v.t, 5, 3), TEXT_ATTR);
    for (int c = 4; c < 14; c++)
        EXPECT_EQ(cell_attr(v.t, 5, c), MATCH_ATTR) << c;
    EXPECT_EQ(cell_attr(v.t, 5, 14), TEXT_ATTR);

    // Again: the next match is after this one, in the lines that follow.
    send_key(v.t, Key::F7, MOD_SHIFT);
    // No match follows, so a box appears. Enter closes it, and the view stays where it was.
    ASSERT_TRUE(shown(v.t, "String not found"));
    send_key(v.t, Key::Enter);
    ASSERT_TRUE(settled(v.t, [&] { return !screen_contains(v.t, "String not found"); }));
    EXPECT_EQ(row_text(v.t, 5).substr(0, 14), "the End Marker");

    // The prompt offers the last text; Esc there leaves everything as it was.
    send_key(v.t, Key::F7);
    ASSERT_TRUE(shown(v.t, "end mARKER"));
    send_key(v.t, Key::Esc);
    ASSERT_TRUE(settled(v.t, [&] { return !screen_contains(v.t, "Search for:"); }));
    // Going back to the top checks that a later F7 still finds the marker, with the search text
    // taken as it is offered in the prompt.
    send_key(v.t, Key::Home);
    ASSERT_TRUE(shown(v.t, "line 001"));
    send_key(v.t, Key::F7);
    ASSERT_TRUE(shown(v.t, "Search for:"));
    send_key(v.t, Key::Enter);
    ASSERT_TRUE(settled(v.t, [&] { return row_text(v.t, 5).substr(0, 14) == "the End Marker"; }));
    send_key(v.t, Key::F10);
    EXPECT_EQ(wait_exit(v.t), 0);
}

// The first 16 bytes end at the 'T' of "Tab". The hex columns come in groups of four separated by
// U+2502, and the tab byte 09 is shown as '.' in the character column. Row 2, at offset 0x10,
// starts with the 'a' and 'b' of "Tab".
TEST(ViewerE2E, HexModeAndBack) {
    std::string text = "Hello, viewer!\tTab\r\n" + numbered_lines(40);
    Viewer v("hex.txt", &text);
    ASSERT_TRUE(shown(v.t, "Hello, viewer!"));
    send_key(v.t, Key::F4);
    ASSERT_TRUE(shown(v.t, "4ASCII"));
    EXPECT_EQ(row_text(v.t, 1), "00000  48 65 6C 6C \u2502 6F 2C 20 76 \u2502 69 65 77 65 \u2502 "
                                "72 21 09 54   Hello, viewer!.T ");
    EXPECT_EQ(row_text(v.t, 2).substr(0, 12), "00010  61 62");
    send_key(v.t, Key::Down);
    ASSERT_TRUE(settled(v.t, [&] { return row_text(v.t, 1).substr(0, 5) == "00010"; }));
    // The key bar still offers "2Unwrap" afterwards, so the wrapping did not change.
    send_key(v.t, Key::F2); // ignored in hex mode
    send_key(v.t, Key::F4);
    ASSERT_TRUE(shown(v.t, "4Hex"));
    // Back in text the top moves to the start of the line that held it.
    ASSERT_TRUE(settled(v.t, [&] { return row_text(v.t, 1).substr(0, 6) == "Hello,"; }));
    EXPECT_NE(row_text(v.t, 24).find("2Unwrap"), std::string::npos);
    send_key(v.t, Key::Esc);
    EXPECT_EQ(wait_exit(v.t), 0);
}

TEST(ViewerE2E, UnwrappedLinesScrollSideways) {
    // The first line is 103 characters. Wrapped at 80 columns it takes two rows: 80 'a's, then 20
    // 'a's and "XYZ".
    std::string text = std::string(100, 'a') + "XYZ\r\nshort\r\n";
    Viewer v("wide.txt", &text);
    ASSERT_TRUE(shown(v.t, "short"));
    EXPECT_EQ(row_text(v.t, 1), std::string(80, 'a')); // wrapped: 80, then the rest
    EXPECT_EQ(row_text(v.t, 2).substr(0, 24), std::string(20, 'a') + "XYZ ");
    send_key(v.t, Key::F2);
    ASSERT_TRUE(shown(v.t, "2Wrap"));
    ASSERT_TRUE(settled(v.t, [&] { return row_text(v.t, 2).substr(0, 5) == "short"; }));
    // Unwrapped, a line that runs past the right edge ends with a "»" in MORE_ATTR in the last
    // column.
    EXPECT_EQ(cell_text(v.t, 1, 79), "\u00BB");
    EXPECT_EQ(cell_attr(v.t, 1, 79), MORE_ATTR);
    // After six Rights column 72 shows character 96, the last four 'a's with "XYZ" at columns 76
    // to 78, so the view moved 24 columns, 4 per press.
    for (int i = 0; i < 6; i++)
        send_key(v.t, Key::Right);
    ASSERT_TRUE(settled(v.t, [&] { return row_text(v.t, 1).substr(72, 8) == "aaaaXYZ "; }));
    EXPECT_EQ(row_text(v.t, 2), std::string(80, ' ')); // "short" lies left of the edge
    // Ctrl-Left brings the view back to column 0, since "short" starts at column 0 again.
    send_key(v.t, Key::Left, MOD_CTRL);
    ASSERT_TRUE(settled(v.t, [&] { return row_text(v.t, 2).substr(0, 5) == "short"; }));
    send_key(v.t, Key::F4); // hex and back turns wrapping on again
    ASSERT_TRUE(shown(v.t, "4ASCII"));
    EXPECT_NE(row_text(v.t, 24).find("2Unwrap"), std::string::npos);
    send_key(v.t, Key::Esc);
    EXPECT_EQ(wait_exit(v.t), 0);
}

// Columns 67, 58 and 75 of row 24 fall inside the "9End", "8Home" and "10Quit" labels of the
// 80-column key bar.
TEST(ViewerE2E, MouseOnTheKeyBarAndAutoScroll) {
    std::string text = numbered_lines(5000);
    Viewer v("mouse.txt", &text);
    ASSERT_TRUE(shown(v.t, "line 001"));
    mouse_click(v.t, 24, 67); // "9End"
    ASSERT_TRUE(shown(v.t, "line 5000"));
    mouse_click(v.t, 24, 58); // "8Home"
    ASSERT_TRUE(shown(v.t, "line 001"));
    // Held in the lower third the text scrolls down until the button is let go.
    mouse_press(v.t, 20, 40);
    ASSERT_TRUE(wait_for(v.t, [&] { return row_text(v.t, 1).substr(0, 8) == "line 004"; }));
    mouse_release(v.t, 20, 40);
    ASSERT_TRUE(wait_quiet(v.t, 100));
    std::string topRow = row_text(v.t, 1);
    EXPECT_LT(topRow, "line 100"); // stopped soon after the release
    pump(v.t, 200);
    EXPECT_EQ(row_text(v.t, 1), topRow);
    // The right button scrolls by pages, upwards in the upper third.
    mouse_press(v.t, 2, 40, MOUSE_RIGHT);
    ASSERT_TRUE(wait_for(v.t, [&] { return row_text(v.t, 1).substr(0, 8) == "line 001"; }));
    mouse_release(v.t, 2, 40, MOUSE_RIGHT);
    ASSERT_TRUE(wait_quiet(v.t, 100));
    mouse_click(v.t, 24, 75); // "10Quit"
    EXPECT_EQ(wait_exit(v.t), 0);
}

TEST(ViewerE2E, AFileThatChangesWhileViewed) {
    // 999 lines of 10 bytes plus 8001 lines of 11 bytes make 98001 bytes.
    std::string text = numbered_lines(9000); // more than the cache holds
    Viewer v("changing.txt", &text);
    ASSERT_TRUE(shown(v.t, "line 001"));
    ASSERT_EQ(truncate(v.path.c_str(), 205), 0); // 20 lines and "line "
    send_key(v.t, Key::End);
    ASSERT_TRUE(shown(v.t, "line 020"));
    EXPECT_NE(row_text(v.t, 0).find("100.0%"), std::string::npos);
    EXPECT_EQ(row_text(v.t, 21).substr(0, 6), "line  ");
    EXPECT_EQ(row_text(v.t, 22), std::string(80, ' '));
    // Ctrl-L reads it again: a grown file shows its new end.
    std::ofstream(v.path, std::ios::binary | std::ios::app) << "021\r\nthe new end\r\n";
    send(v.t, ctrl('L'));
    send_key(v.t, Key::End);
    ASSERT_TRUE(shown(v.t, "the new end"));
    EXPECT_TRUE(screen_contains(v.t, "line 021"));
    send_key(v.t, Key::Esc);
    EXPECT_EQ(wait_exit(v.t), 0);
}

TEST(ViewerE2E, OneTenMegabyteLineAndBinaryBytes) {
    // 10 << 20 is 10485760 bytes. Every 1000th byte takes the value (i / 1000) % 256, except where
    // that value would be 10 or 13 (LF or CR); those bytes stay 'x'. So the file has no line ends
    // at all, and "END" is appended after the last byte.
    std::string text(10 << 20, 'x');
    for (size_t i = 0; i < text.size(); i += 1000) // every byte but the line ends
        text[i] = i / 1000 % 256 == 10 || i / 1000 % 256 == 13 ? 'x' : char(i / 1000 % 256);
    text += "END";
    Viewer v("long.bin", &text);
    ASSERT_TRUE(shown(v.t, "0.0%"));
    send_key(v.t, Key::End);
    ASSERT_TRUE(shown(v.t, "100.0%"));
    EXPECT_TRUE(screen_contains(v.t, "END")) << screen_dump(v.t);
    send_key(v.t, Key::Up);
    send_key(v.t, Key::PgUp);
    send_key(v.t, Key::F2); // unwrapped: the rows are long pieces of the line
    ASSERT_TRUE(shown(v.t, "2Wrap"));
    EXPECT_EQ(row_text(v.t, 1).substr(0, 4), "END "); // the top moved to the next line start
    send_key(v.t, Key::Home);
    // Unwrapped, both of the first two rows run past column 79 and end in "»".
    ASSERT_TRUE(settled(v.t, [&] { return cell_text(v.t, 1, 79) == "\u00BB"; }));
    EXPECT_EQ(cell_text(v.t, 2, 79), "\u00BB");
    send_key(v.t, Key::End);
    ASSERT_TRUE(settled(v.t, [&] { return screen_contains(v.t, "100.0%"); }));
    send_key(v.t, Key::Esc);
    EXPECT_EQ(wait_exit(v.t), 0);
}

TEST(ViewerE2E, F1ShowsHelpAndComesBack) {
    std::string text = numbered_lines(30);
    Viewer v("help.txt", &text);
    ASSERT_TRUE(shown(v.t, "line 001"));
    send_key(v.t, Key::F1);
    // Either the help screen or the "not loaded" message passes, so the test does not depend on
    // help text being found; what matters is that the text is covered and comes back after Esc.
    ASSERT_TRUE(settled(v.t, [&] {
        return screen_contains(v.t, "Esc to Exit") || screen_contains(v.t, "Help not loaded");
    }));
    EXPECT_NE(row_text(v.t, 5).substr(0, 8), "line 005"); // the help covers the text
    send_key(v.t, Key::Esc);
    ASSERT_TRUE(settled(v.t, [&] { return row_text(v.t, 5).substr(0, 8) == "line 005"; }));
    send_key(v.t, Key::F10);
    EXPECT_EQ(wait_exit(v.t), 0);
}

// A zero-byte file reports 100.0% and a blank first text row. End and a search must not fail on
// it; the search ends in "String not found".
TEST(ViewerE2E, EmptyFileShowsAHundredPercent) {
    std::string empty;
    Viewer v("empty.txt", &empty);
    ASSERT_TRUE(shown(v.t, "100.0%"));
    EXPECT_EQ(row_text(v.t, 1), std::string(80, ' '));
    send_key(v.t, Key::End);
    send_key(v.t, Key::F7);
    ASSERT_TRUE(shown(v.t, "Search for:"));
    send_text(v.t, "x");
    send_key(v.t, Key::Enter);
    ASSERT_TRUE(shown(v.t, "String not found"));
    send_key(v.t, Key::Enter);
    send_key(v.t, Key::Esc);
    EXPECT_EQ(wait_exit(v.t), 0);
}

TEST(ViewerE2E, PathsThatCannotBeViewedGiveAMessage) {
    struct Case {
        const char* name;
        const char* message;
    } cases[] = {
        {"missing.txt", "Error: No such file or directory"},
        {"adir", "Error: Is a directory"},
        {"apipe", "Error: Not a regular file"},
    };
    // Each case gets a fresh home and terminal. The missing name is never created, "adir" becomes
    // a directory and "apipe" a FIFO; the viewer must report each with its own message, show the
    // path, and exit with status 0 after Enter.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        std::string path = home.work + "/" + c.name;
        if (std::string(c.name) == "adir") mkdir(path.c_str(), 0755);
        if (std::string(c.name) == "apipe") mkfifo(path.c_str(), 0644);
        Term t;
        StartOptions o;
        o.argv = {DK_BINARY, "/V", path};
        o.home = &home;
        o.env = {{"DK_DRIVES", ""}};
        ASSERT_TRUE(start(t, o));
        ASSERT_TRUE(shown(t, c.message));
        EXPECT_TRUE(screen_contains(t, c.name));
        send_key(t, Key::Enter);
        EXPECT_EQ(wait_exit(t), 0);
    }
}

TEST(ViewerE2E, UnreadableFileSaysPermissionDenied) {
    // Mode 0 stops only users who are not root, so the test is skipped under root.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    std::string text = "secret\n";
    TempHome home;
    std::string path = home.work + "/locked.txt";
    make_file(path, text);
    // Mode 0 clears every permission bit, so opening the file for reading fails with EACCES.
    chmod(path.c_str(), 0);
    Term t;
    ASSERT_TRUE(start(t, {DK_BINARY, "/V", path}, &home));
    ASSERT_TRUE(shown(t, "Error: Permission denied"));
    send_key(t, Key::Enter);
    EXPECT_EQ(wait_exit(t), 0);
}

TEST(ViewerE2E, TheEditorOffersTheViewersSearchString) {
    TempHome home;
    make_file(home.work + "/a.txt", numbered_lines(30));
    StartOptions o;
    o.argv = {DK_BINARY};
    o.home = &home;
    // Here the program is started without /V. The D= drive points at the working directory, so
    // a.txt is listed in the panel.
    o.env = {{"DK_DRIVES", "D=" + home.work}};
    Term t;
    ASSERT_TRUE(start(t, o));
    ASSERT_TRUE(shown(t, "a.txt"));
    send_key(t, Key::F3);
    ASSERT_TRUE(shown(t, "line 001"));
    send_key(t, Key::F7);
    ASSERT_TRUE(shown(t, "Search for:"));
    send_text(t, "line 017");
    send_key(t, Key::Enter);
    ASSERT_TRUE(settled(t, [&] { return row_text(t, 5).substr(0, 8) == "line 017"; }));
    send_key(t, Key::Esc);
    ASSERT_TRUE(settled(t, [&] { return !screen_contains(t, "line 017"); }));
    send_key(t, Key::F4);
    ASSERT_TRUE(shown(t, "line 001"));
    send_key(t, Key::F7);
    ASSERT_TRUE(shown(t, "line 017"));
    send_key(t, Key::Enter);
    ASSERT_TRUE(settled(t, [&] { return !screen_contains(t, "Search for:"); }));
    // The test expects exit status 0 after Esc, F10 and Enter.
    send_key(t, Key::Esc);
    send_key(t, Key::F10);
    send_key(t, Key::Enter);
    EXPECT_EQ(wait_exit(t), 0);
}

TEST(ViewerE2E, ARelativeNameIsShownAsPassed) {
    TempHome home;
    std::string text = numbered_lines(3);
    make_file(home.work + "/rel.txt", text);
    StartOptions o;
    // The name is relative and the drive maps to the working directory, so the file is opened from
    // there. The title row must start with the name exactly as typed.
    o.argv = {DK_BINARY, "/V", "rel.txt"};
    o.home = &home;
    o.env = {{"DK_DRIVES", "D=" + home.work}};
    Term t;
    ASSERT_TRUE(start(t, o));
    ASSERT_TRUE(shown(t, "line 001"));
    EXPECT_EQ(row_text(t, 0).substr(0, 8), "rel.txt ");
    send_key(t, Key::Esc);
    EXPECT_EQ(wait_exit(t), 0);
}

TEST(ViewerE2E, F5GoesToALineOrAnOffset) {
    std::string text = numbered_lines(300);
    Viewer v("goto.txt", &text);
    ASSERT_TRUE(wait_text(v.t, "line 001"));
    // The key bar can be drawn after the text, so the test waits for the F5 label itself before
    // pressing the key.
    ASSERT_TRUE(wait_for(
        v.t, [&] { return row_text(v.t, 24).find("5Goto") != std::string::npos; }, 5000,
        "the F5 label"));
    send_key(v.t, Key::F5);
    ASSERT_TRUE(wait_text(v.t, "Go to line"));
    send_text(v.t, "150");
    send_key(v.t, Key::Enter);
    ASSERT_TRUE(wait_for(v.t, [&] { return row_text(v.t, 1).substr(0, 8) == "line 150"; }));
    send_key(v.t, Key::F5);
    ASSERT_TRUE(wait_text(v.t, "Go to line"));
    send_text(v.t, "0x17"); // offset 23: inside line 3
    send_key(v.t, Key::Enter);
    ASSERT_TRUE(wait_for(v.t, [&] { return row_text(v.t, 1).substr(0, 8) == "line 003"; }));
    send_key(v.t, Key::F5);
    ASSERT_TRUE(wait_text(v.t, "Go to line"));
    send_text(v.t, "9999"); // past the end: the end of the file
    send_key(v.t, Key::Enter);
    ASSERT_TRUE(wait_for(v.t, [&] { return row_text(v.t, 22).substr(0, 8) == "line 300"; }));
    send_key(v.t, Key::Esc);
    EXPECT_EQ(wait_exit(v.t), 0);
}

TEST(ViewerE2E, AResizedTerminalIsUsedWhole) {
    std::string text = numbered_lines(100);
    Viewer v("resize.txt", &text, 40, 120);
    ASSERT_TRUE(wait_text(v.t, "line 038"));
    ASSERT_TRUE(
        wait_for(v.t, [&] { return row_text(v.t, 39).find("10Quit") != std::string::npos; }));
    resize(v.t, 60, 200);
    ASSERT_TRUE(wait_for(
        v.t, [&] { return row_text(v.t, 59).find("10Quit") != std::string::npos; }, 5000,
        "the key bar on the new last row"));
    ASSERT_TRUE(wait_for(v.t, [&] { return row_text(v.t, 58).substr(0, 8) == "line 058"; }));
    ASSERT_TRUE(wait_for(v.t, [&] { return row_text(v.t, 39).substr(0, 8) == "line 039"; }));
    resize(v.t, 25, 80);
    ASSERT_TRUE(wait_for(
        v.t, [&] { return row_text(v.t, 24).find("10Quit") != std::string::npos; }, 5000,
        "the key bar after a shrink"));
    ASSERT_TRUE(wait_for(v.t, [&] { return row_text(v.t, 23).substr(0, 8) == "line 023"; }));
    send_key(v.t, Key::Esc);
    EXPECT_EQ(wait_exit(v.t), 0);
}

TEST(ViewerE2E, AMessageBoxMovesIntoAShrunkScreen) {
    std::string text = numbered_lines(30);
    Viewer v("box.txt", &text);
    ASSERT_TRUE(wait_text(v.t, "line 001"));
    send_key(v.t, Key::F7);
    ASSERT_TRUE(wait_text(v.t, "Search for:"));
    send_text(v.t, "absent");
    send_key(v.t, Key::Enter);
    ASSERT_TRUE(wait_text(v.t, "String not found"));
    // Resized to 10 by 40 while the message box is open, the whole box, including its "[ OK ]"
    // button, must stay on screen.
    resize(v.t, 10, 40);
    ASSERT_TRUE(wait_for(
        v.t,
        [&] { return screen_contains(v.t, "String not found") && screen_contains(v.t, "[ OK ]"); },
        5000, "the whole box on the smaller screen"));
    send_key(v.t, Key::Enter);
    ASSERT_TRUE(wait_for(
        v.t, [&] { return row_text(v.t, 9).find("10Qu") != std::string::npos; }, 5000,
        "the viewer laid out again"));
    ASSERT_TRUE(wait_for(v.t, [&] { return row_text(v.t, 8).substr(0, 8) == "line 008"; }));
    send_key(v.t, Key::Esc);
    EXPECT_EQ(wait_exit(v.t), 0);
}
