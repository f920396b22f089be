// Sort orders and the per-panel filter.
#pragma once
#include "panels/panel.h"
#include <string>

// Name comparison: letters without case, characters as signed bytes.
int compare_names(const char* a, const char* b);
// Comparison of the mode's kind, reversed for the modes 5..9.
int compare_entries(int mode, const FileEntry& a, const FileEntry& b);
// Orders the panel's entries by its sort mode.
void sort_panel(Panel& p);
// Replaces the panel's patterns with those of the text.
void set_filter(Panel& p, const char* text);
// True when the filter accepts the file name.
bool filter_accepts(const Panel& p, const char* name);
// The panel's filter as it was typed ("*" shows every file).
std::string filter_text(const Panel& p);
// Sort mode's ini word.
const char* sort_mode_name(int mode);
