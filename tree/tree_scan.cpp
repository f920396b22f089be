// Scanning a drive for its directories.
#include <cstdio>
#include <vector>

#include "config/settings.h"
#include "platform/dirlist.h"
#include "platform/drives.h"
#include "platform/fuse_mount.h"
#include "terminal/input.h"
#include "terminal/screen.h"
#include "tree/escape_poll.h"
#include "tree/tree.h"
#include "ui/window.h"

namespace {

// Entries read between looks at the keyboard: often enough even in a huge
// directory (a lone Esc must be read before the next key arrives, or the two
// are taken for one Alt key).
constexpr int BATCH = 100;

// Display names of the host's file systems that hold no files of their own.
const char* const virtualFileSystems[] = {
    "PROC",      "SYSFS",   "DEVTMPFS",  "DEVPTS",    "CGROUP",   "CGROUP2",
    "DEBUGFS",   "TRACEFS", "SECURITYF", "PSTORE",    "BPF",      "CONFIGFS",
    "FUSECTL",   "MQUEUE",  "HUGETLBFS", "BINFMT_MI", "EFIVARFS", "AUTOFS",
    "RPC_PIPEF", "NSFS",    "SELINUXFS", "GVFSD-FUS", "PORTAL",
};

// One directory waiting to be read. checkMount is false only for the root, so the root's
// parentDevice is never compared.
struct Work {
    TreeNode* node;
    uint64_t parentDevice; // a different device of the directory is a mount point
    bool checkMount;
};

// The "Scanning directories" window's side of a scan.
struct ScanView {
    // Stays null until scan_tree sets it; view_progress draws nothing while it is null.
    Window* window = nullptr;
    EscapePoll escape;
    // The last count drawn. Starting at -1 makes the first report draw, even a count of 0.
    int64_t shown = -1;
};

// The cancel hook of TreeScanHooks: true once the EscapePoll has seen Esc.
bool view_cancelled(void* context) {
    return static_cast<ScanView*>(context)->escape.pressed();
}

void view_progress(void* context, int64_t found) {
    auto* v = static_cast<ScanView*>(context);
    // A directory that adds no subdirectories reports the same count again, and that redraw is
    // skipped.
    if (!v->window || found == v->shown) return;
    v->shown = found;
    char text[32];
    snprintf(text, sizeof text, "%lld", static_cast<long long>(found));
    // Draws inside the frame, blanking row 2 before centring the number so no digits of the
    // earlier text remain.
    v->window->select_inset(1, 1, 1, 1);
    put_text(1, 2, "                      ");
    put_text(CENTRED, 2, text);
}

} // namespace

// The comparison is exact and case-sensitive against the upper-case table, so a lower-case name
// never matches.
bool is_virtual_file_system(const std::string& fsName) {
    for (const char* name : virtualFileSystems)
        if (fsName == name) return true;
    return false;
}

// Returns nullptr to mean the directory is treated as a leaf, and reports its device through
// device. A two-character path such as "C:" has a backslash appended before it is opened.
DirList* open_walk_directory(const std::string& path, uint64_t parentDevice, bool checkMount,
                             uint64_t& device) {
    DirList* list = nullptr;
    // An archive or remote host mounted by the program is walked only when the walk starts there.
    std::string host;
    // Only children (checkMount true) are checked, so a walk that starts inside a mount the
    // program made still lists it. The host path must convert (0) before the mount table is asked.
    if (checkMount && made_mount_count() > 0 && to_host_path(path, host) == 0 &&
        made_mount_at(host))
        return nullptr;
    if (dir_list_open(path.size() == 2 ? path + '\\' : path, list) != 0) return nullptr;
    device = dir_list_device(list);
    // A device that differs from the parent's marks a mount point, and its file system name
    // decides whether it is virtual.
    if (checkMount && device != parentDevice) {
        std::string fs;
        if (query_fs_name(path, fs) == 0 && is_virtual_file_system(fs)) dir_list_close(list);
    }
    return list;
}

// Walks iteratively with an explicit stack, popping from the back. Each directory's subdirectories
// are linked in read order and then pushed, so the last-read child is walked first. On
// TREE_STOPPED or TREE_NO_MEMORY the partial tree is freed and rootOut stays null.
int scan_directory_tree(const char* drive, bool hidden, const TreeScanHooks& hooks,
                        TreeNode*& rootOut, int64_t& count) {
    rootOut = nullptr;
    count = 0;
    char rootName[3] = {drive[0], ':', 0};
    TreeNode* root = new_tree_node(rootName, nullptr);
    if (!root) return TREE_NO_MEMORY;
    std::vector<Work> stack{{root, 0, false}};
    // The root counts as one, so a drive with no subdirectories yields a count of 1.
    int64_t found = 1;
    auto fail = [&](int result) {
        free_tree(root);
        return result;
    };
    // The hooks are optional; without a cancelled hook the scan never stops early.
    auto cancelled = [&] { return hooks.cancelled && hooks.cancelled(hooks.context); };
    while (!stack.empty()) {
        if (cancelled()) return fail(TREE_STOPPED);
        Work w = stack.back();
        stack.pop_back();
        uint64_t device = 0;
        DirList* list =
            open_walk_directory(tree_node_path(w.node), w.parentDevice, w.checkMount, device);
        // An unreadable directory or a skipped mount keeps its node, with no children.
        if (!list) continue; // a leaf
        TreeNode* last = nullptr;
        DirEntryView e;
        int seen = 0;
        for (;;) {
            bool more = dir_list_next(list, e);
            // Cancellation is checked every BATCH entries and at the end of each directory: 250
            // entries are checked at 100, 200 and the end. When more is false, seen is not
            // incremented.
            if ((!more || ++seen % BATCH == 0) && cancelled()) {
                dir_list_close(list);
                return fail(TREE_STOPPED);
            }
            if (!more) break;
            if (e.kind != EntryKind::Directory || !tree_name_allowed(e.name)) continue;
            if (!hidden && dir_list_hidden(list, e.name)) continue;
            TreeNode* node = new_tree_node(e.name, w.node);
            if (!node) {
                dir_list_close(list);
                return fail(TREE_NO_MEMORY);
            }
            (last ? last->next : w.node->child) = node;
            last = node;
            found++;
            // A node at TREE_MAX_DEPTH is kept but never read. Each child carries this directory's
            // device, so a change of device below it marks a mount.
            if (node->depth < TREE_MAX_DEPTH) stack.push_back({node, device, true});
        }
        dir_list_close(list);
        if (hooks.progress) hooks.progress(hooks.context, found);
    }
    rootOut = root;
    count = found;
    return TREE_OK;
}

// The old tree is released first, so a cancelled or failed scan leaves the panel with no tree. The
// window lives in the inner block so its cells are restored before any message box appears.
void scan_tree(Panel& p) {
    release_panel_tree(p);
    int result;
    TreeNode* root = nullptr;
    int64_t count = 0;
    {
        uint8_t colour = settings.colours[COLOUR_MESSAGES];
        // A negative left centres the window with 24 as its width; it spans rows 10 to 13.
        Window window(-1, 10, 24, 13, colour, colour);
        put_text(2, 1, "Scanning directories");
        ScanView view;
        view.window = &window;
        TreeScanHooks hooks;
        hooks.cancelled = view_cancelled;
        hooks.progress = view_progress;
        hooks.context = &view;
        result = scan_directory_tree(p.path, settings.hidden, hooks, root, count);
    }
    if (result == TREE_NO_MEMORY) message_box("Memory allocation error", "", 0);
    if (result != TREE_OK) return;
    p.tree = root;
    // A count above INT32_MAX is clamped for treeCount, while the full count is kept locally.
    p.treeCount = count > INT32_MAX ? INT32_MAX : int32_t(count);
    p.treeSerial = p.volumeSerial;
    write_tree_cache(p);
}
