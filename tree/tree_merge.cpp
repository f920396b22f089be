// Keeping a loaded tree in step with directory listings and file operations.
#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

#include "tree/tree.h"

namespace {

// Names are ordered by bytes and with case, so merge_listing's walk treats names differing only in
// case as different.
bool by_name(const char* a, const char* b) {
    return strcmp(a, b) < 0;
}

int32_t clamp_count(int64_t n) {
    // Negative counts become 0, and counts too large for 32 bits become INT32_MAX.
    return n > INT32_MAX ? INT32_MAX : n < 0 ? 0 : int32_t(n);
}

// The child of node named name: the exact name, else one differing only in case.
TreeNode* child_named(TreeNode* node, const char* name) {
    TreeNode* match = nullptr;
    for (TreeNode* c = node->child; c; c = c->next) {
        if (strcmp(c->name, name) == 0) return c;
        if (!match && strcasecmp(c->name, name) == 0) match = c;
    }
    return match;
}

// True when the directory is a link or lies on a file system the tree leaves out.
bool left_out(const std::string& path) {
    FileInfo info;
    // A path whose information cannot be read is left out as well.
    return query_path_info(path, info) != 0 || info.isLink;
}

bool on_virtual_file_system(const char* path) {
    std::string fs;
    return query_fs_name(path, fs) == 0 && is_virtual_file_system(fs);
}

// "X:" + "\" + rest, with no "\" doubled after a root.
std::string join(const std::string& dir, const std::string& name) {
    if (!dir.empty() && dir.back() == '\\') return dir + name;
    return dir + "\\" + name;
}

// A name made absolute against a panel's path.
std::string absolute_name(const char* name, const char* base) {
    if (strchr(name, ':')) return name;
    std::string drive(base, strnlen(base, 2));
    if (name[0] == '\\') return drive + name;
    return join(base, name);
}

// "C:\a\b" gives "C:\a", "C:\a" gives "C:\", and a path without "\" is returned unchanged.
std::string parent_path(const std::string& path) {
    size_t cut = path.rfind('\\');
    if (cut == std::string::npos) return path;
    if (cut <= 2) return path.substr(0, 3);
    return path.substr(0, cut);
}

// A node counts as inside itself.
bool inside(const TreeNode* node, const TreeNode* ancestor) {
    for (; node; node = node->parent)
        if (node == ancestor) return true;
    return false;
}

} // namespace

bool merge_listing(Panel& p) {
    // Only a file panel showing a directory the tree holds is merged; info panels and tree-style
    // panels are left alone.
    if (!p.tree || p.type == TYPE_INFO || p.style == STYLE_TREE) return false;
    TreeNode* node = find_tree_node(p.tree, p.path);
    if (!node) return false;
    std::vector<const char*> listed;
    for (int k = 0; k < p.count; k++) {
        const FileEntry* e = p.entries[k];
        // Only directories go into the tree. ".." and names the tree cannot hold, such as ones
        // with a line feed, are skipped.
        if (!(e->attributes & ATTR_DIRECTORY) || strcmp(e->name, "..") == 0) continue;
        if (tree_name_allowed(e->name)) listed.push_back(e->name);
    }
    std::vector<TreeNode*> children;
    for (TreeNode* c = node->child; c; c = c->next)
        children.push_back(c);
    // Both lists are sorted the same way so that one pass can pair them. The stable sort keeps the
    // tree's order among children with equal names.
    std::sort(listed.begin(), listed.end(), by_name);
    std::stable_sort(children.begin(), children.end(), [](const TreeNode* a, const TreeNode* b) {
        return by_name(a->name, b->name);
    });
    // A full listing may have stopped short: then nothing is taken away.
    bool complete = !p.truncated;
    std::vector<const char*> added;
    std::vector<TreeNode*> kept;
    bool removed = false;
    size_t i = 0, j = 0;
    while (i < listed.size() || j < children.size()) {
        // Once the listing is used up the remaining children compare as greater; once the children
        // are used up the remaining names compare as smaller and are added.
        int c = i >= listed.size()     ? 1
                : j >= children.size() ? -1
                                       : strcmp(listed[i], children[j]->name);
        if (c < 0) {
            added.push_back(listed[i++]);
        } else if (c == 0) {
            kept.push_back(children[j++]);
            i++;
        } else if (complete) {
            TreeNode* gone = children[j++];
            // The removed child is cut off its sibling chain, which is rebuilt below from kept.
            gone->next = nullptr;
            p.treeCount = clamp_count(p.treeCount - free_tree(gone));
            removed = true;
        } else {
            kept.push_back(children[j++]);
        }
    }
    // The chain is rebuilt only when something was removed, and then in sorted order. Otherwise
    // the existing order stays.
    if (removed) {
        node->child = nullptr;
        for (size_t k = kept.size(); k-- > 0;) {
            kept[k]->next = node->child;
            node->child = kept[k];
        }
    }
    bool changed = removed;
    // New children are put in front of the chain, so they end up in reverse sorted order. Nothing
    // is added below TREE_MAX_DEPTH or on a virtual file system. A failed allocation stops adding.
    if (!added.empty() && node->depth < TREE_MAX_DEPTH && !on_virtual_file_system(p.path)) {
        for (const char* name : added) {
            if (left_out(join(p.path, name))) continue;
            TreeNode* fresh = new_tree_node(name, node);
            if (!fresh) break;
            fresh->next = node->child;
            node->child = fresh;
            p.treeCount = clamp_count(int64_t(p.treeCount) + 1);
            changed = true;
        }
    }
    // Any change rewrites the drive's cache file.
    if (changed) write_tree_cache(p);
    return changed;
}

bool add_tree_child(Panel& holder, const char* parentPath, const char* name) {
    TreeNode* parent = find_tree_node(holder.tree, parentPath);
    if (!parent || parent->depth >= TREE_MAX_DEPTH || !tree_name_allowed(name)) return false;
    TreeNode* same = child_named(parent, name);
    // Only an exact duplicate is refused; a name differing only in case is added as a second
    // child, at the end of the chain.
    if (same && strcmp(same->name, name) == 0) return false;
    TreeNode* node = new_tree_node(name, parent);
    if (!node) return false;
    TreeNode** link = &parent->child;
    while (*link)
        link = &(*link)->next;
    *link = node;
    holder.treeCount = clamp_count(int64_t(holder.treeCount) + 1);
    return true;
}

bool remove_tree_child(Panel& holder, const char* parentPath, const char* name) {
    TreeNode* parent = find_tree_node(holder.tree, parentPath);
    // The child is found by exact name first, then by one differing only in case.
    TreeNode* child = parent ? child_named(parent, name) : nullptr;
    if (!child) return false;
    unlink_tree_node(child);
    holder.treeCount = clamp_count(holder.treeCount - free_tree(child));
    return true;
}

bool move_tree_node(Panel* ps, const char* oldName, const char* newName, int panelIndex) {
    Panel& given = ps[panelIndex];
    // The tree belongs to the given panel unless that panel shows it in tree style, in which case
    // the other panel holds it. oldName is resolved against the given panel's path, and newName
    // against the holder's path; ".." means the holder's parent directory.
    Panel& holder =
        given.type == TYPE_FILES && given.style == STYLE_TREE ? ps[1 - panelIndex] : given;
    if (!holder.tree) return false;
    std::string from = absolute_name(oldName, given.path);
    std::string to =
        strcmp(newName, "..") == 0 ? parent_path(holder.path) : absolute_name(newName, holder.path);
    TreeNode* node = find_tree_node(holder.tree, from.c_str());
    if (!node || !node->parent) return false;
    // The whole path differs only in case, so the node is renamed in place when its last part
    // changed.
    if (strcasecmp(from.c_str(), to.c_str()) == 0) {
        // Only the letter case changed.
        std::string last = to.substr(to.rfind('\\') + 1);
        if (strcmp(last.c_str(), node->name) == 0) return false;
        return rename_tree_node(node, last.c_str());
    }
    // When the target names an existing node, the node moves into it under its own name. Otherwise
    // the last part becomes its new name and the rest names the parent: moving "C:\a\x" to an
    // existing "C:\b" keeps "x", and to a missing "C:\b\y" renames it "y" inside "C:\b".
    TreeNode* parent = find_tree_node(holder.tree, to.c_str());
    std::string newLast;
    if (!parent) {
        size_t cut = to.rfind('\\');
        newLast = cut == std::string::npos ? to : to.substr(cut + 1);
        std::string before = cut == std::string::npos ? "" : to.substr(0, cut);
        parent = find_tree_node(holder.tree, before.c_str());
    }
    if (parent && inside(parent, node)) return false; // a directory cannot go into itself
    unlink_tree_node(node);
    // A missing parent, a parent at the depth limit, or a name the tree cannot hold or could not
    // store means the node leaves the tree. It is freed and true is still returned, since the tree
    // changed.
    bool gone = !parent || parent->depth >= TREE_MAX_DEPTH ||
                (!newLast.empty() && !tree_name_allowed(newLast.c_str()));
    if (!gone && !newLast.empty() && !rename_tree_node(node, newLast.c_str())) gone = true;
    if (gone) {
        // Moved out of this tree (or to a place it does not know).
        holder.treeCount = clamp_count(holder.treeCount - free_tree(node));
        return true;
    }
    node->parent = parent;
    node->next = parent->child;
    parent->child = node;
    // Depths below the moved node are recomputed for its new place.
    set_subtree_depths(node);
    return true;
}
