// Read-only archive mounts through archivemount.
#include "platform/archive_mount.h"

#include <unistd.h>

#include <cctype>

#include "platform/fuse_mount.h"
#include "platform/process.h"

namespace {

bool ends_with_nocase(const std::string& s, const char* suffix) {
    std::string t = suffix;
    if (s.size() < t.size()) return false;
    for (size_t i = 0; i < t.size(); i++)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - t.size() + i])) != t[i])
            return false;
    return true;
}

} // namespace

bool is_archive_name(const std::string& name) {
    static const char* const suffixes[] = {".tar",    ".tar.gz", ".tgz",     ".tar.bz2", ".tbz2",
                                           ".tar.xz", ".txz",    ".tar.zst", ".zip",     ".7z",
                                           ".iso",    ".cpio",   ".jar",     ".rar"};
    for (const char* s : suffixes)
        if (ends_with_nocase(name, s)) return true;
    return false;
}

ArchiveMountResult mount_archive(const std::string& archiveHost, std::string& mountHost,
                                 int timeoutMs) {
    std::string engine = find_program("archivemount");
    // Both the archivemount program and /dev/fuse must exist before any directory is made.
    if (engine.empty() || access("/dev/fuse", F_OK) != 0) return ARCHIVE_NO_ENGINE;
    std::string dir = make_mount_dir("archive");
    if (dir.empty()) return ARCHIVE_REFUSED;
    int rc = run_quietly({engine, "-o", "readonly,ro", archiveHost, dir}, timeoutMs);
    // A zero exit code alone is not taken as success; the directory must really be a mount point.
    if (rc != 0 || !is_mounted_here(dir)) {
        unmount_made(dir); // whatever half of it there is, and the directory
        return ARCHIVE_REFUSED;
    }
    // The recorded Archive mount is what archive_of_mount and archive_mounts find.
    record_mount(dir, archiveHost, MountKind::Archive);
    mountHost = dir;
    return ARCHIVE_MOUNTED;
}

void unmount_archive(const std::string& mountHost) {
    unmount_made(mountHost);
}

std::string archive_of_mount(const std::string& mountHost) {
    const MadeMount* m = made_mount_at(mountHost);
    // Returns "" for a directory not made by mount_archive, including a remote mount.
    return m && m->kind == MountKind::Archive ? m->source : "";
}

std::vector<std::string> archive_mounts() {
    std::vector<std::string> out;
    for (const MadeMount& m : made_mounts())
        if (m.kind == MountKind::Archive) out.push_back(m.dir);
    return out;
}
