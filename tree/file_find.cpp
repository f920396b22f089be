// The search of the file finder.
#include "tree/file_find.h"

#include <cstring>

#include "core/strings.h"
#include "platform/files.h"
#include "tree/tree.h" // is_virtual_file_system

namespace {

constexpr int BATCH = 1000; // find records asked for at a time

struct Waiting {
    std::string path;
    uint64_t device;
};

// A pattern for the find service that lets through every name the pattern
// matches: letters and "*" stay, every other token (a "[set]" too) becomes "?";
// the names it lets through are matched again with the pattern itself.
std::string superset_of(const char* pattern) {
    std::string out;
    for (const char* p = pattern; *p; p++) {
        const char* close = *p == '[' ? strchr(p + 1, ']') : nullptr;
        bool letter = (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z');
        out += letter || *p == '*' ? *p : '?';
        if (close) p = close;
    }
    // A name without wildcards would be looked up as it is, letter case and all.
    if (!out.empty() && out.find_first_of("*?") == std::string::npos) out += '*';
    return out;
}

} // namespace

int find_files(const char* drive, const char* pattern, bool hidden, const FindHooks& hooks,
               std::vector<std::string>& results, int maxResults) {
    results.clear();
    std::string root = {drive[0], ':'};
    FileInfo info;
    uint64_t rootDevice = query_path_info(root + "\\", info) == 0 ? info.device : 0;
    std::vector<Waiting> stack{{root, rootDevice}};
    uint16_t mask = ATTR_READONLY | ATTR_SYSTEM | (hidden ? ATTR_HIDDEN : 0);
    std::string wide = superset_of(pattern);
    std::vector<FileInfo> records;
    auto full = [&] { return int(results.size()) >= maxResults; };
    while (!stack.empty() && !full()) {
        if (hooks.cancelled && hooks.cancelled(hooks.context)) return 1;
        Waiting w = std::move(stack.back());
        stack.pop_back();
        if (hooks.directory) hooks.directory(hooks.context, w.path);
        std::string prefix = w.path + "\\";
        // The files whose names can match, then the subdirectories.
        FindHandle handle = nullptr;
        int rc = find_first(prefix + wide, mask, handle, records, BATCH);
        while (rc == 0 && !full()) {
            for (const FileInfo& r : records) {
                if (full()) break;
                if (r.attributes & ATTR_DIRECTORY || !wildcard_match(pattern, r.name.c_str())) continue;
                results.push_back(prefix + r.name);
                if (hooks.found) hooks.found(hooks.context, results.back());
            }
            if (records.size() >= size_t(BATCH) && hooks.cancelled && hooks.cancelled(hooks.context)) {
                find_close(handle);
                return 1;
            }
            rc = find_next(handle, records, BATCH);
        }
        find_close(handle);
        if (full()) break;
        rc = find_first(prefix + "*", mask | ATTR_DIRECTORY | ATTR_MUST_HAVE_DIRECTORY, handle, records, BATCH);
        while (rc == 0) {
            for (const FileInfo& r : records) {
                if (r.isLink || r.name == "." || r.name == ".." || r.name.find('\\') != std::string::npos)
                    continue;
                std::string sub = prefix + r.name;
                if (r.device != w.device) {
                    std::string fs;
                    if (query_fs_name(sub, fs) == 0 && is_virtual_file_system(fs)) continue;
                }
                stack.push_back({std::move(sub), r.device});
            }
            if (records.size() >= size_t(BATCH) && hooks.cancelled && hooks.cancelled(hooks.context)) {
                find_close(handle);
                return 1;
            }
            rc = find_next(handle, records, BATCH);
        }
        find_close(handle);
    }
    return 0;
}
