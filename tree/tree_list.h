// The tree chooser's list: the nodes of a tree in pre-order, the view over
// them and the incremental name search.
#pragma once
#include <vector>

#include "tree/list_view.h"
#include "tree/tree.h"

constexpr int TREE_SEARCH_MAX = 20;

struct TreeList {
    std::vector<TreeNode*> nodes; // pre-order
    ListView view;
    char search[TREE_SEARCH_MAX + 1] = {};
};

// The nodes of a tree in pre-order.
void flatten_tree(TreeNode* root, std::vector<TreeNode*>& out);
// Refills the list from a tree; the cursor goes to the top when beyond the new end.
void tree_list_fill(TreeList& list, TreeNode* root);
// Position of a node in the list, or -1.
int64_t tree_list_find(const TreeList& list, const TreeNode* node);
// Appends c to the search and goes to the first entry from the cursor on
// (wrapping once) whose name begins with it; without one, c is not taken.
bool tree_list_type(TreeList& list, char c);
// The same search for the next entry after the cursor, wrapping once.
bool tree_list_next_match(TreeList& list);
// Removes the last search character.
void tree_list_backspace(TreeList& list);
