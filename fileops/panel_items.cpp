// The items a file command acts on.
#include "fileops/panel_items.h"

#include "fileops/paths.h"
#include "panels/directory.h"

std::string tree_entry_path(const Panel& p, int index) {
    if (index < 0 || index >= p.count) return "";
    std::string path = p.entries[index]->name;
    int depth = p.entries[index]->depth;
    for (int k = index - 1; k >= 0 && depth > 0; k--) {
        if (p.entries[k]->depth < depth) {
            path = std::string(p.entries[k]->name) + "\\" + path;
            depth = p.entries[k]->depth;
        }
    }
    if (path.size() == 2) path += '\\';
    return path;
}

std::string item_path(const Panel& p, int index) {
    if (p.style == STYLE_TREE) return tree_entry_path(p, index);
    return entry_program_path(p, p.entries[index]->name);
}

std::string absolute_in(const Panel& p, const std::string& text) {
    bool drive = text.size() >= 2 && text[1] == ':';
    bool rooted = !text.empty() && (text[0] == '\\' || text[0] == '/');
    if (drive || rooted || text.empty()) return text;
    return join_path(p.path, text);
}
