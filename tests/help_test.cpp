// Help file: record layout, topic lookup, damaged files, the help source,
// and the help window's scrolling, markers and nesting.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

#include "help/help.h"
#include "tests/menu_test_screen.h"

namespace {

// Topics 1 and 3 and the end record, the data most of the file tests use.
std::vector<uint8_t> sample() {
    return encode_help({{1, {"panels", "line two"}}, {3, {"editor"}}, {HELP_END_TOPIC, {"none"}}});
}

// The topic number shown for a request, -1 without help.
int shown(int topic) {
    // A topic default-constructed here is filled by find_help_topic; its topic field is read only
    // when the lookup succeeded.
    HelpTopic t;
    return find_help_topic(topic, t) ? t.topic : -1;
}

std::vector<std::string> lines_of(int topic) {
    HelpTopic t;
    // The return value is ignored; callers only use this where a topic is expected.
    find_help_topic(topic, t);
    return t.lines;
}

// Topic n with count lines "n:1" .. "n:count".
HelpTopic numbered(int n, int count) {
    HelpTopic t;
    t.topic = int16_t(n);
    for (int i = 1; i <= count; i++)
        t.lines.push_back(std::to_string(n) + ":" + std::to_string(i));
    return t;
}

} // namespace

// Each record has a 2-byte little-endian topic, a 2-byte little-endian size that includes those 4
// header bytes, then NUL-ended lines: topic 258 gives bytes 2 and 1, and a header of 4 plus ab,
// NUL, c, NUL gives 9.
TEST(HelpFile, RecordLayoutIsLittleEndianWithNulEndedLines) {
    std::vector<uint8_t> b = encode_help({{258, {"ab", "c"}}, {HELP_END_TOPIC, {}}});
    ASSERT_EQ(b.size(), 4u + 5u + 4u);
    EXPECT_EQ(b[0], 2);
    EXPECT_EQ(b[1], 1);
    EXPECT_EQ(b[2], 9);
    EXPECT_EQ(b[3], 0);
    EXPECT_EQ(std::string(b.begin() + 4, b.begin() + 9), std::string("ab\0c\0", 5));
    EXPECT_EQ(b[9], 0x30);
    EXPECT_EQ(b[10], 0x75);
    // The end record holds no lines, so its size is just the header.
    EXPECT_EQ(b[11], 4);
}

TEST(HelpFile, FindsTopicsAndFallsBackToTheEndRecord) {
    load_help_bytes(sample());
    EXPECT_EQ(shown(1), 1);
    EXPECT_EQ(lines_of(1), (std::vector<std::string>{"panels", "line two"}));
    EXPECT_EQ(shown(3), 3);
    // A topic that is not in the file falls back to the end record.
    EXPECT_EQ(shown(77), HELP_END_TOPIC);
    EXPECT_EQ(lines_of(77), (std::vector<std::string>{"none"}));
}

// Only the last extension is replaced by .hlp, as dk.v2.bin shows, and a name without one gets
// .hlp added.
TEST(HelpFile, FileNameFollowsTheProgramsName) {
    struct Row {
        const char* program;
        const char* help;
    } rows[] = {
        {"/usr/bin/dk", "/usr/bin/dk.hlp"},
        {"/opt/dk/dk.exe", "/opt/dk/dk.hlp"},
        {"/home/ann/.local/bin/dk", "/home/ann/.local/bin/dk.hlp"},
        {"/x/dk.v2.bin", "/x/dk.v2.hlp"},
        {"dk", "dk.hlp"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(help_file_name(r.program), r.help) << r.program;
}

TEST(HelpFile, LoadsAFileWholeAndNothingFromAMissingOne) {
    char dir[] = "/tmp/dkhelpXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/dk.hlp";
    std::vector<uint8_t> bytes = sample();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_TRUE(load_help_file(path));
    EXPECT_EQ(lines_of(3), (std::vector<std::string>{"editor"}));
    // A missing file loads nothing and returns false.
    EXPECT_FALSE(load_help_file(std::string(dir) + "/missing.hlp"));
    unlink(path.c_str());
    rmdir(dir);
}

// The sample is 40 bytes: 20 for topic 1 (header, panels, line two), 11 for topic 3 and 9 for the
// end record.
TEST(HelpFile, DamagedFilesNeverCrash) {
    std::vector<uint8_t> good = sample(); // records of 20, 11 and 9 bytes
    std::vector<uint8_t> cutInFirst(good.begin(), good.begin() + 10);
    std::vector<uint8_t> firstWhole(good.begin(), good.begin() + 20);
    std::vector<uint8_t> cutInSecond(good.begin(), good.begin() + 28);
    std::vector<uint8_t> sizeZero = good;
    // A first size of zero loads nothing, so no topic at all is found.
    sizeZero[2] = sizeZero[3] = 0;
    std::vector<uint8_t> secondSizeTwo = good;
    // A second size of 2, below the 4-byte header, stops loading after topic 1, so topic 3 falls
    // back to it.
    secondSizeTwo[22] = 2;
    secondSizeTwo[23] = 0;
    std::vector<uint8_t> negative = good;
    // The high bit makes the 16-bit size negative, which loads nothing.
    negative[3] = 0x80;
    std::vector<uint8_t> huge = good;
    // A size far past the end makes the first record take all 40 bytes, so the later records'
    // header and text bytes become lines of topic 1.
    huge[2] = 0xFF;
    huge[3] = 0x7F;
    std::vector<uint8_t> noNul = encode_help({{1, {"x"}}});
    noNul.pop_back();
    // Without its final NUL the last line still loads, with the record size fixed to the shorter
    // length.
    noNul[2] = uint8_t(noNul.size());
    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
        int forOne, forThree; // topic shown for 1 and 3; -1 "Help not loaded"
        std::vector<std::string> linesOfThree;
    } table[] = {
        {"empty file", {}, -1, -1, {}},
        {"three bytes", {1, 0, 9}, -1, -1, {}},
        {"cut inside the first record", cutInFirst, 1, 1, {"panels"}},
        {"first record whole, then nothing", firstWhole, 1, 1, {"panels", "line two"}},
        {"cut inside the second record", cutInSecond, 1, 3, {"edit"}},
        {"first size zero", sizeZero, -1, -1, {}},
        {"second size below the header", secondSizeTwo, 1, 1, {"panels", "line two"}},
        {"negative size", negative, -1, -1, {}},
        {"size beyond the end",
         huge,
         1,
         1,
         {"panels", "line two", "\x03", "\x0B", "editor", "0u\t", "none"}},
        {"last line without NUL", noNul, 1, 1, {"x"}},
        {"garbage with a negative size", std::vector<uint8_t>(1000, 0xAB), -1, -1, {}},
        {"garbage with a large size",
         std::vector<uint8_t>(1000, 0x11),
         0x1111,
         0x1111,
         {std::string(996, '\x11')}},
    };
    // Each damaged input replaces the previous one; lines of topic 3 are compared only when some
    // topic was shown for it.
    for (const Row& r : table) {
        load_help_bytes(r.bytes);
        EXPECT_EQ(shown(1), r.forOne) << r.what;
        EXPECT_EQ(shown(3), r.forThree) << r.what;
        if (r.forThree != -1) {
            EXPECT_EQ(lines_of(3), r.linesOfThree) << r.what;
        }
    }
}

// A fixed seed keeps the 300 rounds of 0 to 63 random bytes the same from run to run.
TEST(HelpFile, RandomBytesStayWithinTheFile) {
    std::mt19937 rng(7);
    for (int round = 0; round < 300; round++) {
        std::vector<uint8_t> bytes(size_t(rng() % 64));
        for (uint8_t& b : bytes)
            b = uint8_t(rng());
        load_help_bytes(bytes);
        for (int topic : {0, 1, 100, HELP_END_TOPIC}) {
            HelpTopic t;
            if (!find_help_topic(topic, t)) continue;
            size_t total = 0;
            for (const std::string& l : t.lines)
                total += l.size() + 1;
            // Each line plus its NUL must fit in the bytes loaded; the extra 1 allows a last line
            // without NUL.
            EXPECT_LE(total, bytes.size() + 1) << "round " << round;
        }
    }
}

TEST(HelpFile, TopicLinesAreCappedAt200) {
    HelpTopic big{5, std::vector<std::string>(250, "x")};
    load_help_bytes(encode_help({big, {HELP_END_TOPIC, {}}}));
    // A topic of 250 lines is cut to 200 when loaded.
    EXPECT_EQ(lines_of(5).size(), 200u);
}

TEST(HelpSource, ParsesTopicsAndRejectsBadInput) {
    std::string err;
    // Lines starting with # are comments and the blank lines around topics are not kept, so topic
    // 1 holds only hello.
    auto topics = parse_help_source("# comment\n@topic 1\nhello\n\n@topic 30000\nend\n\n", err);
    EXPECT_TRUE(err.empty());
    ASSERT_EQ(topics.size(), 2u);
    EXPECT_EQ(topics[0].lines, (std::vector<std::string>{"hello"}));
    parse_help_source("@topic x\n", err);
    EXPECT_FALSE(err.empty());
    err.clear();
    // A 73-character line is rejected with an error.
    parse_help_source("@topic 1\n" + std::string(73, 'a') + "\n", err);
    EXPECT_FALSE(err.empty());
}

// Found by fuzzing: a NUL in a source line split it in two in the compiled
// file, so the topic showed other lines than written.
TEST(HelpSource, NulCharactersAreRejected) {
    const std::string sources[] = {
        std::string("@topic 1\nab\0cd\n@topic 30000\nend\n", 32),
        "@topic 1\nab\xC0\x80"
        "cd\n@topic 30000\nend\n", // NUL written in two bytes
    };
    for (const std::string& source : sources) {
        std::string text, err;
        // Both forms of NUL are refused, and the error names the line where it stands.
        EXPECT_FALSE(help_source_to_codepage(source, text, err)) << source;
        EXPECT_EQ(err, "line 2: NUL character");
    }
    std::string text, err;
    // The same source without the NUL converts, showing the refusals come from the NUL alone.
    ASSERT_TRUE(help_source_to_codepage("@topic 1\nabcd\n@topic 30000\nend\n", text, err)) << err;
}

TEST(HelpSource, TheShippedHelpHasEveryTopicTheProgramAsksFor) {
    // DK_SOURCE_DIR is given by the build, so the shipped help text is read from the source tree.
    std::ifstream f(std::string(DK_SOURCE_DIR) + "/data/dk.help.txt");
    ASSERT_TRUE(f);
    std::stringstream s;
    s << f.rdbuf();
    std::string err, text;
    ASSERT_TRUE(help_source_to_codepage(s.str(), text, err)) << err;
    auto topics = parse_help_source(text, err);
    ASSERT_TRUE(err.empty()) << err;
    load_help_bytes(encode_help(topics));
    // Every topic the program shows must exist under its own number, not by falling back, and have
    // more than three lines.
    for (int topic : {0, 1, 2, 3, 4, 5, 6, 100, 101, 102, 103}) {
        HelpTopic t;
        ASSERT_TRUE(find_help_topic(topic, t));
        EXPECT_EQ(t.topic, topic);
        EXPECT_GT(t.lines.size(), 3u) << topic;
    }
    EXPECT_EQ(topics.back().topic, HELP_END_TOPIC);
    // The stand-in keys of this system are explained where the user looks for them.
    std::string panels;
    for (const std::string& l : lines_of(1))
        panels += l + "\n";
    // The panels topic must explain these keys.
    EXPECT_NE(panels.find("Ctrl+Shift+3 stores path 3"), std::string::npos);
    EXPECT_NE(panels.find("Ctrl-Enter (Ctrl-J)"), std::string::npos);
}

// ---- The help window.

namespace {

using namespace uitest;

// On 25 rows the window covers rows 2..21 (0-based), columns 3..76; the
// text area is rows 3..20 from column 4; the markers stand in column 76.
constexpr int TEXT_TOP = 3, TEXT_BOTTOM = 20, TEXT_LEFT = 4, MARK_COL = 76;

// Trailing spaces are trimmed; an all-space row makes find_last_not_of return npos, which plus 1
// wraps to 0 and gives an empty string.
std::string text_row(int r) {
    std::string s = text_at(r, TEXT_LEFT, 72);
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

uint8_t up_mark() {
    return cell_char(cell(TEXT_TOP, MARK_COL));
}
uint8_t down_mark() {
    return cell_char(cell(TEXT_BOTTOM, MARK_COL));
}

} // namespace

// 30 lines in 18 text rows: the markers show whether lines are hidden above or below.
TEST(HelpWindow, LongTopicScrollsWithMarkers) {
    Screen screen;
    load_help_bytes(encode_help({numbered(0, 3), numbered(1, 30), {HELP_END_TOPIC, {"none"}}}));
    std::vector<Cell> before = snapshot();
    // Each step checks the screen as it stands, then gives the next key.
    script({
        [] {
            EXPECT_EQ(text_at(2, 3 + 4, 6), " Help ");
            EXPECT_EQ(text_at(2, 3 + 59, 13), " Esc to Exit ");
            EXPECT_EQ(text_row(TEXT_TOP), "1:1");
            EXPECT_EQ(text_row(TEXT_BOTTOM), "1:18");
            EXPECT_EQ(up_mark(), 0xBA);
            EXPECT_EQ(down_mark(), 0x1F);
            ext(KEY_DOWN);
        },
        [] {
            EXPECT_EQ(text_row(TEXT_TOP), "1:2");
            EXPECT_EQ(text_row(TEXT_BOTTOM), "1:19");
            EXPECT_EQ(up_mark(), 0x1E);
            EXPECT_EQ(down_mark(), 0x1F);
            ext(KEY_PGDN);
        },
        [] {
            EXPECT_EQ(text_row(TEXT_TOP), "1:20");
            EXPECT_EQ(text_row(TEXT_TOP + 10), "1:30");
            EXPECT_EQ(text_row(TEXT_TOP + 11), "");
            EXPECT_EQ(down_mark(), 0xBA);
            ext(KEY_DOWN); // nothing below the window: stays
        },
        [] {
            EXPECT_EQ(text_row(TEXT_TOP), "1:20");
            ext(KEY_END);
        },
        [] {
            EXPECT_EQ(text_row(TEXT_TOP), "1:13");
            EXPECT_EQ(text_row(TEXT_BOTTOM), "1:30");
            EXPECT_EQ(up_mark(), 0x1E);
            EXPECT_EQ(down_mark(), 0xBA);
            ext(KEY_UP);
        },
        [] {
            EXPECT_EQ(text_row(TEXT_TOP), "1:12");
            EXPECT_EQ(text_row(TEXT_BOTTOM), "1:29");
            EXPECT_EQ(down_mark(), 0x1F);
            ext(KEY_PGUP);
        },
        [] {
            EXPECT_EQ(text_row(TEXT_TOP), "1:1");
            EXPECT_EQ(up_mark(), 0xBA);
            ext(KEY_PGDN);
        },
        [] { ext(KEY_HOME); },
        [] {
            EXPECT_EQ(text_row(TEXT_TOP), "1:1");
            key(27);
        },
    });
    show_help(1);
    EXPECT_TRUE(script_done());
    // Closing the window restores every cell it covered.
    EXPECT_EQ(snapshot(), before);
}

// Five lines fit in the window, so no key moves the text and both markers stay as they are.
TEST(HelpWindow, ShortTopicStaysInPlace) {
    Screen screen;
    load_help_bytes(encode_help({numbered(2, 5), {HELP_END_TOPIC, {"none"}}}));
    auto unchanged = [] {
        EXPECT_EQ(text_row(TEXT_TOP), "2:1");
        EXPECT_EQ(text_row(TEXT_TOP + 4), "2:5");
        EXPECT_EQ(text_row(TEXT_TOP + 5), "");
        EXPECT_EQ(up_mark(), 0xBA);
        EXPECT_EQ(down_mark(), 0xBA);
    };
    script({
        [&] {
            unchanged();
            ext(KEY_PGDN);
        },
        [&] {
            unchanged();
            ext(KEY_DOWN);
        },
        [&] {
            unchanged();
            ext(KEY_END);
        },
        [&] {
            unchanged();
            key(27);
        },
    });
    show_help(2);
    EXPECT_TRUE(script_done());
}

// F1 inside help opens topic 0 in a second window, a further F1 opens nothing, and Escape brings
// back the screen of topic 3 exactly.
TEST(HelpWindow, F1NestsHelpOnHelpOneLevel) {
    Screen screen;
    load_help_bytes(encode_help({numbered(0, 4), numbered(3, 6), {HELP_END_TOPIC, {"none"}}}));
    std::vector<Cell> before = snapshot();
    std::vector<Cell> topicThree;
    script({
        [&] {
            EXPECT_EQ(text_row(TEXT_TOP), "3:1");
            topicThree = snapshot();
            ext(KEY_F1);
        },
        [] {
            EXPECT_EQ(text_row(TEXT_TOP), "0:1");
            ext(KEY_F1); // already help on help: no third window
        },
        [] {
            EXPECT_EQ(text_row(TEXT_TOP), "0:1");
            key(27);
        },
        [&] {
            EXPECT_EQ(snapshot(), topicThree);
            key(27);
        },
    });
    show_help(3);
    EXPECT_TRUE(script_done());
    EXPECT_EQ(snapshot(), before);
}

TEST(HelpWindow, UnknownTopicShowsTheEndRecordAndAClickOutsideCloses) {
    Screen screen;
    load_help_bytes(encode_help({numbered(1, 2), {HELP_END_TOPIC, {"no help here"}}}));
    std::vector<Cell> before = snapshot();
    script({
        [] {
            EXPECT_EQ(text_row(TEXT_TOP), "no help here");
            // A click inside the window is ignored.
            left_click(TEXT_TOP, 10); // inside: nothing
        },
        [] {},
        [] {
            EXPECT_EQ(text_row(TEXT_TOP), "no help here");
            left_click(23, 40); // outside: closes on the release
        },
    });
    // Topic 42 is not in the file, so the end record's text is shown.
    show_help(42);
    EXPECT_EQ(snapshot(), before);
}

// Without help loaded, a message box says so; the hook records its first line and returns 'y'.
TEST(HelpWindow, WithoutHelpSaysSo) {
    Screen screen;
    load_help_bytes({});
    // Static so the captureless hook can reach it; cleared in case an earlier run set it.
    static std::string said;
    said.clear();
    message_box_hook = [](const char* l1, const char*, int) {
        said = l1;
        return int('y');
    };
    show_help(1);
    EXPECT_EQ(said, "Help not loaded");
}
