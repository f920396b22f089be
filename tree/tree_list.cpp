// Flat pre-order lists of trees and the chooser's incremental search.
#include "tree/tree_list.h"

#include <cstring>
#include <strings.h>

namespace {

// First entry from start on, wrapping once, whose name begins with the search text.
int64_t match_from(const TreeList& list, int64_t start) {
    int64_t n = int64_t(list.nodes.size());
    size_t len = strlen(list.search);
    for (int64_t k = 0; k < n; k++) {
        // The modulo lets start equal the list size, as tree_list_next_match passes on the last
        // entry, and wraps it to 0. An empty search matches the start entry. An empty list returns
        // -1.
        int64_t i = (start + k) % n;
        if (strncasecmp(list.nodes[size_t(i)]->name, list.search, len) == 0) return i;
    }
    return -1;
}

} // namespace

// Unlike encode_tree, the walk has no depth limit, and it stops at root without taking root's
// siblings.
void flatten_tree(TreeNode* root, std::vector<TreeNode*>& out) {
    out.clear();
    TreeNode* node = root;
    while (node) {
        out.push_back(node);
        if (node->child) {
            node = node->child;
            continue;
        }
        while (node && node != root && !node->next)
            node = node->parent;
        node = node && node != root ? node->next : nullptr;
    }
}

void tree_list_fill(TreeList& list, TreeNode* root) {
    flatten_tree(root, list.nodes);
    list.view.count = int64_t(list.nodes.size());
    list_clamp(list.view);
}

int64_t tree_list_find(const TreeList& list, const TreeNode* node) {
    for (size_t k = 0; k < list.nodes.size(); k++)
        if (list.nodes[k] == node) return int64_t(k);
    return -1;
}

bool tree_list_type(TreeList& list, char c) {
    size_t len = strlen(list.search);
    // The buffer holds TREE_SEARCH_MAX characters and a NUL, so a full search takes no more.
    if (len >= size_t(TREE_SEARCH_MAX) || list.nodes.empty()) return false;
    list.search[len] = c;
    list.search[len + 1] = 0;
    // The search starts at the cursor itself, so the cursor stays put while its entry still
    // matches the longer text.
    int64_t i = match_from(list, list.view.cursor);
    if (i < 0) {
        list.search[len] = 0;
        return false;
    }
    list_go_to(list.view, i);
    return true;
}

bool tree_list_next_match(TreeList& list) {
    if (list.nodes.empty()) return false;
    int64_t i = match_from(list, list.view.cursor + 1);
    if (i < 0) return false;
    list_go_to(list.view, i);
    return true;
}

void tree_list_backspace(TreeList& list) {
    size_t len = strlen(list.search);
    if (len > 0) list.search[len - 1] = 0;
}
