// Any bytes as a tree cache file, then a run of the changes file operations
// and directory listings make to a loaded tree (drive C: is a scratch
// directory, where the merge writes the cache). Checks: no fault, the node
// count kept matches the tree, and the cache written for the tree reads back
// into the same bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/drives.h"
#include "tree/tree.h"

namespace {

constexpr uint32_t SERIAL = 0x12345678;

void preorder(TreeNode* n, std::vector<TreeNode*>& out) {
    for (; n; n = n->next) {
        out.push_back(n);
        preorder(n->child, out);
    }
}

char scratch[] = "/tmp/dk_fuzz_tree_XXXXXX";

void remove_scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

// Drive C: is a scratch directory of this process, removed at its end.
void scratch_drive() {
    static bool made = false;
    if (made) return;
    if (!mkdtemp(scratch)) std::abort();
    std::atexit(remove_scratch);
    set_drive_table({{'C', scratch, false}});
    made = true;
}

void check(Panel& holder) {
    if (count_tree_nodes(holder.tree) != holder.treeCount) std::abort();
    std::string bytes = encode_tree(holder.tree, SERIAL);
    TreeNode* again = nullptr;
    int64_t count = 0;
    if (decode_tree(bytes, 'C', SERIAL, again, count) != TREE_OK) std::abort();
    if (count != holder.treeCount || encode_tree(again, SERIAL) != bytes) std::abort();
    free_tree(again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    scratch_drive();
    FuzzedDataProvider in(data, size);
    std::string cache = in.ConsumeRandomLengthString(4096);
    TreeNode* root = nullptr;
    int64_t count = 0;
    int rc = decode_tree(cache, 'C', SERIAL, root, count);
    if (rc != TREE_OK) {
        if (root) std::abort();
        return 0;
    }
    Panel panels[2];
    for (Panel& p : panels) {
        p.type = TYPE_FILES;
        p.style = STYLE_FULL;
        snprintf(p.path, sizeof p.path, "C:\\");
    }
    Panel& holder = panels[0];
    holder.tree = root;
    holder.treeCount = int32_t(count);
    check(holder);
    for (int step = 0; step < 16 && in.remaining_bytes() > 0; step++) {
        std::vector<TreeNode*> nodes;
        preorder(holder.tree, nodes);
        TreeNode* a = nodes[in.ConsumeIntegralInRange<size_t>(0, nodes.size() - 1)];
        TreeNode* b = nodes[in.ConsumeIntegralInRange<size_t>(0, nodes.size() - 1)];
        std::string name = in.ConsumeRandomLengthString(16);
        std::string pa = tree_node_path(a), pb = tree_node_path(b);
        switch (in.ConsumeIntegralInRange<int>(0, 4)) {
        case 0:
            add_tree_child(holder, pa.c_str(), name.c_str());
            break;
        case 1:
            if (a->parent) remove_tree_child(holder, tree_node_path(a->parent).c_str(), a->name);
            break;
        case 2: // into b, or as b's sibling under a new name
            move_tree_node(panels, pa.c_str(),
                           in.ConsumeBool() ? pb.c_str() : (pb + "\\" + name).c_str(), 0);
            break;
        case 3:
            if (a->parent && tree_name_allowed(name.c_str())) rename_tree_node(a, name.c_str());
            break;
        case 4: { // a listing of a's directory, complete or cut short
            std::vector<FileEntry> listed(in.ConsumeIntegralInRange<size_t>(0, 8));
            std::vector<std::string> names(listed.size());
            std::vector<FileEntry*> slots;
            for (size_t k = 0; k < listed.size(); k++) {
                FileEntry& e = listed[k];
                names[k] = in.ConsumeRandomLengthString(12);
                e.name = names[k].data();
                e.attributes = in.ConsumeBool() ? ATTR_DIRECTORY : 0;
                slots.push_back(&e);
            }
            snprintf(holder.path, sizeof holder.path, "%s", pa.c_str());
            holder.entries = slots.data();
            holder.count = int32_t(slots.size());
            holder.capacity = holder.count;
            holder.truncated = in.ConsumeBool();
            merge_listing(holder);
            holder.entries = nullptr;
            holder.count = 0;
            snprintf(holder.path, sizeof holder.path, "C:\\");
            break;
        }
        }
        check(holder);
    }
    free_tree(holder.tree);
    return 0;
}
