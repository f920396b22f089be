// Directory size sums.
#include "fileops/sizes.h"

#include <cstring>
#include <vector>

#include "fileops/paths.h"
#include "panels/directory.h"
#include "platform/dirlist.h"
#include "platform/files.h"

namespace {

// Tests the directory bit alone, so a link to a directory also passes; entry_size checks for links
// separately.
bool is_directory_entry(const FileEntry& e) {
    return (e.attributes & ATTR_DIRECTORY) != 0;
}

// A directory entry's sum; a link to a directory is not followed and sums to 0.
bool entry_size(const Panel& p, const FileEntry& e, uint64_t& size, const SizeWalk& walk) {
    std::string path = entry_program_path(p, e.name);
    FileInfo info;
    // When the query fails, the entry is walked as a directory.
    if (query_path_info(path, info) == 0 && info.isLink) {
        size = 0;
        return true;
    }
    return directory_size(path, size, walk);
}

} // namespace

// Closes the listing before it recurses, so only one DirList is open at a time.
bool directory_size(const std::string& path, uint64_t& total, const SizeWalk& walk) {
    uint64_t sum = 0;
    std::vector<std::string> subdirectories;
    DirList* list = nullptr;
    // A directory that cannot be opened adds 0 but still counts as visited and is still tested for
    // a stop.
    if (dir_list_open(path, list) == 0) {
        DirEntryView e;
        while (dir_list_next(list, e)) {
            // Only Directory entries are entered and only Other entries are summed; entries of any
            // other kind are neither.
            if (e.kind == EntryKind::Directory)
                subdirectories.push_back(e.name);
            else if (e.kind == EntryKind::Other) {
                sum += dir_list_file_size(list, e.name);
                if (walk.files) ++*walk.files;
            }
        }
        dir_list_close(list);
    }
    if (walk.visited) walk.visited(walk.context);
    // Checked before descending, so a stop leaves the subdirectories unvisited, and false
    // propagates to every caller.
    if (walk.stop && walk.stop(walk.context)) return false;
    for (const std::string& name : subdirectories) {
        uint64_t below = 0;
        if (!directory_size(join_path(path, name), below, walk)) return false;
        sum += below;
    }
    // total is written only when the walk completes; a stopped walk leaves the caller's value
    // unchanged.
    total = sum;
    return true;
}

bool sum_panel_directories(Panel& p, const SizeWalk& walk) {
    if (p.count == 0) return true;
    bool stopped = false;
    if (p.taggedCount > 0) {
        uint64_t bytes = 0;
        for (int k = 0; k < p.count; k++) {
            FileEntry& e = *p.entries[k];
            if (!e.tagged) continue;
            // A tagged file counts as one file, while a directory's files are counted by its walk;
            // after a stop, nothing more is counted.
            if (!stopped && !is_directory_entry(e) && walk.files) ++*walk.files;
            if (!stopped && is_directory_entry(e)) {
                uint64_t size = 0;
                if (entry_size(p, e, size, walk)) {
                    e.size = size;
                    e.sizeKnown = true;
                } else {
                    stopped = true;
                }
            }
            // Files add their cached size and directories their fresh sum. After a stop,
            // taggedBytes holds only the entries before the one that stopped.
            if (!stopped) bytes += e.size;
        }
        p.taggedBytes = bytes;
    } else {
        FileEntry* e = current_entry(p);
        // With nothing tagged, only a cursor directory other than ".." is summed; a file, "..", or
        // no entry succeeds with nothing changed.
        if (!e || !is_directory_entry(*e) || strcmp(e->name, "..") == 0) return true;
        uint64_t size = 0;
        if (entry_size(p, *e, size, walk)) {
            e->size = size;
            e->sizeKnown = true;
        } else {
            stopped = true;
        }
    }
    return !stopped;
}
