/*
 * Reads a mountinfo table into entries, picks the mounts that look like removable or network
 * drives, and tells whether a directory is a mount point. parse_mountinfo splits each line on
 * whitespace and takes the ID, major:minor and mount point from fixed fields, and the filesystem
 * type and source from the two fields after the "-" separator, undoing octal escapes.
 * is_drive_mount filters those entries by mount root and by source or type. is_mount_point does
 * not use the table: it compares statx results for a directory and its parent.
 */
#include "platform/mount_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>

#include "platform/drives_host.h"
#include "platform/errors.h"

using namespace drives_host;

namespace {

// Mount points in mountinfo are written with octal escapes (\040 for a blank).
std::string unescape_octal(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        // Needs exactly three octal digits with the first in 0-3, so the value fits a byte, e.g.
        // "\040" gives 32, a blank.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' &&
            s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            out += char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

} // namespace

namespace drives_host {

std::vector<MountEntry> parse_mountinfo(const std::string& text) {
    std::vector<MountEntry> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::vector<std::string> fields;
        std::string w;
        while (f >> w)
            fields.push_back(w);
        auto dash = std::find(fields.begin(), fields.end(), "-");
        // Lines with fewer than five fields, or fewer than two fields after "-" (or no "-" at
        // all), are skipped.
        if (fields.size() < 5 || fields.end() - dash < 3) continue;
        MountEntry m;
        m.id = std::strtoull(fields[0].c_str(), nullptr, 10);
        std::sscanf(fields[2].c_str(), "%u:%u", &m.major, &m.minor);
        m.mountPoint = unescape_octal(fields[4]);
        m.fsType = *(dash + 1);
        m.source = unescape_octal(*(dash + 2));
        out.push_back(m);
    }
    return out;
}

// A mount that stands for a removable or network drive.
bool is_drive_mount(const MountEntry& m) {
    static const char* const roots[] = {"/media/", "/run/media/", "/mnt/"};
    bool under = false;
    for (const char* r : roots)
        if (starts_with(m.mountPoint, r) && m.mountPoint.size() > std::strlen(r)) under = true;
    if (!under) return false;
    // A block-device source counts whatever the filesystem type.
    if (starts_with(m.source, "/dev/")) return true;
    static const char* const network[] = {"nfs",   "nfs4", "cifs", "smb3", "smbfs",
                                          "ncpfs", "ncp",  "afs",  "ceph", "glusterfs",
                                          "davfs", "9p",   "sshfs"};
    for (const char* t : network)
        if (m.fsType == t) return true;
    // Any FUSE filesystem counts as a network drive.
    return starts_with(m.fsType, "fuse.");
}

// True when hostDir is a mount point (its mount differs from its parent's).
bool is_mount_point(const std::string& dir) {
    struct statx a, b;
    // For example, "/home" gives "" and so "/". A name without '/' gets itself as its parent and
    // gives false.
    std::string parent = dir.substr(0, dir.rfind('/'));
    if (parent.empty()) parent = "/";
    if (statx(AT_FDCWD, dir.c_str(), 0, STATX_BASIC_STATS | STATX_MNT_ID, &a) != 0) return false;
    if (statx(AT_FDCWD, parent.c_str(), 0, STATX_BASIC_STATS | STATX_MNT_ID, &b) != 0) return false;
    // Mount IDs are compared only when the kernel returned them for both paths; otherwise
    // differing device numbers decide.
    if ((a.stx_mask & STATX_MNT_ID) && (b.stx_mask & STATX_MNT_ID))
        return a.stx_mnt_id != b.stx_mnt_id;
    return a.stx_dev_major != b.stx_dev_major || a.stx_dev_minor != b.stx_dev_minor;
}

} // namespace drives_host
