// The search of the file finder.
#include "tree/file_find.h"

#include <cstring>

#include "core/base/strings.h"
#include "platform/dirlist.h"
#include "tree/tree.h" // open_walk_directory

namespace {

// Entries read between looks at the keyboard: often enough even in a huge
// directory (a lone Esc must be read before the next key arrives, or the two
// are taken for one Alt key).
constexpr int BATCH = 100;

struct Waiting {
    std::string path;
    uint64_t parentDevice; // a different device of the directory is a mount point
    bool checkMount;
};

} // namespace

int find_files(const char* drive, const char* pattern, bool hidden, const FindHooks& hooks,
               std::vector<std::string>& results, int maxResults) {
    results.clear();
    std::vector<Waiting> stack{{{drive[0], ':'}, 0, false}};
    auto cancelled = [&] { return hooks.cancelled && hooks.cancelled(hooks.context); };
    auto full = [&] { return int(results.size()) >= maxResults; };
    while (!stack.empty() && !full()) {
        if (cancelled()) return 1;
        Waiting w = std::move(stack.back());
        stack.pop_back();
        uint64_t device = 0;
        DirList* list = open_walk_directory(w.path, w.parentDevice, w.checkMount, device);
        if (!list) continue;
        if (hooks.directory) hooks.directory(hooks.context, w.path);
        std::string prefix = w.path + "\\";
        DirEntryView e;
        int seen = 0;
        for (;;) {
            bool more = !full() && dir_list_next(list, e);
            if ((!more || ++seen % BATCH == 0) && cancelled()) {
                dir_list_close(list);
                return 1;
            }
            if (!more) break;
            if (e.kind == EntryKind::Directory) {
                if (strchr(e.name, '\\') || (!hidden && dir_list_hidden(list, e.name))) continue;
                // Every directory waits its turn: a cap on the waiting ones
                // would leave most of a large drive unsearched.
                stack.push_back({prefix + e.name, device, true});
                continue;
            }
            if (!wildcard_match(pattern, e.name)) continue;
            if (e.kind == EntryKind::Link) {
                // As a listing shows it: what the link points to.
                FileInfo info;
                if (dir_list_info(list, e.name, info) != 0) continue;
                if ((info.attributes & ATTR_DIRECTORY) ||
                    (!hidden && (info.attributes & ATTR_HIDDEN)))
                    continue;
            } else if (!hidden && dir_list_hidden(list, e.name)) {
                continue;
            }
            results.push_back(prefix + e.name);
            if (hooks.found) hooks.found(hooks.context, results.back());
        }
        dir_list_close(list);
    }
    return 0;
}
