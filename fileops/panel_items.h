// The items a file command acts on, as program paths.
#pragma once
#include <string>

#include "panels/panel.h"

// Full path of entry index of a tree-style panel (names of its ancestors joined).
std::string tree_entry_path(const Panel& p, int index);
// Full program path of entry index (the tree path in the tree style).
std::string item_path(const Panel& p, int index);
// The full form of a typed path: relative texts are taken in the panel's directory.
std::string absolute_in(const Panel& p, const std::string& text);
