// UTF-8 coding, display columns, case folding and the cells of names drawn in
// UTF-8 mode.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "clipboard/clip_text.h"
#include "core/base/strings.h"
#include "core/base/text_width.h"
#include "core/base/unicode.h"
#include "core/base/utf8.h"
#include "panels/draw.h"
#include "panels/sort.h"
#include "platform/screen_picture.h"
#include "platform/term.h"
#include "terminal/screen.h"
#include "terminal/text.h"
#include "tests/viewer_test_file.h"
#include "viewer/view_search.h"

namespace {

// UTF-8 mode for one test, the 8-bit mode again after it.
struct Utf8Mode : ::testing::Test {
    void SetUp() override { set_utf8_mode(true); }
    void TearDown() override { set_utf8_mode(false); }
};

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; i++)
        out += s;
    return out;
}

const uint8_t* bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// The screen text of cells: Unicode cells as their characters (right halves
// left out), code page cells as "<xx>" unless ASCII.
std::string shown(const std::vector<Cell>& cells) {
    std::string s;
    for (Cell c : cells) {
        if (cell_is_unicode(c)) {
            if (!cell_is_tail(c)) cell_unicode_text(c, s);
        } else if (cell_char(c) >= 0x20 && cell_char(c) < 0x7F) {
            s += char(cell_char(c));
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "<%02X>", cell_char(c));
            s += hex;
        }
    }
    return s;
}

// Every double-width character is whole: a left half followed by its right half.
bool halves_whole(const std::vector<Cell>& cells) {
    for (size_t i = 0; i < cells.size(); i++) {
        Cell c = cells[i];
        if (!cell_is_unicode(c)) continue;
        if (cell_is_tail(c)) {
            if (i == 0 || cells[i - 1] != (c & ~CELL_WIDE_TAIL)) return false;
        } else if (cell_unicode_width(c) == 2) {
            if (i + 1 >= cells.size() || cells[i + 1] != (c | CELL_WIDE_TAIL)) return false;
        }
    }
    return true;
}

template <typename E> void set_name(E& e, const std::string& name) {
    static std::vector<std::string> keep;
    keep.push_back(name);
    if constexpr (std::is_array_v<decltype(e.name)>)
        snprintf(e.name, sizeof e.name, "%s", name.c_str());
    else
        e.name = keep.back().data();
}

} // namespace

TEST(Utf8Coder, DecodesAndRejects) {
    struct Row {
        std::string in;
        int used;    // utf8_decode's result
        uint32_t cp; // when used > 0
    } table[] = {
        {"A", 1, 'A'},
        {"\xC3\xA9", 2, 0xE9},
        {"\xE6\x97\xA5", 3, 0x65E5},
        {"\xF0\x9F\x98\x80", 4, 0x1F600},
        {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        {"\xC0\xAF", -1, 0},         // overlong '/'
        {"\xE0\x80\xAF", -1, 0},     // overlong, three bytes
        {"\xF0\x80\x80\xAF", -1, 0}, // overlong, four bytes
        {"\xED\xA0\x80", -1, 0},     // a surrogate
        {"\xED\xBF\xBF", -1, 0},     // the last surrogate
        {"\xF4\x90\x80\x80", -1, 0}, // above U+10FFFF
        {"\xF5\x80\x80\x80", -1, 0}, // no such lead byte
        {"\x80", -1, 0},             // a stray continuation byte
        {"\xFF", -1, 0},
        {"\xC3", 0, 0}, // cut short
        {"\xE6\x97", 0, 0},
        {"\xF0\x9F\x98", 0, 0},
        {"\xC3\x41", -1, 0}, // lead byte, then no continuation
    };
    for (const Row& r : table) {
        uint32_t cp = 0;
        EXPECT_EQ(utf8_decode(bytes(r.in), r.in.size(), cp), r.used) << r.in;
        if (r.used > 0) {
            EXPECT_EQ(cp, r.cp) << r.in;
            std::string back;
            utf8_append(back, cp);
            EXPECT_EQ(back, r.in) << "encodes back";
        }
    }
}

TEST(Utf8Coder, StepsOverBadBytesOneAtATime) {
    std::string s = "a\xFF\xC3\xA9\xE6\x97"
                    "b";
    std::vector<uint32_t> got;
    for (size_t i = 0; i < s.size();) {
        uint32_t cp;
        i += utf8_step(s.data() + i, s.size() - i, cp);
        got.push_back(cp);
    }
    EXPECT_EQ(got,
              (std::vector<uint32_t>{'a', UTF8_INVALID, 0xE9, UTF8_INVALID, UTF8_INVALID, 'b'}));
    EXPECT_FALSE(utf8_valid(s.data(), s.size()));
    EXPECT_TRUE(utf8_valid("caf\xC3\xA9", 5));
    EXPECT_EQ(utf8_back(s.data(), 4), 2u); // back over é
    EXPECT_EQ(utf8_back(s.data(), 2), 1u); // a bad byte alone
    EXPECT_TRUE(utf8_incomplete_end("x\xE6\x97", 3));
    EXPECT_FALSE(utf8_incomplete_end("x\xE6\x97\xA5", 4));
    EXPECT_FALSE(utf8_incomplete_end("x\xFF", 2));
}

TEST_F(Utf8Mode, ColumnsOfCharacters) {
    struct Row {
        std::string text;
        int columns;
        int characters; // grapheme clusters
    } table[] = {
        {"plain", 5, 5},
        {"caf\xC3\xA9", 4, 4},
        {"cafe\xCC\x81", 4, 4},                                 // decomposed é: one character
        {"\xE6\x97\xA5\xE6\x9C\xAC", 4, 2},                     // 日本
        {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", 4, 1}, // man ZWJ woman
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 4, 1},             // thumbs up, skin tone
        {"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", 2, 1},             // a flag
        {"a" + repeat("\xCC\x81", 1000), 1, 1},                 // marks join the a
        {"\xCC\x81", 1, 1},                                     // a mark alone shows
        {"x\xFF\xFEy", 4, 4},                                   // bad bytes: a column each
        {"t\tb\x1B", 4, 4},                                     // controls: a column each
    };
    for (const Row& r : table) {
        EXPECT_EQ(text_columns(r.text), r.columns) << r.text;
        int n = 0;
        for (size_t i = 0; i < r.text.size(); i = text_next(r.text.data(), r.text.size(), i))
            n++;
        EXPECT_EQ(n, r.characters) << r.text;
        std::vector<Cell> cells;
        EXPECT_EQ(text_to_cells(r.text.data(), r.text.size(), 0x07, TEXT_PLAIN, cells), r.columns)
            << r.text;
        EXPECT_TRUE(halves_whole(cells)) << r.text;
    }
    // Going back lands on the same starts.
    std::string t = "a\xE6\x97\xA5"
                    "e\xCC\x81\xFF"
                    "z";
    std::vector<size_t> starts;
    for (size_t i = 0; i < t.size(); i = text_next(t.data(), t.size(), i))
        starts.push_back(i);
    for (size_t k = starts.size(); k-- > 1;)
        EXPECT_EQ(text_prev(t.data(), t.size(), starts[k]), starts[k - 1]);
}

TEST_F(Utf8Mode, BadBytesAndControlsShowAsTheReplacementSign) {
    std::vector<Cell> cells;
    std::string name = "a\xFF\x01\x1B[2J\xC2\x9B"
                       "b/c";
    text_to_cells(name.data(), name.size(), 0x07, TEXT_NAME, cells);
    // Every byte that is no character and every control is one sign; '/' shows as '\'.
    EXPECT_EQ(shown(cells), "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD[2J\xEF\xBF\xBD"
                            "b\\c");
    for (Cell c : cells)
        if (cell_is_unicode(c)) {
            std::string s;
            cell_unicode_text(c, s);
            for (unsigned char b : s)
                EXPECT_TRUE(b >= 0x20 && b != 0x7F);
        }
}

TEST_F(Utf8Mode, NamesInsideMessagesShowAsInThePanels) {
    EXPECT_EQ(shown_name("dir/caf\xC3\xA9\xFF\x1B"), "dir\\caf\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD");
    std::string msg = "Delete \"" + shown_name("bad\xFF") + "\"?";
    EXPECT_TRUE(text_is_utf8(msg.data(), msg.size())) << "shown as characters by put_text";
    set_utf8_mode(false);
    EXPECT_EQ(shown_name("a/b\x82"), "a\\b\x82");
    set_utf8_mode(true);
}

TEST_F(Utf8Mode, FieldsCutWithTheMarkerBetweenCharacters) {
    struct Row {
        std::string text;
        int width;
        std::string expected;
    } table[] = {
        {"short", 8, "short   "},
        {"exactly8", 8, "exactly8"},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 6, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
        // 日本語 in 5: two characters (4 columns), then ► in the last column.
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 5, "\xE6\x97\xA5\xE6\x9C\xAC<10>"},
        // in 4: one character, a blank where the second would be cut, then ►.
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 4, "\xE6\x97\xA5 <10>"},
        {"cafe\xCC\x81s.txt", 5, "cafe\xCC\x81<10>"},
        {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9!", 4,
         "   <10>"}, // the sequence is kept whole
    };
    for (const Row& r : table) {
        std::vector<Cell> cells;
        field_cells(r.text.data(), r.text.size(), r.width, 0x07, TEXT_NAME, cells);
        EXPECT_EQ(int(cells.size()), r.width) << r.text;
        EXPECT_EQ(shown(cells), r.expected) << r.text;
        EXPECT_TRUE(halves_whole(cells)) << r.text;
    }
    // A hidden entry's ░ on the right half of a wide character blanks its left half.
    std::vector<Cell> cells;
    field_cells("\xE6\x97\xA5\xE6\x9C\xAC", 6, 4, 0x07, 0, cells);
    set_last_cell(cells, make_cell(0xB0, 0x07));
    EXPECT_EQ(shown(cells), "\xE6\x97\xA5 <B0>");
    EXPECT_TRUE(halves_whole(cells));
}

// Every style and layout: each name fills exactly its field, the separators
// stand in their columns, and no character is split.
TEST_F(Utf8Mode, EntriesOfEveryShapeKeepTheirColumns) {
    const std::vector<std::string> names = {
        "plain.txt",
        "caf\xC3\xA9.txt",
        "cafe\xCC\x81-nfd.txt",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt",
        repeat("\xE6\xBC\xA2", 40),
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7.fam",
        "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",
        "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7",
        "a" + repeat("\xCC\x81", 127),
        "bad\xFF\xFE.bin",
        "tab\tesc\x1B",
        repeat("\xF0\x9F\x98\x80", 63) + "abc",
        "x" + repeat("\xE6\xBC\xA2", 84), // odd: a wide character meets every cut
    };
    struct Style {
        int style;
        bool wide;
        int fieldFrom, fieldWidth; // inner columns of the name (0-based from the entry)
        std::vector<int> separators;
    } styles[] = {
        {STYLE_FULL, false, 0, 13, {13, 22, 31}}, {STYLE_FULL, true, 0, 37, {37, 48, 57}},
        {STYLE_BRIEF, false, 0, 12, {}},          {STYLE_BRIEF, true, 0, 20, {}},
        {STYLE_WIDE, false, 9, 29, {8}},          {STYLE_WIDE, true, 11, 53, {10}},
        {STYLE_TREE, false, 0, 38, {}},           {STYLE_TREE, true, 0, 64, {}},
    };
    set_output_window(1, 1, 80, 25);
    for (const Style& st : styles) {
        for (const std::string& n : names) {
            for (bool hidden : {false, true}) {
                FileEntry e;
                set_name(e, n);
                e.attributes = hidden ? ATTR_HIDDEN : 0;
                std::vector<Cell> blank(80, make_cell('#', 0x07));
                term_write_cells(2, 0, blank.data(), 80);
                move_cursor(1, 3);
                draw_entry(e, st.style, 0x1B, st.wide, st.wide ? 64 : 38);
                std::vector<Cell> row(80);
                term_read_cells(2, 0, row.data(), 80);
                std::string what = n + " style " + std::to_string(st.style) +
                                   (st.wide ? " wide" : " narrow") + (hidden ? " hidden" : "");
                EXPECT_TRUE(halves_whole(row)) << what;
                int end = st.fieldFrom + st.fieldWidth;
                for (int c : st.separators)
                    EXPECT_EQ(cell_char(row[size_t(c)]), 0xB3) << what;
                // Everything written, nothing beyond.
                int written = st.style == STYLE_FULL ? (st.wide ? 64 : 38) : end;
                EXPECT_NE(cell_char(row[size_t(written - 1)]), '#') << what;
                EXPECT_EQ(cell_char(row[size_t(written)]), '#') << what;
                Cell last = row[size_t(end - 1)];
                if (hidden) {
                    EXPECT_EQ(last, make_cell(0xB0, 0x1B)) << what;
                } else if (text_columns(n) > st.fieldWidth) {
                    EXPECT_EQ(last, make_cell(0x10, 0x1B)) << what;
                }
            }
        }
    }
}

TEST_F(Utf8Mode, CaseFoldingMatches) {
    struct Row {
        const char* pattern;
        const char* name;
        bool match;
    } table[] = {
        {"\xC3\x89T\xC3\x89.txt", "\xC3\xA9t\xC3\xA9.TXT", true}, // ÉTÉ ~ été
        {"*\xC3\x84*", "m\xC3\xA4rz", true},                      // Ä in märz
        {"\xCE\xA3*", "\xCF\x82x", true},                         // Σ ~ final ς
        {"\xCF\x83", "\xCE\xA3", true},                           // σ ~ Σ
        {"\xD0\xA4\xD0\x9E\xD0\xA2\xD0\x9E", "\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE",
         true},                              // ФОТО ~ фото
        {"?.txt", "\xE6\x97\xA5.txt", true}, // ? takes one character
        {"??.txt", "\xE6\x97\xA5.txt", false},
        {"[\xC3\xA0-\xC3\xBF]*", "\xC3\x89t\xC3\xA9",
         true}, // a set of accented letters, either case
        {"[^\xC3\xA9]*", "\xC3\x89t\xC3\xA9", false},
        {"*.txt", "bad\xFF.txt", true},
        {"bad?.txt", "bad\xFF.txt", true},  // a bad byte is one character
        {"e*", "\xC3\xA9t\xC3\xA9", false}, // é is not e
        {"*.TXT", "readme.txt", true},
    };
    for (const Row& r : table)
        EXPECT_EQ(wildcard_match(r.pattern, r.name), r.match) << r.pattern << " / " << r.name;
    EXPECT_TRUE(starts_with_nocase("\xC3\x89t\xC3\xA9.txt", "\xC3\xA9T"));
    EXPECT_FALSE(starts_with_nocase("\xC3\x89t\xC3\xA9.txt", "eT"));
    // Names sort with their letters' other case; equal but for case they stay two.
    EXPECT_EQ(compare_names("\xC3\x84pfel", "\xC3\xA4pfel"), 0);
    EXPECT_LT(compare_names("\xC3\xA4pfel", "\xC3\x96l"), 0);
    EXPECT_LT(compare_names("Zebra", "\xC3\x84pfel"), 0); // beyond ASCII after ASCII
    EXPECT_LT(compare_names("abc", "ABD"), 0);
    EXPECT_EQ(fold_case(0x1E9E), fold_case(0xDF)); // capital sharp s
}

TEST_F(Utf8Mode, ShortenedTextsKeepWholeCharacters) {
    std::string path = "C:\\" + repeat("\xE6\x97\xA5", 20);
    std::string s = path;
    shorten_text(s, 20);
    EXPECT_EQ(s, "C:\\..." + repeat("\xE6\x97\xA5", 7)); // 14 columns of tail
    EXPECT_EQ(text_columns(s), 20);
    std::string m = repeat("\xC3\xA9", 30);
    shorten_text(m, 20);
    EXPECT_EQ(m, repeat("\xC3\xA9", 19) + "\xE2\x96\xBA");
    // In place never grows past the text's bytes.
    char buf[16] = "abcdefghijk";
    shorten_text(buf, 10);
    EXPECT_LE(strlen(buf), 11u);
    EXPECT_LE(text_columns(buf), 10);
}

TEST(Utf8Mode8Bit, BytesStayBytes) {
    // The 8-bit modes: a byte is a column, cut with character 16, no folding beyond ASCII.
    std::string s = "caf\x82.txt";
    EXPECT_EQ(text_columns(s), 8);
    std::vector<Cell> cells;
    field_cells(s.data(), s.size(), 5, 0x07, TEXT_NAME, cells);
    EXPECT_EQ(shown(cells), "caf<82><10>");
    EXPECT_FALSE(wildcard_match("\x90*", "\x82t\x82"));
    EXPECT_TRUE(wildcard_match("CAF?.TXT", s.c_str()));
}

TEST(Utf8Session, ClipboardAndCommandOutputKeepCharacters) {
    // The clipboard carries the session's UTF-8 text unchanged both ways.
    std::string text = "caf\xC3\xA9 \xE6\x97\xA5\tbad\xFF";
    EXPECT_EQ(code_page_to_utf8(text.data(), text.size(), CODEPAGE_UTF8), text);
    EXPECT_EQ(utf8_to_code_page(text.data(), text.size(), CODEPAGE_UTF8), text);
    // What a command writes keeps its characters, wide ones in two cells.
    set_utf8_mode(true);
    ScreenPicture p;
    picture_reset(p, 2, 4, 0x07, CODEPAGE_UTF8);
    std::string out = "\xC3\xA9\xE6\x97\xA5\xE6\x9C\xAC";
    picture_feed(p, out.data(), out.size());
    EXPECT_EQ(cell_value(picture_cell(p, 0, 0)), 0xE9u);
    EXPECT_EQ(cell_value(picture_cell(p, 0, 1)), 0x65E5u);
    EXPECT_TRUE(cell_is_tail(picture_cell(p, 0, 2)));
    EXPECT_EQ(cell_char(picture_cell(p, 0, 3)), ' ') << "本 does not fit: next row";
    EXPECT_EQ(cell_value(picture_cell(p, 1, 0)), 0x672Cu);
    set_utf8_mode(false);
}

TEST_F(Utf8Mode, ViewerSearchFoldsLettersBeyondAscii) {
    // A block boundary falls inside the last ÉTÉ (searched from 4): found across it.
    std::string head(VIEW_SEARCH_BLOCK - 27, 'x'); // from 4, the block ends inside ÉTÉ
    std::string content = "un \xC3\xA9t\xC3\xA9 ici, \xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE, bad\xFF " +
                          head + "\xC3\x89T\xC3\x89";
    ViewTestFile t(content);
    struct Case {
        const char* text;
        int64_t from;
        int64_t found;
    } cases[] = {
        {"\xC3\x89T\xC3\x89", 0, 3},                           // ÉTÉ finds été
        {"\xC3\xA9t\xC3\xA9", 4, int64_t(content.size() - 5)}, // and ÉTÉ after the block
        {"\xD1\x84\xD0\xBE\xD0\xA2\xD0\xBE", 0, 14},           // фоТо finds Фото
        {"\xC3\xA9x", 0, -1},
        {"d\xFF", 0, 26}, // a bad byte is itself
    };
    for (const Case& c : cases)
        EXPECT_EQ(viewer_find(t.file, c.from, c.text, nullptr), c.found) << c.text;
}

TEST_F(Utf8Mode, PaddingToColumnsKeepsWholeCharacters) {
    std::string s = "\xE6\x97\xA5\xE6\x9C\xAC.txt";
    pad_to_columns(s, 10);
    EXPECT_EQ(s, "\xE6\x97\xA5\xE6\x9C\xAC.txt  ");
    pad_to_columns(s, 3);
    EXPECT_EQ(s, "\xE6\x97\xA5 ") << "a wide character that would be cut goes whole";
    std::string codePage = "\xC9\xCD\xBB"; // our own frame bytes: bytes as they are
    pad_to_columns(codePage, 2);
    EXPECT_EQ(codePage, "\xC9\xCD");
}
