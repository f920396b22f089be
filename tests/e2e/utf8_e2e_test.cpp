// UTF-8 sessions of the real dk: names of every script and shape in the
// panels at both widths and in every style, typed names reaching the disk
// byte for byte, and the viewer on a UTF-8 file.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

using namespace e2e;

namespace {

void make_file(const std::string& path, const std::string& text = "x") {
    std::ofstream(path, std::ios::binary) << text;
}

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; i++)
        out += s;
    return out;
}

// dk in home with these arguments and extra variables, at rows x cols.
bool start_dk(Term& t, TempHome& home, std::vector<std::string> args,
              std::vector<std::pair<std::string, std::string>> env = {}, int rows = 25,
              int cols = 80) {
    StartOptions o;
    o.argv = {DK_BINARY};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.home = &home;
    o.env = {{"DK_DRIVES", ""}};
    o.env.insert(o.env.end(), env.begin(), env.end());
    o.rows = rows;
    o.cols = cols;
    return start(t, o);
}

// Names of every shape: accents precomposed and decomposed, Cyrillic, CJK,
// emoji sequences, flags, combining marks, bytes that are not UTF-8, control
// characters, right-to-left text, and the longest names a file system takes.
std::vector<std::string> odd_names() {
    return {
        "plain.txt",
        "caf\xC3\xA9.txt",                          // café, precomposed
        "cafe\xCC\x81-nfd.txt",                     // café, decomposed
        "\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE",         // Фото
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", // 日本語.txt
        repeat("\xE6\xBC\xA2", 30),                 // 漢 x 30: wider than any field
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7.fam", // family
        "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD-ok",   // thumbs up, skin tone
        "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7-flag", // French flag
        "bad\xFF\xFE.bin",                       // not UTF-8
        "over\xC0\xAFlong",                      // overlong '/'
        "surr\xED\xA0\x80gate",                  // a surrogate encoded
        "tab\tand\x1B"
        "esc",                                  // control characters
        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D.txt", // שלום.txt
        "a" + repeat("\xCC\x81", 127),          // 255 bytes of marks
        repeat("\xF0\x9F\x98\x80", 63) + "abc", // 255 bytes of emoji
    };
}

struct Dk {
    TempHome home;
    Term t;
    Dk(const std::string& ini, int rows, int cols) {
        for (const std::string& n : odd_names())
            make_file(home.work + "/" + n);
        std::string path = home.root + "/utf8.ini";
        std::ofstream(path) << "clock=off\n" << ini;
        start_dk(t, home, {path}, {}, rows, cols);
    }
    std::string path(const std::string& rel) const { return home.work + "/" + rel; }
};

// Every list row of both panels has its frame and column separators where
// they belong (a wide character never pushes or splits them).
void expect_frames(Term& t, int listRows, const std::vector<int>& leftSeps,
                   const std::vector<int>& rightSeps) {
    int W = t.cols / 2;
    for (int r = 1; r <= listRows; r++) {
        EXPECT_EQ(cell_text(t, r, 0), "\xE2\x95\x91") << "row " << r << "\n" << screen_dump(t);
        EXPECT_EQ(cell_text(t, r, W - 1), "\xE2\x95\x91") << "row " << r << "\n" << screen_dump(t);
        EXPECT_EQ(cell_text(t, r, W), "\xE2\x95\x91") << "row " << r;
        EXPECT_EQ(cell_text(t, r, 2 * W - 1), "\xE2\x95\x91") << "row " << r;
        for (int c : leftSeps)
            EXPECT_EQ(cell_text(t, r, c), "\xE2\x94\x82") << "row " << r << " col " << c;
        for (int c : rightSeps)
            EXPECT_EQ(cell_text(t, r, W + c), "\xE2\x94\x82") << "row " << r << " col " << W + c;
    }
}

} // namespace

TEST(Utf8E2E, NamesShowByColumnsAt80x25) {
    Dk dk("leftstyle=full\nrightstyle=wide\n", 25, 80);
    ASSERT_TRUE(wait_text(dk.t, "10Quit"));
    ASSERT_TRUE(wait_text(dk.t, "caf\xC3\xA9.txt"));
    ASSERT_TRUE(wait_quiet(dk.t, 100));
    EXPECT_TRUE(screen_contains(dk.t, "\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE"));
    EXPECT_TRUE(screen_contains(dk.t, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt"));
    EXPECT_TRUE(screen_contains(dk.t, "cafe\xCC\x81-nfd.txt"));
    // Not UTF-8: the replacement sign for each such byte, the rest as it is.
    EXPECT_TRUE(screen_contains(dk.t, "bad\xEF\xBF\xBD\xEF\xBF\xBD.bin"));
    EXPECT_TRUE(screen_contains(dk.t, "tab\xEF\xBF\xBD"
                                      "and"));
    // The 30 wide characters are cut before the marker in the 13 columns of
    // the full view: six of them, then ► in the last column.
    EXPECT_TRUE(screen_contains(dk.t, repeat("\xE6\xBC\xA2", 6) + "\xE2\x96\xBA\xE2\x94\x82"));
    expect_frames(dk.t, 19, {14, 23, 32}, {9});
}

TEST(Utf8E2E, NamesShowByColumnsAt132x50InEveryStyle) {
    for (const char* styles :
         {"leftstyle=full\nrightstyle=brief\n", "leftstyle=wide\nrightstyle=full\n"}) {
        Dk dk(styles, 50, 132);
        ASSERT_TRUE(wait_text(dk.t, "10Quit"));
        ASSERT_TRUE(wait_quiet(dk.t, 100));
        bool full = std::string(styles).find("leftstyle=full") == 0;
        if (full) {
            ASSERT_TRUE(wait_text(dk.t, "caf\xC3\xA9.txt"));
            expect_frames(dk.t, 44, {38, 49, 58}, {22, 44});
        } else {
            expect_frames(dk.t, 44, {11}, {38, 49, 58});
        }
        // Moving through every entry redraws each row with the cursor bar.
        for (int i = 0; i < 20; i++)
            send_key(dk.t, Key::Down);
        ASSERT_TRUE(wait_quiet(dk.t, 100));
        if (full)
            expect_frames(dk.t, 44, {38, 49, 58}, {22, 44});
        else
            expect_frames(dk.t, 44, {11}, {38, 49, 58});
    }
}

TEST(Utf8E2E, TypedNamesReachTheDiskByteForByte) {
    Dk dk("", 25, 80);
    ASSERT_TRUE(wait_text(dk.t, "10Quit"));
    const std::string dir = "Fotos_\xE6\x97\xA5\xE6\x9C\xAC"; // Fotos_日本
    send_key(dk.t, Key::F7);
    ASSERT_TRUE(wait_text(dk.t, "Create the directory"));
    send_text(dk.t, dir);
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return exists(dk.path(dir)); }, 5000, "directory made"));

    // Rename plain.txt: Home, then down to it by quick search.
    send_key(dk.t, Key::Home);
    send_text(dk.t, alt("p"));
    ASSERT_TRUE(wait_quiet(dk.t, 100));
    send_key(dk.t, Key::Esc);
    send_key(dk.t, Key::F6);
    ASSERT_TRUE(wait_text(dk.t, "Move/Rename \"plain.txt\" to"));
    // Typed with a mistake: Backspace takes the whole last character.
    send_text(dk.t, "caf\xC3\xA9_\xE6\x97\xA5\xE6\x9C\xAC.sh\xE2\x82\xAC");
    send_key(dk.t, Key::Backspace);
    send_key(dk.t, Key::Enter);
    const std::string renamed = "caf\xC3\xA9_\xE6\x97\xA5\xE6\x9C\xAC.sh";
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return exists(dk.path(renamed)); }, 5000, "renamed"))
        << screen_dump(dk.t);
    EXPECT_FALSE(exists(dk.path("plain.txt")));
    // Nothing else was renamed or lost.
    for (const std::string& n : odd_names())
        if (n != "plain.txt") {
            EXPECT_TRUE(exists(dk.path(n))) << n;
        }
}

TEST(Utf8E2E, ViewerDecodesUtf8AndWrapsByColumns) {
    TempHome home;
    std::string path = home.work + "/text.txt";
    std::string text = "Gr\xC3\xBC\xC3\x9F"
                       "e \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E caf\xC3\xA9\n" +
                       repeat("\xE6\xBC\xA2", 50) + "\n" +
                       "bad\xFF\xFE"
                       "end\n" +
                       "a" + repeat("\xCC\x81", 5000) + "z\n";
    make_file(path, text);
    Term t;
    ASSERT_TRUE(start_dk(t, home, {"/V", path}));
    ASSERT_TRUE(wait_text(t, "Gr\xC3\xBC\xC3\x9F"
                             "e \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E caf\xC3\xA9"));
    ASSERT_TRUE(wait_quiet(t, 60));
    // 50 wide characters: 40 fill the 80 columns, 10 go on the next row.
    EXPECT_EQ(row_text(t, 2), repeat("\xE6\xBC\xA2", 40)) << screen_dump(t);
    EXPECT_EQ(row_text(t, 3).substr(0, 30), repeat("\xE6\xBC\xA2", 10));
    EXPECT_EQ(row_text(t, 4).substr(0, 12), "bad\xEF\xBF\xBD\xEF\xBF\xBD"
                                            "end");
    EXPECT_EQ(cell_text(t, 5, 1), "z") << screen_dump(t);
    // Hex: bytes as they are, the text column printable ASCII or '.'.
    send_key(t, Key::F4);
    ASSERT_TRUE(wait_text(t, "47 72 C3 BC"));
    EXPECT_TRUE(wait_text(t, "\xE2\x94\x82 9C AC E8 AA   Gr....e ........ ")) << screen_dump(t);
    EXPECT_TRUE(screen_contains(t, "ad..end.a......."));
    send_key(t, Key::F10);
    EXPECT_EQ(wait_exit(t), 0);
}

TEST(Utf8E2E, ViewerTakesTenMegabytesOfCombiningMarks) {
    TempHome home;
    std::string path = home.work + "/marks.txt";
    make_file(path, "a" + repeat("\xCC\x81", 5 * 1024 * 1024) + "\nthe end\n");
    Term t;
    ASSERT_TRUE(start_dk(t, home, {"/V", path}));
    ASSERT_TRUE(wait_text(t, "10Quit"));
    ASSERT_TRUE(wait_for(
        t, [&] { return cell_text(t, 1, 0).substr(0, 1) == "a"; }, 5000, "a"));
    send_key(t, Key::F9);
    ASSERT_TRUE(wait_text(t, "the end", 10000));
    send_key(t, Key::F10);
    EXPECT_EQ(wait_exit(t), 0);
}

// What is typed in the editor reaches the file as the UTF-8 it was, and the
// rows show it.
TEST(Utf8E2E, TypedTextIsSavedAsItsUtf8Bytes) {
    TempHome home;
    std::string path = home.work + "/typed.txt";
    make_file(path, "line\n");
    Term t;
    ASSERT_TRUE(start_dk(t, home, {"/E", path}));
    ASSERT_TRUE(wait_text(t, "1Help"));
    send_text(t, "caf\xC3\xA9 \xE6\x97\xA5 ");
    ASSERT_TRUE(wait_text(t, "caf\xC3\xA9 \xE6\x97\xA5 line"));
    send_key(t, Key::F2);
    ASSERT_TRUE(wait_for(
        t, [&] { return row_text(t, 0).find('*') == std::string::npos; }, 5000, "saved"));
    send_key(t, Key::F10);
    EXPECT_EQ(wait_exit(t), 0);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "caf\xC3\xA9 \xE6\x97\xA5 line\n");
}

// The mode: the locale's character set, or the "codepage" setting over it.
TEST(Utf8E2E, TheModeFollowsTheLocaleAndTheCodepageSetting) {
    struct Row {
        const char* lang;
        const char* ini;
        bool utf8;
    } table[] = {
        {"C.UTF-8", "", true},
        {"C.UTF-8", "codepage=437\n", false},
        {"C.UTF-8", "codepage=850\n", false},
        {"C", "", false},
        {"C", "codepage=1208\n", true},
    };
    for (const Row& r : table) {
        TempHome home;
        make_file(home.work + "/caf\xC3\xA9.txt");
        std::string ini = home.root + "/mode.ini";
        std::ofstream(ini) << "clock=off\n" << r.ini;
        Term t;
        ASSERT_TRUE(start_dk(t, home, {ini}, {{"LANG", r.lang}}));
        ASSERT_TRUE(wait_text(t, "10Quit"));
        // 8-bit: the two bytes of é are two code page characters (├⌐ or ├®).
        std::string want = r.utf8 ? "caf\xC3\xA9.txt" : "caf\xE2\x94\x9C";
        EXPECT_TRUE(wait_text(t, want)) << r.lang << " " << r.ini;
        stop(t);
    }
}

// The command line edits whole characters and runs what was typed.
TEST(Utf8E2E, CommandLineEditsWholeCharacters) {
    TempHome home;
    Term t;
    ASSERT_TRUE(start_dk(t, home, {}));
    ASSERT_TRUE(wait_text(t, "10Quit"));
    send_text(t, "echo \xE6\x97\xA5\xE6\x9C\xAC\xC3\xA9");
    ASSERT_TRUE(wait_text(t, "echo \xE6\x97\xA5\xE6\x9C\xAC\xC3\xA9"));
    send_key(t, Key::Left);      // before é
    send_key(t, Key::Backspace); // 本 goes whole
    send_key(t, Key::End, MOD_CTRL);
    send_text(t, " > out.txt");
    ASSERT_TRUE(wait_text(t, "echo \xE6\x97\xA5\xC3\xA9 > out.txt"));
    // The cursor stands after the text, counted in columns: 日 is two.
    Pos cur = cursor_pos(t);
    std::string row = row_text(t, cur.row);
    size_t at = row.find("echo "); // the prompt before it is ASCII: bytes are columns
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(cur.col, int(at) + 5 + 2 + 1 + 10);
    send_key(t, Key::Enter);
    std::string out = home.work + "/out.txt";
    ASSERT_TRUE(wait_for(
        t,
        [&] {
            std::ifstream in(out, std::ios::binary);
            std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            return s == "\xE6\x97\xA5\xC3\xA9\n";
        },
        5000, "out.txt written"));
}
