// Keeping the panels' loaded directory trees in step with the directories
// the file commands create, remove and move.
#pragma once
#include <string>

#include "panels/panel.h"

// The panel whose tree a command on side keeps: the other one when side shows the tree style.
Panel& tree_holder(Panel* panels, int side);
// A directory that is gone leaves every loaded tree (caches not written).
void forget_directory_in_trees(Panel* panels, const std::string& path);
// A new directory name below base (a full path) joins the holder's tree; the cache is rewritten.
void add_directory_to_tree(Panel& holder, const std::string& base, const std::string& name);
// A directory moved or renamed from one full path to another (cache not written).
void move_directory_in_tree(Panel* panels, int side, const std::string& from,
                            const std::string& to);
