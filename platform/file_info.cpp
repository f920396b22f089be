/*
 * Builds FileInfo records from host stat data, and writes size, attributes, mode and times back to
 * host objects. Permissions are judged for the process's effective user and groups. The hidden,
 * system and archive flags live in the FAT attribute byte on FAT file systems, and elsewhere in an
 * xattr holding the letters H, S and A; dot names count as hidden. Reads go through info_of_host,
 * fed by fill_from_stat and stored_flags. Writes go through apply_info, which truncates, then
 * applies attributes and mode via apply_attributes, then sets times, in that order.
 */
#include "platform/file_info.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "platform/files_host.h"

using namespace files_host;

namespace files_host {

bool is_dot_or_dotdot(const std::string& n) {
    return n == "." || n == "..";
}

// --- Permissions of this user ---

bool in_group(gid_t gid) {
    // The group list is read once and kept for the life of the process. The effective gid is
    // appended, as getgroups need not list it. If the second getgroups fails, the list holds only
    // the effective gid.
    static std::vector<gid_t> groups = [] {
        std::vector<gid_t> g;
        int n = getgroups(0, nullptr);
        if (n > 0) {
            g.resize(size_t(n));
            n = getgroups(n, g.data());
            g.resize(n > 0 ? size_t(n) : 0);
        }
        g.push_back(getegid());
        return g;
    }();
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// Whether this user has permission bit (4 read, 2 write, 1 execute).
bool may(const struct stat& st, unsigned bit, uid_t euid) {
    // For root, any class holding the bit is enough: write (2) checks 0222.
    if (euid == 0) return (st.st_mode & (bit | bit << 3 | bit << 6)) != 0;
    // Exactly one class applies, owner before group before others. An owner lacking the owner bit
    // is refused even when others have it.
    if (st.st_uid == euid) return (st.st_mode & (bit << 6)) != 0;
    if (in_group(st.st_gid)) return (st.st_mode & (bit << 3)) != 0;
    return (st.st_mode & bit) != 0;
}

// --- Stored attribute flags ---

// "HSA" letters <-> attribute bits.
uint16_t flags_from_text(const char* text, ssize_t n) {
    uint16_t bits = 0;
    // Letters other than H, S and A are ignored. n bounds the scan, so the text needs no
    // terminating NUL.
    for (ssize_t i = 0; i < n; i++) {
        switch (text[i]) {
        case 'H':
            bits |= ATTR_HIDDEN;
            break;
        case 'S':
            bits |= ATTR_SYSTEM;
            break;
        case 'A':
            bits |= ATTR_ARCHIVE;
            break;
        default:
            break;
        }
    }
    return bits;
}

std::string flags_to_text(uint16_t bits) {
    std::string t;
    if (bits & ATTR_HIDDEN) t += 'H';
    if (bits & ATTR_SYSTEM) t += 'S';
    if (bits & ATTR_ARCHIVE) t += 'A';
    return t;
}

// Stored flags of an object: the FAT byte, else the xattr; 0 when none.
uint16_t stored_flags(const Target& t, bool fat) {
    // On FAT the attribute byte is masked to the four attribute bits, so read-only can come from
    // here too. A failed read gives 0.
    if (fat) {
        uint32_t a = 0;
        if (t.fat_attributes(a, false) == 0)
            return uint16_t(a & (ATTR_READONLY | ATTR_HIDDEN | ATTR_SYSTEM | ATTR_ARCHIVE));
        return 0;
    }
    char buf[16];
    ssize_t n = t.get_xattr(kAttribXattr, buf, sizeof buf);
    // An empty or missing xattr (n <= 0) counts as no flags stored.
    return n > 0 ? flags_from_text(buf, n) : 0;
}

FileKind kind_of(mode_t m) {
    if (S_ISDIR(m)) return FileKind::Directory;
    if (S_ISFIFO(m)) return FileKind::Fifo;
    if (S_ISSOCK(m)) return FileKind::Socket;
    if (S_ISCHR(m)) return FileKind::CharDevice;
    if (S_ISBLK(m)) return FileKind::BlockDevice;
    return FileKind::Regular;
}

// Fills the fields that come from a stat of the target.
void fill_from_stat(const struct stat& st, FileInfo& fi) {
    fi.kind = kind_of(st.st_mode);
    bool dir = S_ISDIR(st.st_mode);
    // Only regular files report a size; directories, devices and FIFOs show 0. allocated counts
    // 512-byte blocks for every kind.
    fi.size = S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
    fi.allocated = uint64_t(st.st_blocks) * 512;
    fi.mode = st.st_mode & 07777;
    static const uid_t euid = geteuid(); // the program never changes its user
    // Directories are never marked executable, even though their search permission is the execute
    // bit.
    fi.executable = !dir && may(st, 1, euid);
    fi.mtime = {int64_t(st.st_mtim.tv_sec), int32_t(st.st_mtim.tv_nsec)};
    fi.atime = {int64_t(st.st_atim.tv_sec), int32_t(st.st_atim.tv_nsec)};
    fi.device = uint64_t(st.st_dev);
    fi.inode = uint64_t(st.st_ino);
    pack_date_time(fi.mtime.sec, fi.date, fi.time);
    fi.uid = uint32_t(st.st_uid);
    fi.gid = uint32_t(st.st_gid);
    fi.attributes = dir ? ATTR_DIRECTORY : 0;
    // Read-only means this user cannot write, which is not the same as the mode bits alone.
    if (!may(st, 2, euid)) fi.attributes |= ATTR_READONLY;
    // fi.name must be set before the call for a dot name to come out hidden. "." and ".." are
    // never hidden by this rule.
    if (!fi.name.empty() && fi.name[0] == '.' && !is_dot_or_dotdot(fi.name))
        fi.attributes |= ATTR_HIDDEN;
}

// The stored flags of an entry of an open directory, without walking its
// path again where the kernel can (getxattrat, Linux 6.13); -1 where it cannot.
int stored_flags_at(int dirFd, const char* hostName) {
#if defined(__x86_64__) || defined(__aarch64__)
    // Set only after ENOSYS, so later calls skip the kernel at once. EINVAL and EPERM fall back
    // for the current call only.
    static bool unavailable = false;
    if (unavailable) return -1;
    struct {
        uint64_t value;
        uint32_t size;
        uint32_t flags;
    } args;
    char buf[16];
    args.value = uint64_t(uintptr_t(buf));
    args.size = sizeof buf;
    args.flags = 0;
    constexpr long getxattrat_call = 464;
    // The args block gives the kernel the buffer and its size; a non-negative result is the length
    // of the value read.
    long n = syscall(getxattrat_call, dirFd, hostName, 0, kAttribXattr, &args, sizeof args);
    if (n >= 0) return n > 0 ? flags_from_text(buf, size_t(n)) : 0;
    if (errno == ENOSYS || errno == EINVAL || errno == EPERM) {
        unavailable = errno == ENOSYS;
        return -1;
    }
    // Any other error counts as no flags, so the caller does not fall back to reading by path.
    return 0; // no flags stored (ENODATA, ENOTSUP, ...)
#else
    (void)dirFd;
    (void)hostName;
    return -1;
#endif
}

// Information of hostPath (its last component named name), links followed;
// with dirFd the entry is looked at as hostName in that open directory.
int info_of_host(const std::string& hostPath, const std::string& name, bool fat, FileInfo& fi,
                 int dirFd, const char* hostName) {
    fi = FileInfo();
    fi.name = program_name(name);
    struct stat lst, st;
    // The directory fd is used only when both it and a name are given; otherwise the full host
    // path is looked at.
    int at = dirFd >= 0 && hostName ? dirFd : AT_FDCWD;
    const char* entry = at == AT_FDCWD ? hostPath.c_str() : hostName;
    if (fstatat(at, entry, &lst, AT_SYMLINK_NOFOLLOW) != 0) return error_for_path(errno, hostPath);
    if (S_ISLNK(lst.st_mode)) {
        fi.isLink = true;
        // When the link's target cannot be reached, the entry keeps the link's own stat data and
        // gets kind Missing.
        if (fstatat(at, entry, &st, 0) != 0) {
            // Dangling: the link's own dates, nothing behind it.
            fill_from_stat(lst, fi);
            fi.kind = FileKind::Missing;
            fi.size = 0;
            fi.executable = false;
            return 0;
        }
        fi.linkToDir = S_ISDIR(st.st_mode);
    } else {
        st = lst;
    }
    fill_from_stat(st, fi);
    // Stored flags are read only for regular files and directories, including those reached
    // through a link.
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return 0;
    // stored_flags_at is tried only off FAT and with a directory fd. A result of -1, or having no
    // fd, falls back to reading by path.
    int flags = !fat && at != AT_FDCWD ? stored_flags_at(at, entry) : -1;
    if (flags < 0) {
        Target t;
        t.path = hostPath;
        flags = stored_flags(t, fat);
    }
    fi.attributes |= uint16_t(flags);
    return 0;
}

bool on_fat(const std::string& hostPath) {
    struct statfs sf;
    // A failed statfs counts as not FAT.
    return statfs(hostPath.c_str(), &sf) == 0 && long(sf.f_type) == kMsdosMagic;
}

std::string last_component(const std::string& hostPath) {
    size_t slash = hostPath.rfind('/');
    return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

// With no slash the parent is "."; for "/a" the parent is "/".
std::string parent_of(const std::string& hostPath) {
    size_t slash = hostPath.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : hostPath.substr(0, slash);
}

// Writes the stored flags (hidden, system, archive) of an object. A file
// that is read-only for its owner is made writable for the moment, as the
// xattr needs write permission.
int write_stored_flags(const Target& t, uint16_t bits) {
    std::string text = flags_to_text(bits);
    // An empty flag set removes the xattr, and an xattr that is already missing (ENODATA) counts
    // as done.
    auto attempt = [&]() {
        if (!text.empty()) return t.set_xattr(kAttribXattr, text);
        int rc = t.remove_xattr(kAttribXattr);
        return rc != 0 && errno == ENODATA ? 0 : rc;
    };
    int rc = attempt();
    // The retry is made only for the owner of a file without S_IWUSR. S_IWUSR is added, the write
    // is retried, and the old mode is put back. The retry's errno is saved across that chmod, so
    // the mapping below sees it.
    if (rc != 0 && (errno == EACCES || errno == EPERM)) {
        struct stat st;
        if (t.do_stat(st) == 0 && st.st_uid == geteuid() && !(st.st_mode & S_IWUSR) &&
            t.do_chmod((st.st_mode & 07777) | S_IWUSR) == 0) {
            rc = attempt();
            int err = errno;
            t.do_chmod(st.st_mode & 07777);
            errno = err;
        }
    }
    if (rc == 0) return 0;
    if (errno == ENOTSUP || errno == EOPNOTSUPP) return ERR_NOT_SUPPORTED;
    return error_from_errno(errno);
}

// The file system type of an object on device dev; the last answer is
// trusted for a second (copies ask once per file).
long fs_magic_on(const Target& t, dev_t dev) {
    static dev_t lastDev = 0;
    static long lastMagic = 0;
    static int64_t lastTime = -1;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    int64_t ms = int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    // A cached answer is reused for the same device within 1000 ms. A magic of 0 is never cached.
    if (lastTime >= 0 && dev == lastDev && ms - lastTime < 1000) return lastMagic;
    long magic = t.fs_magic();
    if (magic != 0) {
        lastDev = dev;
        lastMagic = magic;
        lastTime = ms;
    }
    return magic;
}

// Sets attributes (and with mode, permission bits) on an object named name.
int apply_attributes(const Target& t, const std::string& name, uint16_t attributes, bool withMode,
                     uint32_t mode) {
    struct stat st;
    if (t.do_stat(st) != 0) return error_from_errno(errno);
    bool dir = S_ISDIR(st.st_mode);
    bool readOnly = attributes & ATTR_READONLY;
    // On FAT the four attribute bits go straight into the attribute byte, plus the directory bit
    // for directories. The mode argument is not applied there.
    if (fs_magic_on(t, st.st_dev) == kMsdosMagic) {
        uint32_t a = attributes & (ATTR_READONLY | ATTR_HIDDEN | ATTR_SYSTEM | ATTR_ARCHIVE);
        if (dir) a |= ATTR_DIRECTORY;
        if (t.fat_attributes(a, true) != 0) return error_from_errno(errno);
        return 0;
    }
    bool dotName = !name.empty() && name[0] == '.' && !is_dot_or_dotdot(name);
    // Clearing hidden on a dot name is refused with 5. For such a name hidden comes from the name
    // and is not written to the xattr.
    if (dotName && !(attributes & ATTR_HIDDEN))
        return ERR_ACCESS_DENIED; // a dot name is always hidden
    uint16_t want = attributes & (ATTR_SYSTEM | ATTR_ARCHIVE);
    if (!dotName) want |= attributes & ATTR_HIDDEN;
    // The xattr is written only when it differs from what is stored. Special files hold no flags,
    // so asking for any on them gives 50.
    if ((S_ISREG(st.st_mode) || dir) && stored_flags(t, false) != want) {
        int rc = write_stored_flags(t, want);
        if (rc) return rc;
    } else if (!S_ISREG(st.st_mode) && !dir && want) {
        return ERR_NOT_SUPPORTED;
    }
    // Read-only is expressed in the mode. With it, every write bit is cleared. Without it, if the
    // new mode leaves this user unable to write, owner write is added, and a non-root non-owner
    // also gets the group or others write bit. Example: the owner asking mode 0444 without
    // read-only gets 0644.
    mode_t m = withMode ? mode_t(mode & 07777) : mode_t(st.st_mode & 07777);
    struct stat probe = st;
    probe.st_mode = (st.st_mode & ~mode_t(07777)) | m;
    if (readOnly) {
        m &= ~mode_t(0222);
    } else if (!may(probe, 2)) {
        m |= S_IWUSR;
        if (geteuid() != 0 && st.st_uid != geteuid()) {
            // Write permission through group or others.
            m |= in_group(st.st_gid) ? S_IWGRP : S_IWOTH;
        }
    }
    // chmod is skipped when the mode would not change.
    if (m != (st.st_mode & 07777) && t.do_chmod(m) != 0) return error_from_errno(errno);
    return 0;
}

int apply_info(const Target& t, const std::string& name, const FileInfo& info, unsigned what) {
    if (what & INFO_SIZE) {
        // The size is changed before attributes and mode, while the current permissions still
        // hold.
        if (t.do_truncate(info.size) != 0) return error_from_errno(errno);
    }
    if (what & (INFO_ATTRIBUTES | INFO_MODE)) {
        uint16_t attributes = info.attributes;
        if (!(what & INFO_ATTRIBUTES)) {
            // Keep the present attribute bits, change the mode only.
            FileInfo cur;
            struct stat st;
            if (t.do_stat(st) != 0) return error_from_errno(errno);
            cur.name = name;
            fill_from_stat(st, cur);
            attributes = uint16_t(cur.attributes | stored_flags(t, t.fs_magic() == kMsdosMagic));
            struct stat probe = st;
            // Read-only follows from whether the new mode lets this user write. For the owner,
            // 0444 gives read-only, so apply_attributes does not add write back.
            probe.st_mode = (st.st_mode & ~mode_t(07777)) | (info.mode & 07777);
            attributes =
                uint16_t((attributes & ~ATTR_READONLY) | (may(probe, 2) ? 0 : ATTR_READONLY));
        }
        int rc = apply_attributes(t, name, attributes, (what & INFO_MODE) != 0, info.mode);
        if (rc) return rc;
    }
    if (what & INFO_TIMES) {
        struct timespec ts[2];
        // Both the access and the modification time are taken from info; neither is left as it
        // was.
        ts[0] = {time_t(info.atime.sec), long(info.atime.nsec)};
        ts[1] = {time_t(info.mtime.sec), long(info.mtime.nsec)};
        if (t.do_utimens(ts) != 0) return error_from_errno(errno);
    }
    return 0;
}

} // namespace files_host

// Program path to host path: expand to a full program path, check its drive is ready, then map to
// the host.
int resolve_host(const std::string& programPath, std::string& hostPath) {
    std::string full;
    int rc = full_program_path(programPath, full);
    if (rc) return rc;
    rc = drive_ready(full[0]);
    if (rc) return rc;
    return to_host_path(full, hostPath);
}

void pack_date_time(int64_t sec, uint16_t& date, uint16_t& time) {
    time_t t = time_t(sec);
    struct tm tm;
    // Times before 1980, or that localtime cannot convert, give 1 January 1980 00:00: day 1 in
    // bits 0-4 and month 1 in bits 5-8.
    if (!localtime_r(&t, &tm) || tm.tm_year < 80) {
        date = (1 << 5) | 1;
        time = 0;
        return;
    }
    // Times after the end of 2107 are clamped to 31 December 2107 23:59:59, the last moment the
    // 7-bit year field holds.
    if (tm.tm_year > 207) {
        tm.tm_year = 207;
        tm.tm_mon = 11;
        tm.tm_mday = 31;
        tm.tm_hour = 23;
        tm.tm_min = 59;
        tm.tm_sec = 59;
    }
    // Example: 15 March 2024 14:30:46 gives date (44<<9)|(3<<5)|15 = 22639 and time
    // (14<<11)|(30<<5)|23 = 29655. Seconds are kept in 2-second units, and a leap second 60 counts
    // as 59.
    date = uint16_t(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    time = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (std::min(tm.tm_sec, 59) / 2));
}

// --- Path information ---

int query_path_info(const std::string& path, FileInfo& info) {
    std::string host;
    int rc = resolve_host(path, host);
    if (rc) return rc;
    std::string full;
    // Its result is not checked, as resolve_host has just succeeded with the same path. A root
    // path gets an empty name, so no dot rule applies to it.
    full_program_path(path, full);
    std::string name = is_root_path(full) ? "" : last_component(host);
    return info_of_host(host, name, on_fat(host), info);
}

int set_path_info(const std::string& path, const FileInfo& info, unsigned what) {
    std::string host;
    int rc = resolve_host(path, host);
    if (rc) return rc;
    struct stat st;
    // stat follows links, so a missing target is reported before any change, as 2 or 3 from the
    // parent check.
    if (stat(host.c_str(), &st) != 0) return error_for_path(errno, host);
    Target t;
    t.path = host;
    return apply_info(t, last_component(host), info, what);
}

int set_path_attributes(const std::string& path, uint16_t attributes) {
    FileInfo info;
    info.attributes = attributes;
    return set_path_info(path, info, INFO_ATTRIBUTES);
}

int read_link(const std::string& path, std::string& target) {
    std::string host;
    int rc = resolve_host(path, host);
    if (rc) return rc;
    // readlink does not report the full length, so a result that fills the buffer may be cut
    // short. The buffer doubles from 256 bytes until the result is shorter than it.
    std::vector<char> buf(256);
    for (;;) {
        ssize_t n = readlink(host.c_str(), buf.data(), buf.size());
        // EINVAL means the path is not a link, reported as 87.
        if (n < 0) return errno == EINVAL ? ERR_INVALID_PARAMETER : error_for_path(errno, host);
        if (size_t(n) < buf.size()) {
            target.assign(buf.data(), size_t(n));
            return 0;
        }
        buf.resize(buf.size() * 2);
    }
}

int make_link(const std::string& target, const std::string& path) {
    std::string host;
    int rc = resolve_host(path, host);
    if (rc) return rc;
    // target is stored as given, never resolved or checked; only the new link's own path is
    // resolved.
    if (symlink(target.c_str(), host.c_str()) != 0) return error_for_path(errno, host);
    return 0;
}

// --- For the other host file modules ---

uint16_t host_stored_flags(const std::string& hostPath, bool fat) {
    // Other host modules call these wrappers with host paths, so they reach the helpers without
    // going through program paths.
    Target t;
    t.path = hostPath;
    return stored_flags(t, fat);
}

int host_path_info(const std::string& hostPath, const std::string& name, bool fat, FileInfo& info) {
    return info_of_host(hostPath, name, fat, info);
}

bool host_on_fat(const std::string& hostPath) {
    return on_fat(hostPath);
}
