// Directory size sums (Ctrl-Q and the pass before a copy or move).
#pragma once
#include <cstdint>
#include <string>

#include "panels/panel.h"

// Callbacks of a size walk.
struct SizeWalk {
    void* context = nullptr;
    // One step per directory listed (the spinner).
    void (*visited)(void* context) = nullptr;
    // Tested after each directory has been listed; true stops the walk.
    bool (*stop)(void* context) = nullptr;
    // When given, counts the files found.
    uint64_t* files = nullptr;
};

// Sum of the sizes of all files below a directory, links never followed
// (a link counts 0); false when the walk was stopped.
bool directory_size(const std::string& path, uint64_t& total, const SizeWalk& walk);
// Sums the tagged directories of a panel (or its cursor directory when
// nothing is tagged) into their size fields and recomputes taggedBytes;
// false when stopped early. walk.files gets the files of the tagged entries
// (or of the cursor directory).
bool sum_panel_directories(Panel& panel, const SizeWalk& walk);
