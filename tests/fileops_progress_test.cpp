// The figures under a copy's bar: the moving average of the throughput, the
// time left, the sizes as shown, and the file counts of a real copy whose
// clock is driven by the bytes copied (a copy throttled to a known rate).
#include <gtest/gtest.h>

#include "fileops/dialog_ui.h"
#include "fileops/engine.h"
#include "fileops/progress_figures.h"
#include "fileops_fixture.h"

using namespace fixture;

namespace {

struct ProgressTest : TempDirTest {
    ScriptedUi script;
};

} // namespace

TEST(ProgressFigures, RateIsAMovingAverageSampledOnceASecond) {
    RateMeter m;
    rate_start(m, 10000, 0);
    EXPECT_EQ(rate_per_second(m), 0);
    EXPECT_EQ(rate_seconds_left(m, 0, 100), -1);
    EXPECT_FALSE(rate_sample(m, 10999, 999)) << "less than a second";
    // 1 MB a second for five seconds.
    for (int s = 1; s <= 5; s++)
        EXPECT_TRUE(rate_sample(m, 10000 + uint64_t(s) * 1000, uint64_t(s) << 20));
    EXPECT_DOUBLE_EQ(rate_per_second(m), double(1 << 20));
    EXPECT_EQ(rate_seconds_left(m, 5 << 20, 15 << 20), 10);
    // Then 3 MB a second: the oldest samples drop out of the average.
    uint64_t done = 5 << 20;
    for (int s = 6; s <= 10; s++) {
        done += 3 << 20;
        rate_sample(m, 10000 + uint64_t(s) * 1000, done);
    }
    EXPECT_DOUBLE_EQ(rate_per_second(m), double(3 << 20));
    EXPECT_EQ(rate_seconds_left(m, done, done), 0);
}

TEST(ProgressFigures, SizesAndTimesAsShown) {
    struct SizeCase {
        uint64_t bytes;
        const char* shown;
    } sizes[] = {{0, "0 B"},
                 {999, "999 B"},
                 {1000, "1.0 KB"},
                 {1536, "1.5 KB"},
                 {200 << 10, "200 KB"},
                 {uint64_t(5) << 30, "5.0 GB"},
                 {uint64_t(700) << 20, "700 MB"}};
    for (const SizeCase& c : sizes)
        EXPECT_EQ(short_size(c.bytes), c.shown) << c.bytes;
    struct TimeCase {
        int64_t seconds;
        const char* shown;
    } times[] = {{-1, "-:--"}, {0, "0:00"}, {7, "0:07"}, {750, "12:30"}, {3723, "1:02:03"}};
    for (const TimeCase& c : times)
        EXPECT_EQ(time_left_text(c.seconds), c.shown) << c.seconds;
}

TEST_F(ProgressTest, AThrottledCopyShowsItsRateTimeLeftAndFiles) {
    // 12 files of 1 MB in two directories.
    for (const char* dir : {"src", "src/a", "src/b"})
        ASSERT_EQ(mkdir((tmp / dir).c_str(), 0755), 0);
    for (int i = 0; i < 12; i++)
        write_file(tmp / (i < 6 ? "src/a/f" : "src/b/f") + std::to_string(i),
                   std::string(1 << 20, 'x'));
    CopyProgress progress;
    progress.total = 12 << 20;
    progress.filesTotal = 12;
    // The clock runs at 4 MB a second of copied data.
    constexpr double RATE = 4 << 20;
    RateMeter meter;
    std::vector<std::string> figures;
    script.onProgress = [&](const CopyProgress& p) {
        uint64_t now = uint64_t(double(p.done) * 1000.0 / RATE);
        if (rate_sample(meter, now, p.done)) figures.push_back(progress_figures(p, meter));
    };
    ASSERT_EQ(copy_one(P("src"), P("dst"), 1, 1, &progress, nullptr, script.ui), 0);
    EXPECT_EQ(progress.done, uint64_t(12) << 20);
    EXPECT_EQ(progress.filesDone, 12u);
    ASSERT_GE(figures.size(), 3u);
    EXPECT_EQ(figures.front(), "0 B/12 MB  0/12 files  -/s  -:-- left");
    // A sample at second 2: 8 MB done (the files of the first directory and two more).
    bool sawMiddle = false;
    for (const std::string& f : figures)
        if (f.rfind("8.0 MB/12 MB  ", 0) == 0) {
            sawMiddle = true;
            EXPECT_NE(f.find("4.0 MB/s  0:01 left"), std::string::npos) << f;
        }
    EXPECT_TRUE(sawMiddle);
    EXPECT_NE(figures.back().find("4.0 MB/s"), std::string::npos) << figures.back();
}

namespace {

std::vector<std::string> overwriteAsked; // "source|target" of each overwrite question

int record_overwrite(void*, const std::string& source, const std::string& target) {
    overwriteAsked.push_back(source + "|" + target);
    return 's';
}

} // namespace

TEST_F(ProgressTest, TheOverwriteQuestionIsGivenBothFiles) {
    write_file(tmp / "new.txt", std::string(1234567, 'n'));
    write_file(tmp / "old.txt", "old");
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (tmp / "old.txt").c_str(), old, 0), 0);
    overwriteAsked.clear();
    script.ui.ask_overwrite = record_overwrite;
    CopyProgress progress;
    progress.total = 1234567;
    EXPECT_EQ(copy_one(P("new.txt"), P("old.txt"), 1, 1, &progress, nullptr, script.ui),
              ERR_ACCESS_DENIED)
        << "skipped";
    EXPECT_EQ(overwriteAsked, std::vector<std::string>{P("new.txt") + "|" + P("old.txt")});
    EXPECT_EQ(read_file(tmp / "old.txt"), "old");
    // The lines of the question: sizes, and times that tell the two apart.
    std::string newLine = overwrite_file_line("New:", P("new.txt"));
    std::string oldLine = overwrite_file_line("Existing:", P("old.txt"));
    EXPECT_EQ(newLine.rfind("New:      ", 0), 0u) << newLine;
    EXPECT_NE(newLine.find(" 1,234,567 bytes  "), std::string::npos) << newLine;
    EXPECT_NE(oldLine.find(" 3 bytes  "), std::string::npos) << oldLine;
    EXPECT_NE(newLine.substr(newLine.find("bytes")), oldLine.substr(oldLine.find("bytes")));
    EXPECT_NE(overwrite_file_line("New:", P("missing")).find("(cannot be read)"),
              std::string::npos);
}
