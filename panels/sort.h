// Sort orders and the per-panel filter.
#pragma once
#include <string>
#include "panels/panel.h"

// Sort direction shared by the comparisons: +1 for modes 0..4, -1 for 5..9.
extern int sortDirection;

// Name comparison: letters without case, characters as signed bytes.
int compare_names(const char* a, const char* b);
// Comparison of the mode's kind, under the current direction.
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
