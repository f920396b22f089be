// The items a file command acts on, as program paths.
#pragma once
#include <string>

#include "panels/panel.h"

// Full program path of entry index of panel side (the tree path in the tree style).
std::string item_path(Panel* panels, int side, int index);
// The full form of a typed path: relative texts are taken in the panel's directory.
std::string absolute_in(const Panel& p, const std::string& text);
