// Keeping the panels' loaded directory trees in step.
#include "fileops/tree_upkeep.h"

#include "fileops/paths.h"
#include "platform/files.h"
#include "tree/tree.h"

Panel& tree_holder(Panel* ps, int side) {
    Panel& p = ps[side];
    // Only a files panel in the tree style hands over: side 0 in that style gives ps[1], and any
    // other panel gives itself.
    return p.type == TYPE_FILES && p.style == STYLE_TREE ? ps[1 - side] : p;
}

void forget_directory_in_trees(Panel* ps, const std::string& path) {
    FileInfo info;
    // A path that still answers the query stays in the trees, so a removal that failed leaves them
    // unchanged.
    if (query_path_info(path, info) == 0) return; // still there
    std::string parent = parent_path(path), name = last_component(path);
    // Both panels are updated, each only when it has a tree loaded.
    for (int i = 0; i < 2; i++)
        if (ps[i].tree) remove_tree_child(ps[i], parent.c_str(), name.c_str());
}

void add_directory_to_tree(Panel& holder, const std::string& base, const std::string& name) {
    // The cache is rewritten only when add_tree_child reports that it added the name.
    if (holder.tree && add_tree_child(holder, base.c_str(), name.c_str())) write_tree_cache(holder);
}

void move_directory_in_tree(Panel* ps, int side, const std::string& from, const std::string& to) {
    move_tree_node(ps, from.c_str(), to.c_str(), side);
}
