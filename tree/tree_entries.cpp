// The flat list of a tree: one FileEntry per node in pre-order, with the
// branch-line bits the tree form of the entry drawing uses.
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "tree/list_view.h"
#include "tree/tree.h"

namespace {

// The bit of a level in FileEntry::size; levels beyond the last bit share bit 0.
uint64_t level_bit(int depth) {
    // Depth 0 maps to bit 31 and depth 3 to bit 28. Depths from TREE_ENTRY_DEPTH_MAX on all map to
    // bit 0.
    return depth <= TREE_ENTRY_DEPTH_MAX - 1 ? uint64_t(1) << (31 - depth) : 1;
}

} // namespace

// A level's bit is set when the node, or its ancestor at that level, has a later sibling, which
// means a branch line continues down at that level. The root adds nothing. Past the depth limit
// only the node's own bit counts. Example: a node at depth 2 with a next sibling, whose parent has
// none, gives bit 29 only.
uint64_t tree_branch_bits(const TreeNode* node) {
    uint64_t bits = 0;
    for (const TreeNode* a = node; a && a->parent; a = a->parent)
        if (a->next && (a == node || a->depth < TREE_ENTRY_DEPTH_MAX)) bits |= level_bit(a->depth);
    return bits;
}

int8_t tree_entry_depth(const TreeNode* node) {
    return int8_t(node->depth < TREE_ENTRY_DEPTH_MAX ? node->depth : TREE_ENTRY_DEPTH_MAX);
}

void fill_tree_entries(Panel& t, Panel& holder) {
    free_entries(t);
    t.taggedCount = 0;
    t.taggedBytes = 0;
    if (!holder.tree) return;
    int64_t n = count_tree_nodes(holder.tree);
    // The entry count is held in 32 bits, so a larger tree is cut off at INT32_MAX entries.
    if (n > INT32_MAX) n = INT32_MAX;
    reserve_entries(t, n);
    std::vector<uint64_t> bits{0};
    int32_t filled = 0;
    bool full = false;
    TreeNode* node = holder.tree;
    int depth = 0;
    while (node) {
        uint64_t own = depth > 0 && node->next ? level_bit(depth) : 0;
        // A node inherits its parent's bits without bit 0, so the shared overflow bit belongs to
        // one node only.
        uint64_t above = depth > 0 ? bits[size_t(depth - 1)] & ~uint64_t(1) : 0;
        if (bits.size() <= size_t(depth)) bits.resize(size_t(depth) + 1);
        bits[size_t(depth)] = above | own;
        // Once an entry cannot be added, through capacity or a failed new_entry, every later node
        // in pre-order is left out as well.
        FileEntry* e = full || filled >= t.capacity ? nullptr : new_entry(node->name);
        if (e) {
            e->sortClass = 0;
            e->attributes = ATTR_DIRECTORY;
            e->tagged = false;
            e->depth = int8_t(depth < TREE_ENTRY_DEPTH_MAX ? depth : TREE_ENTRY_DEPTH_MAX);
            e->size = above | own;
            // node->index records the entry's position, so tree_node_at can find the node again;
            // nodes left out get -1.
            node->index = filled;
            t.entries[filled++] = e;
        } else {
            full = true;
            node->index = -1;
        }
        if (node->child) {
            node = node->child;
            depth++;
            continue;
        }
        while (node && node->parent && !node->next) {
            node = node->parent;
            depth--;
        }
        // The climb ends at the root, whose parent is null, so the walk stops after the last node
        // of the tree.
        node = node && node->parent ? node->next : nullptr;
    }
    t.count = filled;
}

// Indices grow in pre-order, so the target lies under the last child whose index does not exceed
// it. With children at 1, 5 and 9 and a target of 7, the walk goes into child 5. Children at -1
// are skipped.
TreeNode* tree_node_at(TreeNode* root, int64_t index) {
    if (!root || index < 0) return nullptr;
    TreeNode* node = root;
    for (;;) {
        if (node->index == index) return node;
        TreeNode* below = nullptr;
        for (TreeNode* c = node->child; c; c = c->next) {
            if (c->index < 0) continue;
            if (c->index > index) break;
            below = c;
        }
        if (!below) return nullptr;
        node = below;
    }
}

std::string tree_path_of(const Panel& t, const Panel* holder, int64_t index) {
    if (index < 0 || index >= t.count) return "";
    const FileEntry* e = t.entries[index];
    if (holder && holder->tree) {
        TreeNode* node = tree_node_at(holder->tree, index);
        // The node's name is compared with the entry, so an index that no longer fits the tree
        // falls back to the entries.
        if (node && strcmp(node->name, e->name) == 0) return tree_node_path(node);
    }
    // From the entries alone: each parent is the nearest earlier entry with a smaller depth.
    std::string path = e->name;
    int depth = e->depth;
    for (int64_t k = index - 1; k >= 0 && depth > 0; k--) {
        const FileEntry* a = t.entries[k];
        if (a->depth < depth) {
            path = std::string(a->name) + "\\" + path;
            depth = a->depth;
        }
    }
    // The root entry "X:" alone becomes "X:\".
    if (path.size() == 2) path += '\\';
    return path;
}

void place_tree_cursor(Panel& t, int64_t i, int L) {
    // The tagged flag marks the cursor entry and is cleared on all the others. An index out of
    // range clears every flag and leaves top and cursorRow unchanged.
    for (int k = 0; k < t.count; k++)
        t.entries[k]->tagged = k == i;
    if (i < 0 || i >= t.count) return;
    ListView v;
    v.count = t.count;
    v.height = L > 0 ? L : 1;
    list_centre_on(v, i);
    t.top = int32_t(v.top);
    t.cursorRow = int32_t(v.cursor - v.top);
}
