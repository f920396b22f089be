// copy_path: files, links and directory trees, with extended attributes,
// permissions and full-precision times. A file is written without a name
// (small files, where the host can) or under a temporary name beside its
// target, and given the target's name only when it is complete, so no
// partial file ever carries the target's name.
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/pool.h"
#include "fileops/engine.h"
#include "fileops/fidelity.h"
#include "fileops/listing.h"
#include "fileops/paths.h"
#include "platform/xattr.h"

namespace {

// Bytes per read and write, and per copy inside the host between two looks
// at the progress and Esc: reads and writes of 128 to 512 KB copy fastest on
// this host (62 KB cost a third more time per file); the host copy is as
// fast in 256 KB steps as in 8 MB ones.
constexpr size_t COPY_CHUNK = 262144;
// Bytes read to make sure a file has ended where the host copy stopped.
constexpr size_t END_PROBE = 4096;
constexpr int TEMP_ATTEMPTS = 100;
// Files below this size are written without a name and named when complete
// (a named temporary file and its rename cost small files a tenth more).
constexpr uint64_t UNNAMED_BELOW = 1 << 20;

// Directories made by the copies now running, so that a source tree that
// reaches its own copy (through a mount or a link above it) is not walked into.
std::vector<std::pair<uint64_t, uint64_t>> madeDirectories;

bool is_special(FileKind kind) {
    return kind == FileKind::Fifo || kind == FileKind::Socket || kind == FileKind::CharDevice ||
           kind == FileKind::BlockDevice;
}

bool exists(const std::string& path, FileInfo& info) {
    return query_path_info(path, info) == 0;
}

// The temporary name number attempt for target, in target's directory.
std::string temporary_name(const std::string& target, int attempt) {
    std::string name = last_component(target);
    std::string suffix = attempt == 0 ? ".dk-part" : "." + std::to_string(attempt) + ".dk-part";
    if (name.size() + suffix.size() > 255) name = "dk-part";
    return join_path(parent_path(target), name + suffix);
}

// Removes a file of ours, read-only or not.
void discard(const std::string& path) {
    if (remove_file(path) == ERR_ACCESS_DENIED) {
        set_path_attributes(path, 0);
        remove_file(path);
    }
}

// The parts of a file's information a copy takes over: mode, attribute bits, times.
// One call for all; when it fails (an attribute bit the target cannot
// store), each part on its own so that the others are still kept.
void apply_copied_info(FileHandle handle, const FileInfo& from, const std::string& targetName) {
    FileInfo info = from;
    info.name = targetName;
    if (file_set_info(handle, info, INFO_MODE | INFO_ATTRIBUTES | INFO_TIMES) == 0) return;
    file_set_info(handle, info, INFO_MODE);
    file_set_info(handle, info, INFO_ATTRIBUTES);
    file_set_info(handle, info, INFO_TIMES);
}

void apply_copied_info(const std::string& path, const FileInfo& from) {
    FileInfo info = from;
    info.name = last_component(path);
    if (set_path_info(path, info, INFO_MODE | INFO_ATTRIBUTES | INFO_TIMES) == 0) return;
    set_path_info(path, info, INFO_MODE);
    set_path_info(path, info, INFO_ATTRIBUTES);
    set_path_info(path, info, INFO_TIMES);
}

void draw(FileOpUi& ui, CopyProgress* progress) {
    if (progress && ui.show_progress) ui.show_progress(ui.context, *progress);
}

bool stop(FileOpUi& ui) {
    return ui.stop_requested && ui.stop_requested(ui.context);
}

// Puts a finished file in target's place by place(), which refuses an
// existing target; with overwrite that target is deleted first (asking
// about a read-only one).
int put_in_place(const std::function<int()>& place, const std::string& target, bool overwrite,
                 FileOpUi& ui, CopyRecord& record) {
    for (;;) {
        int rc = place();
        if (rc != ERR_ACCESS_DENIED) return rc;
        FileInfo info;
        if (!exists(target, info)) return rc;
        record.targetExists = true;
        if (!overwrite) return rc;
        int deleted = delete_file(target, DELETE_SILENT, ui);
        if (deleted < 0) return -1;
        if (deleted == 0) return 1;
        overwrite = false; // a target that comes back meanwhile is asked about again
    }
}

// Creates a temporary file for target with room for size bytes.
int create_temporary(const std::string& target, uint64_t size, std::string& temporary,
                     FileHandle& handle) {
    int rc = ERR_ACCESS_DENIED;
    for (int attempt = 0; attempt < TEMP_ATTEMPTS; attempt++) {
        temporary = temporary_name(target, attempt);
        rc = file_create(temporary, size, false, handle);
        FileInfo info;
        if (rc != ERR_ACCESS_DENIED || !exists(temporary, info)) return rc;
    }
    return rc;
}

// Adds n copied bytes to the counts; true when the user asked to stop.
bool count_copied(uint64_t n, CopyProgress* progress, FileOpUi& ui, uint64_t& copied) {
    copied += n;
    if (progress) progress->done += n;
    draw(ui, progress);
    return stop(ui);
}

// Copies by reading and writing from where both files stand.
int read_and_write(FileHandle in, FileHandle out, CopyProgress* progress, FileOpUi& ui,
                   uint64_t& copied, bool& readFailed) {
    char* buffer = static_cast<char*>(pool_alloc(COPY_CHUNK));
    if (!buffer) return ERR_NOT_ENOUGH_MEMORY;
    int rc = 0;
    for (;;) {
        size_t got = 0;
        rc = file_read(in, buffer, COPY_CHUNK, got);
        readFailed = rc != 0;
        if (rc || got == 0) break;
        draw(ui, progress);
        rc = file_write(out, buffer, got);
        if (rc) break;
        if (count_copied(got, progress, ui, copied)) {
            rc = -2;
            break;
        }
    }
    pool_free(buffer);
    return rc;
}

// Gives out the owner and group of the source (from); notes it when it cannot.
// A new file belongs to this process's user and group: a file of those needs
// no call, but root gives every file away (the directory may have set another group).
void keep_owner(const HostIdentity& from, FileHandle out) {
    static const uid_t user = geteuid();
    static const gid_t group = getegid();
    if (user != 0 && from.uid == user && from.gid == group) return;
    if (set_owner(out, from.uid, from.gid) != 0) note_not_kept(LOSS_OWNER);
}

// The same for paths (a link itself, not its target).
void keep_owner(const std::string& source, const std::string& target) {
    HostIdentity from, to;
    if (host_identity(source, from) != 0 || host_identity(target, to) != 0) return;
    if ((from.uid != to.uid || from.gid != to.gid) && set_owner(target, from.uid, from.gid) != 0)
        note_not_kept(LOSS_OWNER);
}

// Copies the data of in to out: inside the host while it can, and by reading
// and writing for the rest. expected is the size the source was found with;
// a sparse source keeps its holes.
int copy_data(FileHandle in, FileHandle out, uint64_t expected, bool sparse, CopyProgress* progress,
              FileOpUi& ui, uint64_t& copied, bool& readFailed) {
    readFailed = false;
    int rc = 0;
    if (sparse) {
        rc = file_copy_sparse(in, out, expected,
                              [&](uint64_t n) { return count_copied(n, progress, ui, copied); });
        if (rc) return rc;
    }
    while (copied < expected) {
        uint64_t got = 0;
        draw(ui, progress);
        rc = file_copy_chunk(in, out, COPY_CHUNK, got);
        if (rc == ERR_NOT_SUPPORTED) break; // reading and writing go on from here
        if (rc) return rc;
        if (got == 0) break; // shorter than it was, or a host that copies nothing
        if (count_copied(got, progress, ui, copied)) return -2;
    }
    // The end, made sure of by a read: most files end here with nothing read.
    char probe[END_PROBE];
    size_t got = 0;
    rc = file_read(in, probe, sizeof probe, got);
    readFailed = rc != 0;
    if (rc || got == 0) return rc;
    rc = file_write(out, probe, got);
    if (rc) return rc;
    if (count_copied(got, progress, ui, copied)) return -2;
    return read_and_write(in, out, progress, ui, copied, readFailed);
}

// A second name of an inode copied before becomes a second name of its copy;
// 0, or an error code when the link cannot be made (the file is then copied).
int link_to_copy(const std::string& first, const std::string& target, bool overwrite, FileOpUi& ui,
                 CopyRecord& record) {
    return put_in_place([&] { return make_hard_link(first, target); }, target, overwrite, ui,
                        record);
}

int copy_file(const std::string& source, const std::string& target, bool overwrite,
              CopyProgress* progress, FileOpUi& ui, CopyRecord& record) {
    FileHandle in;
    int rc = file_open_read(source, in);
    if (rc) {
        record.sourceFault = true;
        return rc;
    }
    // Names of one inode stay names of one inode.
    HostIdentity id;
    bool known = host_identity(in, id) == 0;
    bool linked = known && id.links > 1;
    std::string first = linked ? copied_inode_target(id) : std::string();
    if (!first.empty()) {
        rc = link_to_copy(first, target, overwrite, ui, record);
        if (rc == 0 || rc == -1 || record.targetExists) {
            file_close(in);
            if (rc == 0 && progress) progress->done += record.source.size;
            return rc;
        }
        note_not_kept(LOSS_HARD_LINKS);
    }
    // A move compares the open file with itself after the reading; a copy
    // takes what the path query gave.
    FileInfo before = record.source;
    std::vector<ExtAttr> attrs;
    if (record.verify) rc = file_query_info(in, before);
    if (rc == 0) rc = read_ext_attrs(in, attrs);
    if (rc) {
        file_close(in);
        record.sourceFault = true;
        return rc;
    }
    // Holes stay holes: such a file gets no room set aside beforehand.
    bool sparse = known && id.blocks * 512 < id.size && file_has_holes(in, before.size);
    std::string temporary; // stays empty for a file without a name
    FileHandle out;
    if (before.size >= UNNAMED_BELOW || file_create_unnamed(target, out) != 0) {
        rc = create_temporary(target, sparse ? 0 : before.size, temporary, out);
        if (rc) {
            file_close(in);
            return rc;
        }
    }
    if (!attrs.empty()) rc = write_ext_attrs(out, attrs);
    uint64_t copied = 0;
    if (rc == 0) {
        bool readFailed = false;
        rc = copy_data(in, out, before.size, sparse, progress, ui, copied, readFailed);
        record.sourceFault = readFailed;
    }
    FileInfo after, written;
    record.source.atime = before.atime;
    if (rc == 0 && record.verify && file_query_info(in, after) == 0) {
        // Attribute bits as the path query gave them (hidden by name included),
        // the access time from before the reading, the rest from after it.
        record.source.size = after.size;
        record.source.mode = after.mode;
        record.source.mtime = after.mtime;
        record.source.atime = before.atime;
        record.changed = after.size != before.size || after.mtime.sec != before.mtime.sec ||
                         after.mtime.nsec != before.mtime.nsec || copied != before.size;
    }
    if (rc == 0 && known) keep_owner(id, out);
    if (rc == 0 && linked && first.empty()) remember_copied_inode(id, target);
    // A network file system may end a dead connection's reads as the end of
    // the file and tell the error only at the close.
    int inClose = file_close(in);
    if (rc == 0 && inClose != 0) {
        rc = inClose;
        record.sourceFault = true;
    }
    // A move removes the source next: the copy must be on the disk first.
    if (rc == 0 && record.flush) rc = file_flush(out);
    if (rc == 0) {
        apply_copied_info(out, record.source, last_component(target));
        // A move's copy must hold every byte that was read.
        if (record.verify && (file_query_info(out, written) != 0 || written.size != copied))
            rc = ERR_WRITE_FAULT;
    }
    if (temporary.empty()) {
        // Named only now, complete; a failed close takes the name back.
        if (rc == 0)
            rc = put_in_place([&] { return file_link_new(out, target); }, target, overwrite, ui,
                              record);
        int closeRc = file_close(out);
        if (rc == 0 && closeRc != 0) {
            remove_file(target);
            rc = closeRc;
        }
        return rc;
    }
    int closeRc = file_close(out);
    if (rc == 0) rc = closeRc;
    if (rc == 0)
        rc = put_in_place([&] { return move_path(temporary, target); }, target, overwrite, ui,
                          record);
    if (rc != 0) discard(temporary);
    return rc;
}

int copy_link(const std::string& source, const std::string& target, bool overwrite, FileOpUi& ui,
              CopyRecord& record) {
    std::string pointsTo;
    int rc = read_link(source, pointsTo);
    if (rc) {
        record.sourceFault = true;
        return rc;
    }
    FileInfo info;
    if (exists(target, info)) {
        record.targetExists = true;
        if (!overwrite) return ERR_ACCESS_DENIED;
    }
    std::string temporary;
    for (int attempt = 0; attempt < TEMP_ATTEMPTS; attempt++) {
        temporary = temporary_name(target, attempt);
        rc = make_link(pointsTo, temporary);
        if (rc != ERR_ACCESS_DENIED) break;
    }
    if (rc) return rc;
    keep_owner(source, temporary);
    rc = put_in_place([&] { return move_path(temporary, target); }, target, overwrite, ui, record);
    if (rc) remove_file(temporary);
    return rc;
}

// A FIFO, socket or device node made anew. A device node that only root may
// make is noted and left (1).
int copy_special(const std::string& source, const std::string& target, bool overwrite, FileOpUi& ui,
                 const FileInfo& info, CopyRecord& record) {
    HostIdentity id;
    int rc = host_identity(source, id);
    if (rc) {
        record.sourceFault = true;
        return rc;
    }
    FileInfo existing;
    if (exists(target, existing)) {
        record.targetExists = true;
        if (!overwrite || same_file(source, target)) return ERR_ACCESS_DENIED;
        int deleted = delete_file(target, DELETE_SILENT, ui);
        if (deleted <= 0) return deleted < 0 ? -1 : 1;
    }
    rc = make_special(target, info.kind, info.mode, id.rdev);
    bool device = info.kind == FileKind::CharDevice || info.kind == FileKind::BlockDevice;
    if (rc == ERR_ACCESS_DENIED && device && !exists(target, existing)) {
        note_not_kept(LOSS_DEVICE);
        return 1;
    }
    if (rc) return rc;
    keep_owner(source, target);
    copy_ext_attrs(source, target);
    apply_copied_info(target, info);
    return 0;
}

int copy_directory(const std::string& source, const std::string& target, bool overwrite,
                   CopyProgress* progress, FileOpUi& ui, const FileInfo& sourceInfo,
                   CopyRecord& record) {
    if (path_inside(target, source)) return ERR_CIRCULARITY_REQUESTED;
    int rc = make_dir(target);
    FileInfo info;
    if (rc == ERR_ACCESS_DENIED && exists(target, info)) {
        record.targetExists = true;
        if (!overwrite || same_file(source, target)) return rc;
        if (!(info.attributes & ATTR_DIRECTORY) || info.isLink) {
            int deleted = delete_file(target, DELETE_SILENT, ui);
            if (deleted <= 0) return deleted < 0 ? -1 : 1;
            rc = make_dir(target);
        } else {
            rc = 0; // an existing directory takes the children
        }
    }
    if (rc) return rc;
    FileInfo made;
    bool tracked = query_path_info(target, made) == 0;
    if (tracked) madeDirectories.emplace_back(made.device, made.inode);

    bool madeNow = !record.targetExists; // nothing in it yet
    bool incomplete = false, fromChild = false;
    int result = list_directory(source, [&](const FileInfo& r) -> int {
        fromChild = true;
        if (stop(ui)) return -2;
        std::string childSource = join_path(source, r.name);
        if (is_real_directory(r) &&
            std::find(madeDirectories.begin(), madeDirectories.end(),
                      std::make_pair(r.device, r.inode)) != madeDirectories.end())
            return 0;
        CopyProgress fresh{0, r.size};
        CopyProgress* childProgress = progress && progress->total != 0 ? progress : &fresh;
        ItemHints hints;
        hints.source = &r;
        hints.targetMissing = madeNow;
        hints.flush = record.flush;
        int child = copy_one(childSource, join_path(target, r.name), 1, 1, childProgress, nullptr,
                             ui, hints);
        if (child == 1) incomplete = true;
        return child == 1 ? 0 : child;
    });
    if (result && !fromChild) record.sourceFault = true;
    if (tracked) madeDirectories.pop_back();
    // Owner, times and permissions last: the children would change them.
    keep_owner(source, target);
    copy_ext_attrs(source, target);
    apply_copied_info(target, sourceInfo);
    if (result) return result;
    return incomplete ? 1 : 0;
}

} // namespace

int copy_path(const std::string& source, const std::string& target, bool overwrite,
              CopyProgress* progress, FileOpUi& ui, CopyRecord* recordOut) {
    OperationScope scope;
    CopyRecord local;
    CopyRecord& record = recordOut ? *recordOut : local;
    bool verify = record.verify, flush = record.flush, seenMissing = record.targetSeenMissing;
    const FileInfo* known = record.knownSource;
    record = CopyRecord();
    record.verify = verify;
    record.flush = flush;
    draw(ui, progress);
    FileInfo info;
    int rc = 0;
    if (known)
        info = *known;
    else
        rc = query_path_info(source, info);
    if (rc) {
        record.sourceFault = true;
        return rc;
    }
    record.source = info;
    record.isLink = info.isLink;
    record.isDirectory = (info.attributes & ATTR_DIRECTORY) && !info.isLink;
    if (info.isLink) return copy_link(source, target, overwrite, ui, record);
    if (record.isDirectory)
        return copy_directory(source, target, overwrite, progress, ui, info, record);
    // Never opened: made anew.
    if (is_special(info.kind)) return copy_special(source, target, overwrite, ui, info, record);
    FileInfo existing;
    if (!seenMissing && exists(target, existing)) {
        record.targetExists = true;
        if (!overwrite) return ERR_ACCESS_DENIED;
        if (same_file(source, target)) return ERR_ACCESS_DENIED;
    }
    rc = copy_file(source, target, overwrite, progress, ui, record);
    if (rc == 0 && progress) progress->filesDone++;
    return rc;
}
