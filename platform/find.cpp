/*
 * Runs find-first/next. find_first splits the pattern into a directory and a name, checks the
 * drive, and builds the FindState that the handle points to. collect first gives out the pending
 * names (an exact name found by lstat, or "." and ".."), then reads the open directory stream. It
 * turns each name into a record through info_of_host and filters it by pattern and attribute mask.
 * A stream error is held in the state and returned only when no record is left to give.
 */
#include "platform/find.h"

#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

#include "platform/files_host.h"

using namespace files_host;

namespace {

// Case-insensitive wildcard match of the whole name: * any run, ? one character.
bool wild_match(const char* p, const char* n) {
    // star marks the pattern just past the last '*', and back marks where in the name that star
    // began; on a mismatch the star takes one more character and matching retries, so "a*c"
    // against "abbc" moves back until "c" meets "c".
    const char* star = nullptr;
    const char* back = nullptr;
    while (*n) {
        if (*p == '*') {
            star = ++p;
            back = n;
        } else if (*p && (*p == '?' || std::tolower(static_cast<unsigned char>(*p)) ==
                                           std::tolower(static_cast<unsigned char>(*n)))) {
            p++;
            n++;
        } else if (star) {
            p = star;
            n = ++back;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "abc*" matches "abc".
    while (*p == '*')
        p++;
    return *p == 0;
}

bool has_wildcards(const std::string& s) {
    return s.find_first_of("*?") != std::string::npos;
}

// Applies the may-have / must-have attribute mask.
bool mask_accepts(uint16_t mask, uint16_t attributes) {
    const uint16_t special = ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY;
    // A hidden, system or directory bit that the low byte does not allow rejects the record; other
    // attribute bits never do.
    if (attributes & special & ~mask) return false;
    // The high byte lists attributes every record must carry.
    uint16_t must = mask >> 8;
    return (attributes & must) == must;
}

} // namespace

// --- Find ---

struct FindState {
    DIR* dir = nullptr;
    std::string hostDir;
    std::string pattern;
    uint16_t mask = 0;
    bool fat = false;
    std::vector<std::string> pending; // names to deliver before the directory stream
    bool streamDone = false;
    int readError = 0; // a failure of the directory stream, told after its last record
};
bool find_pattern_match(const std::string& pattern, const std::string& name) {
    // A pattern ending in ".*" is retried without it against undotted names, so "*.*" matches
    // "readme" through "*".
    if (wild_match(pattern.c_str(), name.c_str())) return true;
    // "*.*" and "x.*" also take names without an extension.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
        name.find('.') == std::string::npos)
        return wild_match(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
    return false;
}

namespace {

// Collects up to maxRecords matching records of a find.
int collect(FindState& fs, std::vector<FileInfo>& records, int maxRecords) {
    records.clear();
    // A request for fewer than one record still collects one.
    if (maxRecords < 1) maxRecords = 1;
    while (int(records.size()) < maxRecords) {
        std::string name;
        if (!fs.pending.empty()) {
            name = fs.pending.front();
            // Taking from the front keeps queue order, so the dot entries come before streamed
            // names.
            fs.pending.erase(fs.pending.begin());
        } else if (!fs.streamDone && fs.dir) {
            // Clearing errno lets a null from readdir tell end of stream (errno still 0) apart
            // from a read failure.
            errno = 0;
            struct dirent* e = readdir(fs.dir);
            if (!e) {
                fs.streamDone = true;
                if (errno) fs.readError = error_from_errno(errno);
                continue;
            }
            // A find that wants directories only passes over what the entry's
            // type already tells is none (links and unknown types are looked at).
            if ((fs.mask & ATTR_MUST_HAVE_DIRECTORY) && e->d_type != DT_DIR &&
                e->d_type != DT_LNK && e->d_type != DT_UNKNOWN)
                continue;
            name = program_name(e->d_name);
            if (is_dot_or_dotdot(name) || !find_pattern_match(fs.pattern, name)) continue;
            // The host path uses the raw entry name, while the record carries its program_name
            // form.
            std::string host = (fs.hostDir == "/" ? "/" : fs.hostDir + "/") + e->d_name;
            FileInfo fi;
            // An entry that cannot be examined is skipped, not reported.
            if (info_of_host(host, name, fs.fat, fi, dirfd(fs.dir), e->d_name) != 0) continue;
            if (!mask_accepts(fs.mask, fi.attributes)) continue;
            records.push_back(std::move(fi));
            continue;
        } else {
            break;
        }
        // Pending names are program names, so host_name maps them back for the lookup.
        std::string host = (fs.hostDir == "/" ? "/" : fs.hostDir + "/") + host_name(name);
        FileInfo fi;
        if (info_of_host(host, name, fs.fat, fi) != 0) continue; // vanished meanwhile
        if (!mask_accepts(fs.mask, fi.attributes)) continue;
        records.push_back(std::move(fi));
    }
    if (!records.empty()) return 0;
    int failure = fs.readError;
    // Cleared so the stream error is told once; later calls return ERR_NO_MORE_FILES.
    fs.readError = 0;
    return failure ? failure : ERR_NO_MORE_FILES;
}

} // namespace

int find_first(const std::string& pattern, uint16_t mask, FindHandle& handle,
               std::vector<FileInfo>& records, int maxRecords) {
    handle = nullptr;
    records.clear();
    // Split into directory and name pattern.
    size_t cut = pattern.rfind('\\');
    std::string dirPart, namePart;
    if (cut != std::string::npos) {
        dirPart = pattern.substr(0, cut + 1);
        namePart = pattern.substr(cut + 1);
    } else if (pattern.size() >= 2 && pattern[1] == ':') {
        dirPart = pattern.substr(0, 2);
        namePart = pattern.substr(2);
    } else {
        namePart = pattern;
    }
    // A pattern ending in a separator names no entry.
    if (namePart.empty()) return ERR_NO_MORE_FILES;
    std::string fullDir, hostDir;
    int rc = full_program_path(dirPart.empty() ? "." : dirPart, fullDir);
    if (rc) return rc;
    rc = drive_ready(fullDir[0]);
    if (rc) return rc;
    to_host_path(fullDir, hostDir);

    auto* fs = new FindState;
    fs->hostDir = hostDir;
    fs->pattern = namePart;
    fs->mask = mask;
    fs->fat = on_fat(hostDir);
    bool root = is_root_path(fullDir);
    // A plain name that lstat finds is queued and the stream is never opened; when lstat fails,
    // the directory is scanned with that name as a case-insensitive pattern.
    if (!has_wildcards(namePart) && !is_dot_or_dotdot(namePart)) {
        // One name: the exact one when it exists, else a case-insensitive search.
        struct stat st;
        std::string host = (hostDir == "/" ? "/" : hostDir + "/") + host_name(namePart);
        if (lstat(host.c_str(), &st) == 0) {
            fs->pending.push_back(namePart);
            fs->streamDone = true;
        }
    }
    if (!fs->streamDone) {
        fs->dir = opendir(hostDir.c_str());
        if (!fs->dir) {
            int err = errno;
            delete fs;
            if (err == ENOENT || err == ENOTDIR) return ERR_PATH_NOT_FOUND;
            return error_from_errno(err);
        }
        // Dot entries are queued only outside a drive root and only when the pattern matches them,
        // as "*" does.
        if (!root) {
            for (const char* dot : {".", ".."})
                if (find_pattern_match(namePart, dot)) fs->pending.push_back(dot);
        }
    }
    rc = collect(*fs, records, maxRecords);
    // On failure the state is freed and the handle stays null.
    if (rc) {
        find_close(fs);
        return rc;
    }
    handle = fs;
    return 0;
}

int find_next(FindHandle handle, std::vector<FileInfo>& records, int maxRecords) {
    records.clear();
    if (!handle) return ERR_INVALID_HANDLE;
    return collect(*handle, records, maxRecords);
}

void find_close(FindHandle& handle) {
    if (!handle) return;
    if (handle->dir) closedir(handle->dir);
    delete handle;
    handle = nullptr;
}
