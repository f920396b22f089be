// The tree as the panels see it: loading after each directory read, the
// tree style's listing, its cursor and the path shown on its status line.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "panels/draw.h"
#include "terminal/screen.h"
#include "tree/tree.h"

namespace {

bool is_tree_panel(const Panel& p) {
    return p.type == TYPE_FILES && p.style == STYLE_TREE;
}

// The panel holding the tree a tree-style panel shows, when it is one of a pair.
const Panel* holder_of(const Panel& t) {
    return other_panel(t);
}

// The entry of a node in a tree panel's list, refilling the list when it is stale.
int64_t entry_of(Panel* ps, int treeSide, TreeNode* node) {
    Panel& t = ps[treeSide];
    auto valid = [&] {
        return node->index >= 0 && node->index < t.count &&
               strcmp(t.entries[node->index]->name, node->name) == 0;
    };
    if (!valid()) fill_tree_entries(t, ps[1 - treeSide]);
    return valid() ? node->index : -1;
}

void refill(Panel* ps, int treeSide) {
    fill_tree_panel(ps, treeSide);
    draw_panel(ps[treeSide]);
}

} // namespace

void tree_entry_path(Panel& t, int index, char* out, int size) {
    std::string path = tree_path_of(t, holder_of(t), index);
    snprintf(out, size_t(size), "%s", path.c_str());
}

void fill_tree_panel(Panel* ps, int i) {
    Panel& t = ps[i];
    Panel& holder = ps[1 - i];
    if (!holder.tree || t.treeReload) scan_tree(holder);
    t.treeReload = false;
    fill_tree_entries(t, holder);
    // The holder's directory stays marked.
    TreeNode* node = find_tree_node(holder.tree, holder.path);
    if (node && node->index >= 0 && node->index < t.count) t.entries[node->index]->tagged = true;
}

void tree_after_read(Panel* ps, int i) {
    Panel& p = ps[i];
    bool otherTree = is_tree_panel(ps[1 - i]);
    bool sameDrive = p.tree && toupper(uint8_t(p.tree->name[0])) == toupper(uint8_t(p.path[0]));
    if (!p.tree || p.volumeSerial != p.treeSerial || !sameDrive) {
        release_panel_tree(p);
        int64_t count = 0;
        p.tree = load_tree_cache(char(toupper(uint8_t(p.path[0]))), p.volumeSerial, count);
        p.treeCount = count > INT32_MAX ? INT32_MAX : int32_t(count);
        p.treeSerial = p.volumeSerial;
        if (otherTree) refill(ps, 1 - i);
    }
    if (merge_listing(p) && otherTree) refill(ps, 1 - i);
}

void locate_in_tree_panel(Panel* ps, int treeSide, const char* path) {
    TreeNode* node = find_tree_node(ps[1 - treeSide].tree, path);
    if (!node) return;
    int64_t index = entry_of(ps, treeSide, node);
    if (index < 0) return;
    place_tree_cursor(ps[treeSide], index, listRows);
    draw_panel(ps[treeSide]);
}
