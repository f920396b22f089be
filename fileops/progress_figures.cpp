// Throughput, time left and the figures line of a copy.
#include "fileops/progress_figures.h"

#include <cstdio>

void rate_start(RateMeter& meter, uint64_t nowMs, uint64_t done) {
    // Any earlier samples are dropped, and the start is the only sample held.
    meter = RateMeter{};
    meter.timeMs[0] = nowMs;
    meter.done[0] = done;
    meter.count = 1;
}

bool rate_sample(RateMeter& meter, uint64_t nowMs, uint64_t done) {
    // On an unstarted meter, the first sample starts it.
    if (meter.count == 0) {
        rate_start(meter, nowMs, done);
        return true;
    }
    // Samples that come too soon are ignored: with the newest at 5000 ms, a call at 5600 takes
    // nothing and one at 6000 is taken.
    if (nowMs < meter.timeMs[meter.count - 1] + RATE_SAMPLE_MS) return false;
    // When the meter is full, the oldest sample is shifted out, so the window spans at most five
    // one-second intervals.
    if (meter.count == RATE_SAMPLES) {
        for (int i = 1; i < RATE_SAMPLES; i++) {
            meter.timeMs[i - 1] = meter.timeMs[i];
            meter.done[i - 1] = meter.done[i];
        }
        meter.count--;
    }
    meter.timeMs[meter.count] = nowMs;
    meter.done[meter.count] = done;
    meter.count++;
    return true;
}

double rate_per_second(const RateMeter& meter) {
    if (meter.count < 2) return 0;
    int last = meter.count - 1;
    uint64_t ms = meter.timeMs[last] - meter.timeMs[0];
    // With no time passed, or done lower than at the oldest sample, the rate is 0 rather than a
    // division by zero or a negative rate.
    if (ms == 0 || meter.done[last] < meter.done[0]) return 0;
    // 0 bytes at 1000 ms and 5,000,000 at 6000 ms give 1,000,000 bytes a second.
    return double(meter.done[last] - meter.done[0]) * 1000.0 / double(ms);
}

int64_t rate_seconds_left(const RateMeter& meter, uint64_t done, uint64_t total) {
    double rate = rate_per_second(meter);
    if (rate <= 0 || total < done) return -1;
    // Rounded to the nearest second: 10.4 gives 10 and 10.5 gives 11.
    return int64_t(double(total - done) / rate + 0.5);
}

std::string short_size(uint64_t bytes) {
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB", "PB"};
    double v = double(bytes);
    int u = 0;
    // Divides by 1024 once the value reaches 1000, so 1000 bytes shows as "1.0 KB", not "1000 B";
    // PB is the largest unit.
    while (v >= 1000 && u < 5) {
        v /= 1024;
        u++;
    }
    char text[32];
    // Below 1000 bytes the count fits an unsigned and is shown without decimals.
    if (u == 0)
        snprintf(text, sizeof text, "%u B", unsigned(bytes));
    else
        snprintf(text, sizeof text, v < 10 ? "%.1f %s" : "%.0f %s", v, units[u]);
    return text;
}

std::string time_left_text(int64_t seconds) {
    if (seconds < 0) return "-:--";
    char text[32];
    // 3723 seconds give h 1, m 2, s 3, shown as "1:02:03".
    int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    if (h > 0)
        snprintf(text, sizeof text, "%lld:%02lld:%02lld", (long long)h, (long long)m, (long long)s);
    else
        snprintf(text, sizeof text, "%lld:%02lld", (long long)m, (long long)s);
    return text;
}

std::string progress_figures(const CopyProgress& progress, const RateMeter& meter) {
    std::string files = std::to_string(progress.filesDone);
    if (progress.filesTotal > 0) files += "/" + std::to_string(progress.filesTotal);
    // "file" is used only for a total of exactly 1; a total of 0 leaves out the "/total" part.
    files += progress.filesTotal == 1 ? " file" : " files";
    double rate = rate_per_second(meter);
    // The speed shows "-" until two samples are held.
    std::string speed = meter.count < 2 ? "-" : short_size(uint64_t(rate + 0.5));
    return short_size(progress.done) + "/" + short_size(progress.total) + "  " + files + "  " +
           speed + "/s  " +
           time_left_text(rate_seconds_left(meter, progress.done, progress.total)) + " left";
}
