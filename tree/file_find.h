// Finding files by a wildcard pattern over a whole drive.
#pragma once
#include <string>
#include <vector>

constexpr int FIND_RESULTS_MAX = 200; // matches kept; the search stops at the last
constexpr int FIND_PATTERN_MAX = 72;

// What a search asks and tells while it runs (any member may be null).
struct FindHooks {
    bool (*cancelled)(void* context) = nullptr;                         // polled often
    void (*directory)(void* context, const std::string& dir) = nullptr; // a directory being listed
    void (*found)(void* context, const std::string& path) = nullptr;    // a match, in order
    void* context = nullptr;
};

// Searches every directory of drive ("C:") for files whose names match the
// pattern (wildcard_match), the most recently found directory first; links to
// directories and virtual file systems are not entered. 0 when it ran to its
// end (or to maxResults), 1 when stopped; results hold "C:\dir\name" paths.
int find_files(const char* drive, const char* pattern, bool hidden, const FindHooks& hooks,
               std::vector<std::string>& results, int maxResults = FIND_RESULTS_MAX);
