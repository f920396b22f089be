// Help file: round trip, topic lookup, damaged files, the help source.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "help/help.h"

namespace {

std::vector<uint8_t> sample() {
    return encode_help({{1, {"panels", "line two"}}, {3, {"editor"}}, {HELP_END_TOPIC, {"none"}}});
}

} // namespace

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
    EXPECT_EQ(b[11], 4);
}

TEST(HelpFile, FindsTopicsAndFallsBackToTheEndRecord) {
    ASSERT_TRUE(load_help_bytes(sample()));
    const HelpTopic* t = find_help_topic(1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->lines, (std::vector<std::string>{"panels", "line two"}));
    t = find_help_topic(77);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->topic, HELP_END_TOPIC);
    EXPECT_EQ(t->lines, (std::vector<std::string>{"none"}));
}

TEST(HelpFile, DamagedFilesNeverCrash) {
    std::vector<uint8_t> good = sample();
    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
        bool loaded;
        int topicOneFound; // 1 found, 0 end record, -1 no help
    };
    std::vector<uint8_t> truncatedMid(good.begin(), good.begin() + 10);
    std::vector<uint8_t> afterFirst(good.begin(), good.begin() + 4 + 16);
    std::vector<uint8_t> sizeZero = good;
    sizeZero[2] = 0;
    sizeZero[3] = 0;
    std::vector<uint8_t> negative = good;
    negative[3] = 0x80;
    std::vector<uint8_t> huge = good;
    huge[2] = 0xFF;
    huge[3] = 0x7F;
    std::vector<uint8_t> noNul = encode_help({{1, {"x"}}});
    noNul.pop_back();
    noNul[2] = uint8_t(noNul.size());
    Row rows[] = {
        {"empty", {}, false, -1},
        {"three bytes", {1, 0, 9}, false, -1},
        {"truncated in the first record", truncatedMid, false, -1},
        {"first record whole, then cut", afterFirst, true, 1},
        {"size zero", sizeZero, false, -1},
        {"negative size", negative, false, -1},
        {"size beyond the end", huge, false, -1},
        {"last line without NUL", noNul, true, 1},
        {"garbage", std::vector<uint8_t>(1000, 0xAB), false, -1},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(load_help_bytes(r.bytes), r.loaded) << r.what;
        const HelpTopic* t = find_help_topic(1);
        if (r.topicOneFound == -1) {
            EXPECT_EQ(t, nullptr) << r.what;
        } else {
            ASSERT_NE(t, nullptr) << r.what;
            EXPECT_EQ(t->topic, r.topicOneFound ? 1 : HELP_END_TOPIC) << r.what;
        }
    }
}

TEST(HelpFile, TopicLinesAreCappedAt200) {
    HelpTopic big{5, std::vector<std::string>(250, "x")};
    ASSERT_TRUE(load_help_bytes(encode_help({big, {HELP_END_TOPIC, {}}})));
    EXPECT_EQ(find_help_topic(5)->lines.size(), 200u);
}

TEST(HelpSource, ParsesTopicsAndRejectsBadInput) {
    std::string err;
    auto topics = parse_help_source("# comment\n@topic 1\nhello\n\n@topic 30000\nend\n\n", err);
    EXPECT_TRUE(err.empty());
    ASSERT_EQ(topics.size(), 2u);
    EXPECT_EQ(topics[0].lines, (std::vector<std::string>{"hello"}));
    parse_help_source("@topic x\n", err);
    EXPECT_FALSE(err.empty());
    err.clear();
    parse_help_source("@topic 1\n" + std::string(73, 'a') + "\n", err);
    EXPECT_FALSE(err.empty());
}

TEST(HelpSource, TheShippedHelpHasEveryTopicTheProgramAsksFor) {
    std::ifstream f(std::string(DK_SOURCE_DIR) + "/data/dk.help.txt");
    ASSERT_TRUE(f);
    std::stringstream s;
    s << f.rdbuf();
    std::string err, text;
    ASSERT_TRUE(help_source_to_codepage(s.str(), text, err)) << err;
    auto topics = parse_help_source(text, err);
    ASSERT_TRUE(err.empty()) << err;
    ASSERT_TRUE(load_help_bytes(encode_help(topics)));
    for (int topic : {0, 1, 2, 3, 4, 5, 6, 100, 101, 102, 103}) {
        const HelpTopic* t = find_help_topic(topic);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->topic, topic);
        EXPECT_GT(t->lines.size(), 3u) << topic;
    }
    EXPECT_EQ(topics.back().topic, HELP_END_TOPIC);
}
