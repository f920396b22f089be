// The items a file command acts on.
#include "fileops/panel_items.h"

#include "fileops/paths.h"
#include "panels/directory.h"
#include "tree/tree.h"

std::string item_path(Panel* ps, int side, int index) {
    const Panel& p = ps[side];
    // A tree-style panel takes the path from its tree, with the other panel passed along.
    if (p.style == STYLE_TREE) return tree_path_of(p, &ps[1 - side], index);
    return entry_program_path(p, p.entries[index]->name);
}

std::string absolute_in(const Panel& p, const std::string& text) {
    // "C:x" counts as full because of its drive letter and "\x" because it is rooted; empty text
    // is returned as it is.
    bool drive = text.size() >= 2 && text[1] == ':';
    bool rooted = !text.empty() && text[0] == '\\';
    if (drive || rooted || text.empty()) return text;
    return join_path(p.path, text);
}
