// Walking the entries of one directory.
#include "fileops/listing.h"

#include <vector>

#include "fileops/paths.h"

namespace {

// Records asked for from each find_first or find_next call.
constexpr int LIST_BATCH = 512;

} // namespace

int list_directory(const std::string& directory, const std::function<int(const FileInfo&)>& visit) {
    FindHandle find = nullptr;
    std::vector<FileInfo> records;
    int rc = find_first(join_path(directory, "*"), LIST_ALL, find, records, LIST_BATCH);
    // A directory with no entries ends the search at once with ERR_NO_MORE_FILES, which counts as
    // success; any other first error is the result.
    int result = rc == ERR_NO_MORE_FILES ? 0 : rc;
    // Runs while the last search step succeeded and no visit asked to stop; the end of the entries
    // ends it.
    while (rc == 0 && result == 0) {
        for (const FileInfo& r : records) {
            if (r.name == "." || r.name == "..") continue;
            result = visit(r);
            if (result) break;
        }
        if (result == 0) rc = find_next(find, records, LIST_BATCH);
    }
    // Reached on every path out of the loop, including a stop asked for by visit.
    find_close(find);
    return result;
}
