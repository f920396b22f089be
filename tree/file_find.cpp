// The search of the file finder.
#include "tree/file_find.h"

#include "core/strings.h"
#include "platform/files.h"
#include "tree/tree.h" // is_virtual_file_system

namespace {

// Find records asked for at a time: small enough that the keyboard is looked
// at often even in a huge directory (a lone Esc must be read before the next
// key arrives, or the two are taken for one Alt key).
constexpr int BATCH = 100;

struct Waiting {
    std::string path;
    uint64_t device;
};

} // namespace

int find_files(const char* drive, const char* pattern, bool hidden, const FindHooks& hooks,
               std::vector<std::string>& results, int maxResults) {
    results.clear();
    std::string root = {drive[0], ':'};
    FileInfo info;
    uint64_t rootDevice = query_path_info(root + "\\", info) == 0 ? info.device : 0;
    std::vector<Waiting> stack{{root, rootDevice}};
    uint16_t mask = ATTR_READONLY | ATTR_SYSTEM | ATTR_DIRECTORY | (hidden ? ATTR_HIDDEN : 0);
    std::vector<FileInfo> records;
    while (!stack.empty() && int(results.size()) < maxResults) {
        if (hooks.cancelled && hooks.cancelled(hooks.context)) return 1;
        Waiting w = std::move(stack.back());
        stack.pop_back();
        if (hooks.directory) hooks.directory(hooks.context, w.path);
        std::string prefix = w.path + "\\";
        FindHandle handle = nullptr;
        int rc = find_first(prefix + "*", mask, handle, records, BATCH);
        while (rc == 0 && int(results.size()) < maxResults) {
            for (const FileInfo& r : records) {
                if (int(results.size()) >= maxResults) break;
                if (r.attributes & ATTR_DIRECTORY) {
                    if (r.isLink || r.name == "." || r.name == ".." || r.name.find('\\') != std::string::npos)
                        continue;
                    std::string sub = prefix + r.name;
                    if (r.device != w.device) {
                        std::string fs;
                        if (query_fs_name(sub, fs) == 0 && is_virtual_file_system(fs)) continue;
                    }
                    stack.push_back({std::move(sub), r.device});
                } else if (wildcard_match(pattern, r.name.c_str())) {
                    results.push_back(prefix + r.name);
                    if (hooks.found) hooks.found(hooks.context, results.back());
                }
            }
            if (hooks.cancelled && hooks.cancelled(hooks.context)) {
                find_close(handle);
                return 1;
            }
            rc = find_next(handle, records, BATCH);
        }
        find_close(handle);
    }
    return 0;
}
