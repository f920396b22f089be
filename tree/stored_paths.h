// The ten stored paths: which panel the keys act on and the choosing window's keys.
#pragma once
#include <string>

#include "config/settings.h"
#include "panels/panel.h"
#include "terminal/input.h"

// The panel the stored-path keys act on: the other one when the active panel shows a tree.
int stored_path_target(const Panel* panels, int active);
// The directory store_path would keep for the active panel ("" when none).
std::string stored_path_source(const Panel* panels, int active);
// One key in the window: moves current; 1 choose current, -1 leave, 0 go on.
int stored_paths_key(const StoredPaths& paths, int& current, KeyCode key);

// Stored paths: go to (d) or store (d).
void go_stored_path(Panel* panels, int active, int d);
void store_path(Panel* panels, int active, int d);
// Alt-F5: stored paths window; true when a path was chosen into the panel.
bool stored_paths_dialog(Panel* panels, int active);
