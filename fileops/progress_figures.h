// The figures under a copy's progress bar: bytes done of the total, files
// done of the total, the throughput and the time left. The throughput is a
// moving average over the last few seconds, sampled once a second; the
// clock is passed in, so the figures can be checked without waiting.
#pragma once
#include <cstdint>
#include <string>

#include "fileops/engine.h"

constexpr int RATE_SAMPLES = 6;           // samples kept: five seconds of average
constexpr uint64_t RATE_SAMPLE_MS = 1000; // one sample a second

struct RateMeter {
    uint64_t timeMs[RATE_SAMPLES] = {};
    uint64_t done[RATE_SAMPLES] = {};
    int count = 0; // samples held, the newest last
};

// Starts over at nowMs with done bytes.
void rate_start(RateMeter& meter, uint64_t nowMs, uint64_t done);
// Takes a sample when a second has passed since the last one; true when it did.
bool rate_sample(RateMeter& meter, uint64_t nowMs, uint64_t done);
// Bytes a second over the samples held; 0 while fewer than two are.
double rate_per_second(const RateMeter& meter);
// Seconds left at the current rate; -1 when not known.
int64_t rate_seconds_left(const RateMeter& meter, uint64_t done, uint64_t total);

// "1.5 MB", "700 KB", "12 B": a size in a few characters.
std::string short_size(uint64_t bytes);
// "0:07", "12:30", "1:02:03"; "-:--" when not known.
std::string time_left_text(int64_t seconds);
// The figures line, e.g. "1.2 GB/2.0 GB  3/240 files  45 MB/s  0:14 left".
std::string progress_figures(const CopyProgress& progress, const RateMeter& meter);
