// Tree nodes: making, freeing, finding and naming them.
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>
#include <vector>

#include "tree/tree.h"

namespace {

// A node and its name share one block; a renamed node may hold a separate name.
// Trees are large data (hundreds of thousands of nodes on a big drive), so
// they live on the heap rather than in the program's pool.
char* inline_name(TreeNode* node) {
    return reinterpret_cast<char*>(node + 1);
}

void free_node(TreeNode* node) {
    // The name has its own block only after a rename to a longer name.
    if (node->name != inline_name(node)) free(node->name);
    free(node);
}

} // namespace

TreeNode* new_tree_node(const char* name, TreeNode* parent) {
    size_t len = strlen(name);
    void* mem = malloc(sizeof(TreeNode) + len + 1);
    if (!mem) return nullptr;
    TreeNode* node = new (mem) TreeNode();
    node->name = inline_name(node);
    memcpy(node->name, name, len + 1);
    node->parent = parent;
    // A node without a parent is a root at depth 0.
    node->depth = parent ? parent->depth + 1 : 0;
    return node;
}

// The walk goes down to the leftmost leaf, frees it and makes its next sibling the parent's first
// child, so no recursion or extra memory is needed. node's own parent and sibling links are not
// touched, so the caller unlinks it first. Example: a node with two leaf children frees the first,
// then the second, then itself, returning 3.
int64_t free_tree(TreeNode* node) {
    if (!node) return 0;
    int64_t freed = 0;
    TreeNode* cur = node;
    for (;;) {
        while (cur->child)
            cur = cur->child;
        // cur is a leaf and the first child of its parent (or node itself).
        if (cur == node) {
            free_node(cur);
            return freed + 1;
        }
        TreeNode* parent = cur->parent;
        TreeNode* next = cur->next;
        parent->child = next;
        free_node(cur);
        freed++;
        cur = next ? next : parent;
    }
}

void release_panel_tree(Panel& p) {
    free_tree(p.tree);
    p.tree = nullptr;
    p.treeCount = 0;
    p.treeSerial = 0;
}

int64_t count_tree_nodes(const TreeNode* root) {
    int64_t n = 0;
    const TreeNode* node = root;
    while (node) {
        n++;
        if (node->child) {
            node = node->child;
            continue;
        }
        // The climb stops at root, so only root's own subtree is counted.
        while (node && node != root && !node->next)
            node = node->parent;
        node = node && node != root ? node->next : nullptr;
    }
    return n;
}

TreeNode* find_tree_node(TreeNode* root, const char* path) {
    if (!root || !path) return nullptr;
    std::string p = path;
    // A trailing "\" is dropped, so "C:\" names the root. The first part is compared with the
    // root's name ignoring case, and an empty path fails there.
    if (!p.empty() && p.back() == '\\') p.pop_back();
    TreeNode* node = nullptr;
    size_t start = 0;
    for (;;) {
        size_t cut = p.find('\\', start);
        std::string part =
            p.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
        if (!node) {
            if (strcasecmp(part.c_str(), root->name) != 0) return nullptr;
            node = root;
        } else {
            // An exact name wins over one that differs only in case.
            TreeNode* match = nullptr;
            for (TreeNode* c = node->child; c; c = c->next) {
                if (strcmp(c->name, part.c_str()) == 0) {
                    match = c;
                    break;
                }
                if (!match && strcasecmp(c->name, part.c_str()) == 0) match = c;
            }
            if (!match) return nullptr;
            node = match;
        }
        if (cut == std::string::npos) return node;
        start = cut + 1;
    }
}

std::string tree_node_path(const TreeNode* node) {
    if (!node) return "";
    std::vector<const TreeNode*> chain;
    for (const TreeNode* n = node; n; n = n->parent)
        chain.push_back(n);
    std::string path;
    for (size_t k = chain.size(); k-- > 0;) {
        path += chain[k]->name;
        if (k > 0) path += '\\';
    }
    // The root alone becomes "X:\"; deeper paths get no trailing "\".
    if (!node->parent) path += '\\';
    return path;
}

void unlink_tree_node(TreeNode* node) {
    if (!node || !node->parent) return;
    TreeNode** link = &node->parent->child;
    // A node not found among its parent's children is left in place, but its next link is still
    // cleared.
    while (*link && *link != node)
        link = &(*link)->next;
    if (*link) *link = node->next;
    node->next = nullptr;
}

bool tree_name_allowed(const char* name) {
    size_t len = strlen(name);
    // Names must be 1 to TREE_NAME_MAX characters and must not be "." or "..". They must also hold
    // no "\", which separates path parts, and no line feed, which ends a cache record.
    if (len == 0 || len > size_t(TREE_NAME_MAX)) return false;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return false;
    return !strpbrk(name, "\\\n");
}

bool rename_tree_node(TreeNode* node, const char* name) {
    size_t len = strlen(name);
    // An inline name is overwritten in place when the new one fits in its block; otherwise the
    // name moves to its own heap copy. A failed copy leaves the old name and returns false.
    if (node->name == inline_name(node) && len <= strlen(node->name)) {
        memcpy(node->name, name, len + 1);
        return true;
    }
    char* copy = strdup(name);
    if (!copy) return false;
    if (node->name != inline_name(node)) free(node->name);
    node->name = copy;
    return true;
}

void set_subtree_depths(TreeNode* node) {
    TreeNode* cur = node;
    while (cur) {
        cur->depth = cur->parent ? cur->parent->depth + 1 : 0;
        if (cur->child) {
            cur = cur->child;
            continue;
        }
        // The walk climbs no higher than node, so only node's subtree is renumbered.
        while (cur && cur != node && !cur->next)
            cur = cur->parent;
        cur = cur && cur != node ? cur->next : nullptr;
    }
}
