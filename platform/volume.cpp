/*
 * Answers volume questions for a program path or a bare drive such as "C:": file system name,
 * serial, label and disk space. Each query first maps the path to a host directory. statx's mount
 * id then picks the entry in /proc/self/mountinfo that gives the type, mount point and device,
 * with statfs's type number as fallback. The serial comes from a FAT ioctl or a hash, the label
 * from /dev/disk/by-label, and the space from statvfs.
 */
#include "platform/volume.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/drives_host.h"
#include "platform/errors.h"
#include "platform/mount_table.h"

using namespace drives_host;

namespace {

// Asks statx for a mount id that is never reused (newer kernels).
constexpr unsigned kStatxMntIdUnique = 0x4000;
// Host directory a volume query is about: the drive's directory for "X:",
// else the path itself. 0, 15 or 21.
int volume_target(const std::string& programPath, std::string& host) {
    // A bare drive names its root, so the drive's mapped directory is used as it is.
    if (programPath.size() == 2 && programPath[1] == ':') {
        int rc = drive_ready(programPath[0]);
        if (rc) return rc;
        drive_host_dir(programPath[0], host);
        return 0;
    }
    std::string full;
    // Other paths are made absolute first, so full[0] is the drive letter checked next.
    int rc = full_program_path(programPath, full);
    if (rc) return rc;
    rc = drive_ready(full[0]);
    if (rc) return rc;
    return to_host_path(full, host);
}

const MountEntry* mount_by_id(const std::vector<MountEntry>& mounts, uint64_t id) {
    for (const MountEntry& m : mounts)
        if (m.id == id) return &m;
    return nullptr;
}

// The file system type name from statfs's magic number, when mountinfo cannot tell.
std::string type_from_magic(long magic) {
    struct Magic {
        unsigned long magic;
        const char* name;
    };
    static const Magic table[] = {
        {0xEF53, "ext4"},        {0x4d44, "vfat"},      {0x6969, "nfs"},
        {0x01021994, "tmpfs"},   {0x9123683E, "btrfs"}, {0x58465342, "xfs"},
        {0x794c7630, "overlay"}, {0x564c, "ncpfs"},     {0xFF534D42, "cifs"},
        {0xFE534D42, "smb3"},    {0x2011BAB0, "exfat"}, {0x5346544e, "ntfs"},
        {0x65735546, "fuse"},    {0x9fa0, "proc"},      {0x62656572, "sysfs"},
        {0xF2F52010, "f2fs"},    {0x3153464a, "jfs"},   {0x52654973, "reiserfs"},
        {0x9660, "iso9660"},     {0x15013346, "udf"},   {0x73717368, "squashfs"},
    };
    for (const Magic& m : table)
        if (m.magic == static_cast<unsigned long>(magic)) return m.name;
    // Unknown numbers come back as lowercase hex, e.g. 0x1234 as "1234".
    char buf[20];
    std::snprintf(buf, sizeof buf, "%lx", static_cast<unsigned long>(magic));
    return buf;
}

// Folds the eight bytes of v into h, lowest first, by xor then multiply; chained calls hash
// several values in order.
uint32_t fnv1a(uint32_t h, uint64_t v) {
    for (int i = 0; i < 8; i++) {
        h ^= uint32_t(v & 0xFF);
        h *= 16777619u;
        v >>= 8;
    }
    return h;
}

// udev writes blanks and other bytes of a label as \xNN.
std::string unescape_hex(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        // Needs all four characters: "My\x20Disk" becomes "My Disk", while a backslash not
        // followed by x and two hex digits is copied as it is.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 3]))) {
            out += char(std::strtol(s.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The label of the block device (major, minor) or of the device named source.
std::string label_of(unsigned major, unsigned minor, const std::string& source) {
    // Without that directory there is no label.
    DIR* d = opendir("/dev/disk/by-label");
    if (!d) return "";
    dev_t want = makedev(major, minor);
    dev_t sourceDev = 0;
    struct stat st;
    // A link matching the source's device node also counts, besides the mount's own major:minor.
    if (starts_with(source, "/dev/") && stat(source.c_str(), &st) == 0 && S_ISBLK(st.st_mode))
        sourceDev = st.st_rdev;
    std::string label;
    while (struct dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::string link = std::string("/dev/disk/by-label/") + e->d_name;
        // stat follows the link to the device node; the first match wins.
        if (stat(link.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) continue;
        if (st.st_rdev == want || (sourceDev && st.st_rdev == sourceDev)) {
            label = unescape_hex(e->d_name);
            break;
        }
    }
    closedir(d);
    return label;
}

// A volume serial: the FAT volume id where there is one; else a hash of the
// file system id and the creation time of the mount's root directory (a new
// file system mounted there has another), or of the mount's unique id.
uint32_t volume_serial(const std::string& host, const std::string& mountRoot, bool fat) {
    // Only FAT has an id to read; any failure falls through to the hash.
    if (fat) {
        int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            uint32_t id = 0;
            int rc = ioctl(fd, FAT_IOCTL_GET_VOLUME_ID, &id);
            close(fd);
            if (rc == 0) return id;
        }
    }
    // Each source that answers is mixed in; those that fail are skipped.
    uint32_t h = 2166136261u;
    struct statfs sf;
    if (statfs(host.c_str(), &sf) == 0) {
        uint64_t fsid;
        std::memcpy(&fsid, &sf.f_fsid, sizeof fsid);
        h = fnv1a(h, fsid);
    }
    struct statx root;
    // Birth time of the mount root, where the file system records it.
    if (statx(AT_FDCWD, mountRoot.c_str(), 0, STATX_BTIME, &root) == 0 &&
        (root.stx_mask & STATX_BTIME)) {
        h = fnv1a(h, uint64_t(root.stx_btime.tv_sec));
        h = fnv1a(h, root.stx_btime.tv_nsec);
    } else if (statx(AT_FDCWD, host.c_str(), 0, kStatxMntIdUnique | STATX_MNT_ID, &root) == 0) {
        h = fnv1a(h, root.stx_mnt_id);
        h = fnv1a(h, makedev(root.stx_dev_major, root.stx_dev_minor));
    }
    // Keeps a hashed serial from being 0 or all ones; a FAT id is returned as read.
    if (h == 0 || h == 0xFFFFFFFFu) h ^= 0x5A5A5A5Au;
    return h;
}

} // namespace
// Upper-cases the host type, cut to 9 characters, after three families are named: "vfat" gives
// FAT, "nfs4" gives NFS, and "fuse.example" gives EXAMPLE.
std::string fs_display_name(const std::string& hostType) {
    std::string t = hostType;
    std::transform(t.begin(), t.end(), t.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (t == "vfat" || t == "msdos" || t == "fat" || t == "umsdos") return "FAT";
    if (t == "nfs" || t == "nfs4") return "NFS";
    if (t == "ncpfs" || t == "ncp") return "NETWARE";
    // Only when a name follows the dot; a bare "fuse." stays.
    if (starts_with(t, "fuse.") && t.size() > 5) t = t.substr(5);
    std::transform(t.begin(), t.end(), t.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return t.substr(0, 9);
}

// Runs the whole query, serial and label included, for the name alone.
int query_fs_name(const std::string& programPath, std::string& fsName) {
    VolumeInfo info;
    int rc = query_volume(programPath, info);
    if (rc == 0) fsName = info.fsName;
    return rc;
}

int query_volume(const std::string& programPath, VolumeInfo& info) {
    std::string host;
    int rc = volume_target(programPath, host);
    if (rc) return rc;
    struct statx sx;
    if (statx(AT_FDCWD, host.c_str(), 0, STATX_BASIC_STATS | STATX_MNT_ID, &sx) != 0) {
        int err = errno;
        // A missing path counts as a drive not ready.
        return err == ENOENT ? ERR_NOT_READY : error_from_errno(err);
    }
    // 0 when the kernel did not fill the mount id; then no entry is looked up.
    uint64_t mntId = (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0;
    // Read on each call, so mounts made since are seen.
    std::vector<MountEntry> mounts = parse_mountinfo(read_text_file("/proc/self/mountinfo"));
    const MountEntry* m = mntId ? mount_by_id(mounts, mntId) : nullptr;
    std::string type;
    if (m) {
        type = m->fsType;
    } else {
        struct statfs sf;
        if (statfs(host.c_str(), &sf) != 0) return error_from_errno(errno);
        type = type_from_magic(sf.f_type);
    }
    info.fsName = fs_display_name(type);
    // Without an entry the path itself stands for the mount root.
    info.serial = volume_serial(host, m ? m->mountPoint : host, info.fsName == "FAT");
    info.label = m ? label_of(m->major, m->minor, m->source) : "";
    return 0;
}

int query_disk_space(const std::string& programPath, DiskSpace& space) {
    std::string host;
    int rc = volume_target(programPath, host);
    if (rc) return rc;
    struct statvfs sv;
    if (statvfs(host.c_str(), &sv) != 0) {
        int err = errno;
        return err == ENOENT ? ERR_NOT_READY : error_from_errno(err);
    }
    // Fragment size when set, else block size.
    uint64_t unit = sv.f_frsize ? sv.f_frsize : sv.f_bsize;
    space.unitSize = unit;
    space.totalUnits = sv.f_blocks;
    // Blocks free for unprivileged users, not every free block.
    space.freeUnits = sv.f_bavail;
    // Unit 4096 gives 512-byte sectors, 8 per unit; unit 1000 is not a multiple of 512 and gives
    // one 1000-byte sector per unit.
    space.bytesPerSector = unit >= 512 && unit % 512 == 0 ? 512 : uint32_t(unit);
    space.sectorsPerUnit = uint32_t(unit / space.bytesPerSector);
    return 0;
}
