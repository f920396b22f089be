/*
 * Implements the program's file calls on a Linux host: path queries and setters, wildcard finds,
 * reading, writing and copying by handle, and removing, making and moving names. Each call first
 * turns a program path into a host path through resolve_host. FileInfo records are built by
 * info_of_host and fill_from_stat, which turn a stat into packed dates and attribute bits and then
 * add the hidden, system and archive flags stored in the FAT attribute byte or in the kAttribXattr
 * xattr. Target lets apply_info write the same way to an open descriptor or to a path. A find
 * keeps its state in a heap FindState that find_first creates, collect advances and find_close
 * frees.
 */
#include "platform/files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/files_host.h"

namespace {

// The statfs f_type value that sends attribute reads and writes to the msdos ioctls instead of the
// xattr; on_fat, fs_magic_on, apply_info and file_query_info all compare against it.
constexpr long kMsdosMagic = 0x4d44;

// These two names are never hidden even though they begin with a dot; collect also drops the
// host's own entries of these names and delivers its own from pending.
bool is_dot_or_dotdot(const std::string& n) {
    return n == "." || n == "..";
}

// --- Permissions of this user ---

bool in_group(gid_t gid) {
    // The supplementary groups plus the effective group are read on the first call and kept in a
    // static for the rest of the process. getgroups(0) gives the count and the second call fills
    // the list; if either fails, the list holds only the effective group.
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
bool may(const struct stat& st, unsigned bit, uid_t euid = geteuid()) {
    // Root gets the bit if owner, group or others have it: with mode 0444 and bit 2 the mask is
    // 0222, nothing matches, so root counts as read-only too. For anyone else only the first
    // matching class decides, so an owner of a 0066 file has no write even though group and others
    // do.
    if (euid == 0) return (st.st_mode & (bit | bit << 3 | bit << 6)) != 0;
    if (st.st_uid == euid) return (st.st_mode & (bit << 6)) != 0;
    if (in_group(st.st_gid)) return (st.st_mode & (bit << 3)) != 0;
    return (st.st_mode & bit) != 0;
}

// --- Stored attribute flags ---

// "HSA" letters <-> attribute bits.
uint16_t flags_from_text(const char* text, ssize_t n) {
    // Unknown letters are ignored and order does not matter, so "SH" and "HS" both give
    // hidden|system. Read-only is never taken from the text.
    uint16_t bits = 0;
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

// Letters always come out in the order H, S, A; an empty string means none of the three, which
// write_stored_flags turns into removing the xattr.
std::string flags_to_text(uint16_t bits) {
    std::string t;
    if (bits & ATTR_HIDDEN) t += 'H';
    if (bits & ATTR_SYSTEM) t += 'S';
    if (bits & ATTR_ARCHIVE) t += 'A';
    return t;
}

// One object the info calls work on: an open descriptor, else a host path
// (symbolic links followed).
struct Target {
    // A descriptor of 0 or more selects the descriptor form of every call below; path is used only
    // while fd is -1.
    int fd = -1;
    std::string path;

    int do_stat(struct stat& st) const {
        return fd >= 0 ? fstat(fd, &st) : stat(path.c_str(), &st);
    }
    long fs_magic() const {
        struct statfs sf;
        int rc = fd >= 0 ? fstatfs(fd, &sf) : statfs(path.c_str(), &sf);
        // Gives 0 when statfs fails, so a failure is never taken for FAT.
        return rc == 0 ? long(sf.f_type) : 0;
    }
    ssize_t get_xattr(const char* name, void* buf, size_t n) const {
        return fd >= 0 ? fgetxattr(fd, name, buf, n) : getxattr(path.c_str(), name, buf, n);
    }
    int set_xattr(const char* name, const std::string& v) const {
        return fd >= 0 ? fsetxattr(fd, name, v.data(), v.size(), 0)
                       : setxattr(path.c_str(), name, v.data(), v.size(), 0);
    }
    int remove_xattr(const char* name) const {
        return fd >= 0 ? fremovexattr(fd, name) : removexattr(path.c_str(), name);
    }
    int do_chmod(mode_t m) const { return fd >= 0 ? fchmod(fd, m) : chmod(path.c_str(), m); }
    int do_truncate(uint64_t size) const {
        return fd >= 0 ? ftruncate(fd, off_t(size)) : truncate(path.c_str(), off_t(size));
    }
    int do_utimens(const struct timespec ts[2]) const {
        return fd >= 0 ? futimens(fd, ts) : utimensat(AT_FDCWD, path.c_str(), ts, 0);
    }
    // The FAT attribute byte through the msdos ioctl; -1 with errno on failure.
    int fat_attributes(uint32_t& attr, bool set) const {
        // Without a descriptor the path is opened only for the ioctl; O_NONBLOCK keeps the open of
        // a FIFO from waiting. errno is saved around close so the caller sees the ioctl's error.
        int f = fd;
        if (f < 0) f = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (f < 0) return -1;
        int rc = ioctl(f, set ? FAT_IOCTL_SET_ATTRIBUTES : FAT_IOCTL_GET_ATTRIBUTES, &attr);
        int err = errno;
        if (f != fd) close(f);
        errno = err;
        return rc;
    }
};

// Stored flags of an object: the FAT byte, else the xattr; 0 when none.
uint16_t stored_flags(const Target& t, bool fat) {
    // On FAT read-only comes from the byte as well; the mask keeps the four attribute bits and
    // drops the directory and any other bits. A failed ioctl counts as no flags.
    if (fat) {
        uint32_t a = 0;
        if (t.fat_attributes(a, false) == 0)
            return uint16_t(a & (ATTR_READONLY | ATTR_HIDDEN | ATTR_SYSTEM | ATTR_ARCHIVE));
        return 0;
    }
    char buf[16];
    // A missing xattr, one longer than the buffer, or an empty one all give 0 flags.
    ssize_t n = t.get_xattr(kAttribXattr, buf, sizeof buf);
    return n > 0 ? flags_from_text(buf, n) : 0;
}

// Symbolic links never reach here, because callers pass a stat of the target; any kind not listed
// counts as Regular.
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
    // attributes is overwritten below, so stored flags must be ORed in after this call, as
    // info_of_host, apply_info and file_query_info do.
    fi.kind = kind_of(st.st_mode);
    bool dir = S_ISDIR(st.st_mode);
    // Only regular files report a size; directories, FIFOs, sockets and devices report 0.
    fi.size = S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
    // st_blocks counts 512-byte units whatever the file system's block size, so 8 blocks give 4096
    // bytes.
    fi.allocated = uint64_t(st.st_blocks) * 512;
    fi.mode = st.st_mode & 07777;
    static const uid_t euid = geteuid(); // the program never changes its user
    fi.executable = !dir && may(st, 1, euid);
    fi.mtime = {int64_t(st.st_mtim.tv_sec), int32_t(st.st_mtim.tv_nsec)};
    fi.atime = {int64_t(st.st_atim.tv_sec), int32_t(st.st_atim.tv_nsec)};
    fi.device = uint64_t(st.st_dev);
    fi.inode = uint64_t(st.st_ino);
    pack_date_time(fi.mtime.sec, fi.date, fi.time);
    fi.uid = uint32_t(st.st_uid);
    fi.gid = uint32_t(st.st_gid);
    fi.attributes = dir ? ATTR_DIRECTORY : 0;
    // Read-only follows what this user may do, not a stored flag: a 0444 file of this user is
    // read-only, and so is it for root, since may then finds no write bit at all.
    if (!may(st, 2, euid)) fi.attributes |= ATTR_READONLY;
    // Hidden depends on fi.name, so callers must set the name before calling.
    if (!fi.name.empty() && fi.name[0] == '.' && !is_dot_or_dotdot(fi.name))
        fi.attributes |= ATTR_HIDDEN;
}

// The stored flags of an entry of an open directory, without walking its
// path again where the kernel can (getxattrat, Linux 6.13); -1 where it cannot.
int stored_flags_at(int dirFd, const char* hostName) {
#if defined(__x86_64__) || defined(__aarch64__)
    // After one ENOSYS the static flag stops every later attempt in this process; EINVAL and EPERM
    // fall back to the path lookup for this call only.
    static bool unavailable = false;
    if (unavailable) return -1;
    struct {
        uint64_t value;
        uint32_t size;
        uint32_t flags;
    } args;
    char buf[16];
    // The kernel writes the value into buf, 16 bytes as in stored_flags.
    args.value = uint64_t(uintptr_t(buf));
    args.size = sizeof buf;
    args.flags = 0;
    constexpr long getxattrat_call = 464;
    long n = syscall(getxattrat_call, dirFd, hostName, 0, kAttribXattr, &args, sizeof args);
    // n is the length of the value; an empty value gives no flags.
    if (n >= 0) return n > 0 ? flags_from_text(buf, size_t(n)) : 0;
    if (errno == ENOSYS || errno == EINVAL || errno == EPERM) {
        unavailable = errno == ENOSYS;
        return -1;
    }
    // Any other error counts as no flags stored and does not fall back, so the path is not walked
    // again.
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
                 int dirFd = -1, const char* hostName = nullptr) {
    // Cleared first so that no field of an earlier record survives; name is set before
    // fill_from_stat because that call reads it for the dot rule.
    fi = FileInfo();
    fi.name = program_name(name);
    struct stat lst, st;
    // With an open directory and an entry name, lookups are relative to that directory; otherwise
    // hostPath is used from the current directory.
    int at = dirFd >= 0 && hostName ? dirFd : AT_FDCWD;
    const char* entry = at == AT_FDCWD ? hostPath.c_str() : hostName;
    // The no-follow stat comes first to learn whether the name is a link; a link is then described
    // by its target, with isLink set.
    if (fstatat(at, entry, &lst, AT_SYMLINK_NOFOLLOW) != 0) return error_for_path(errno, hostPath);
    if (S_ISLNK(lst.st_mode)) {
        fi.isLink = true;
        // If following fails, the link is dangling: it is filled from the link's own stat, marked
        // Missing with size 0, and no stored flags are read.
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
    // FIFOs, sockets and devices get only the directory, read-only and hidden bits that stat and
    // the name give.
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return 0;
    // The directory-relative xattr read is tried only for non-FAT entries of an open directory; -1
    // falls back to a path lookup, which on FAT reads the attribute byte.
    int flags = !fat && at != AT_FDCWD ? stored_flags_at(at, entry) : -1;
    if (flags < 0) {
        Target t;
        t.path = hostPath;
        flags = stored_flags(t, fat);
    }
    // On FAT this can add read-only on top of the bit derived from permissions.
    fi.attributes |= uint16_t(flags);
    return 0;
}

// A failing statfs counts as not FAT.
bool on_fat(const std::string& hostPath) {
    struct statfs sf;
    return statfs(hostPath.c_str(), &sf) == 0 && long(sf.f_type) == kMsdosMagic;
}

// "/a/b" gives "b", "b" gives "b", and "/a/" gives an empty string.
std::string last_component(const std::string& hostPath) {
    size_t slash = hostPath.rfind('/');
    return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

// "/a/b" gives "/a", "/b" gives "/", and a name with no slash gives ".".
std::string parent_of(const std::string& hostPath) {
    size_t slash = hostPath.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : hostPath.substr(0, slash);
}

// Case-insensitive wildcard match of the whole name: * any run, ? one character.
bool wild_match(const char* p, const char* n) {
    // star remembers the pattern just after the last *, back the name position that * was last
    // tried at; on a mismatch the * takes one more character. For "a*c" against "abc": 'a'
    // matches, * is recorded, 'c' fails on 'b', so * takes "b" and 'c' matches 'c'. Trailing stars
    // are skipped at the end, so an empty name matches only a pattern of stars.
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
    while (*p == '*')
        p++;
    return *p == 0;
}

// Only * and ? count; any other name is first looked up literally by find_first.
bool has_wildcards(const std::string& s) {
    return s.find_first_of("*?") != std::string::npos;
}

// Applies the may-have / must-have attribute mask.
bool mask_accepts(uint16_t mask, uint16_t attributes) {
    // A hidden, system or directory bit of the entry must also be in the mask's low byte, or the
    // entry is dropped; read-only and archive always pass. Every high-byte bit must be present.
    // With mask 0x1010 a hidden directory (0x12) fails because 0x02 is not allowed, and a plain
    // file fails the must-have test.
    const uint16_t special = ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY;
    if (attributes & special & ~mask) return false;
    uint16_t must = mask >> 8;
    return (attributes & must) == must;
}

// Writes the stored flags (hidden, system, archive) of an object. A file
// that is read-only for its owner is made writable for the moment, as the
// xattr needs write permission.
int write_stored_flags(const Target& t, uint16_t bits) {
    // An empty text removes the xattr, and a missing one (ENODATA) counts as success, so clearing
    // flags that were never stored works.
    std::string text = flags_to_text(bits);
    auto attempt = [&]() {
        if (!text.empty()) return t.set_xattr(kAttribXattr, text);
        int rc = t.remove_xattr(kAttribXattr);
        return rc != 0 && errno == ENODATA ? 0 : rc;
    };
    int rc = attempt();
    // Only when this user owns the file and lacks owner write is S_IWUSR added for the retry; the
    // original bits are put back afterwards, keeping the retry's errno.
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
    // A file system without user xattrs gets its own code, so a flag that cannot be stored is
    // reported rather than lost.
    if (errno == ENOTSUP || errno == EOPNOTSUPP) return ERR_NOT_SUPPORTED;
    return error_from_errno(errno);
}

// The file system type of an object on device dev; the last answer is
// trusted for a second (copies ask once per file).
long fs_magic_on(const Target& t, dev_t dev) {
    // One cached answer for the whole process, keyed on device and valid for 1000 ms of the
    // monotonic clock; failed lookups (0) are not cached. Copying 500 files on one device within a
    // second does a single statfs.
    static dev_t lastDev = 0;
    static long lastMagic = 0;
    static int64_t lastTime = -1;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    int64_t ms = int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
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
    // stat follows links, so a link's target gets the attributes.
    if (t.do_stat(st) != 0) return error_from_errno(errno);
    bool dir = S_ISDIR(st.st_mode);
    bool readOnly = attributes & ATTR_READONLY;
    // On FAT the whole byte is written at once, the directory bit included for a directory; the
    // mode argument is not used there.
    if (fs_magic_on(t, st.st_dev) == kMsdosMagic) {
        uint32_t a = attributes & (ATTR_READONLY | ATTR_HIDDEN | ATTR_SYSTEM | ATTR_ARCHIVE);
        if (dir) a |= ATTR_DIRECTORY;
        if (t.fat_attributes(a, true) != 0) return error_from_errno(errno);
        return 0;
    }
    bool dotName = !name.empty() && name[0] == '.' && !is_dot_or_dotdot(name);
    // A name like ".profile" is hidden by its name, so a request to make it not hidden is refused;
    // its hidden bit is then not stored in the xattr.
    if (dotName && !(attributes & ATTR_HIDDEN))
        return ERR_ACCESS_DENIED; // a dot name is always hidden
    uint16_t want = attributes & (ATTR_SYSTEM | ATTR_ARCHIVE);
    if (!dotName) want |= attributes & ATTR_HIDDEN;
    // Only regular files and directories store flags, and the xattr is written only when it
    // differs, so an unchanged request needs no write and no temporary chmod. Other kinds fail
    // only if some flag is asked for.
    if ((S_ISREG(st.st_mode) || dir) && stored_flags(t, false) != want) {
        int rc = write_stored_flags(t, want);
        if (rc) return rc;
    } else if (!S_ISREG(st.st_mode) && !dir && want) {
        return ERR_NOT_SUPPORTED;
    }
    mode_t m = withMode ? mode_t(mode & 07777) : mode_t(st.st_mode & 07777);
    struct stat probe = st;
    probe.st_mode = (st.st_mode & ~mode_t(07777)) | m;
    // Read-only clears all write bits, for example 0664 becomes 0444, and wins over a mode that
    // grants write. Otherwise, if this user could not write under the new mode, owner write is
    // added, and for a non-owner also group or other write: another user's 0444 file in one of our
    // groups becomes 0464.
    if (readOnly) {
        m &= ~mode_t(0222);
    } else if (!may(probe, 2)) {
        m |= S_IWUSR;
        if (geteuid() != 0 && st.st_uid != geteuid()) {
            // Write permission through group or others.
            m |= in_group(st.st_gid) ? S_IWGRP : S_IWOTH;
        }
    }
    // chmod runs only when the bits change.
    if (m != (st.st_mode & 07777) && t.do_chmod(m) != 0) return error_from_errno(errno);
    return 0;
}

int apply_info(const Target& t, const std::string& name, const FileInfo& info, unsigned what) {
    // Size first, then attributes and mode, then times last, so the truncation's own update of the
    // write time does not override the given one. A failing step returns at once, and earlier
    // steps stay done.
    if (what & INFO_SIZE) {
        if (t.do_truncate(info.size) != 0) return error_from_errno(errno);
    }
    if (what & (INFO_ATTRIBUTES | INFO_MODE)) {
        uint16_t attributes = info.attributes;
        // Mode alone: the attributes are rebuilt from the present state, and read-only is
        // recomputed against the new mode. For this user's 0444 file and new mode 0644 the
        // read-only bit is dropped, so apply_attributes sets 0644 rather than stripping write
        // again.
        if (!(what & INFO_ATTRIBUTES)) {
            // Keep the present attribute bits, change the mode only.
            FileInfo cur;
            struct stat st;
            if (t.do_stat(st) != 0) return error_from_errno(errno);
            cur.name = name;
            fill_from_stat(st, cur);
            attributes = uint16_t(cur.attributes | stored_flags(t, t.fs_magic() == kMsdosMagic));
            struct stat probe = st;
            probe.st_mode = (st.st_mode & ~mode_t(07777)) | (info.mode & 07777);
            attributes =
                uint16_t((attributes & ~ATTR_READONLY) | (may(probe, 2) ? 0 : ATTR_READONLY));
        }
        int rc = apply_attributes(t, name, attributes, (what & INFO_MODE) != 0, info.mode);
        if (rc) return rc;
    }
    if (what & INFO_TIMES) {
        struct timespec ts[2];
        // ts[0] is access and ts[1] modification, as utimensat and futimens expect; nanoseconds
        // are passed in full.
        ts[0] = {time_t(info.atime.sec), long(info.atime.nsec)};
        ts[1] = {time_t(info.mtime.sec), long(info.mtime.nsec)};
        if (t.do_utimens(ts) != 0) return error_from_errno(errno);
    }
    return 0;
}

} // namespace

// --- Find ---

struct FindState {
    // Stays null when the exact-name lookup in find_first made the directory stream unnecessary.
    DIR* dir = nullptr;
    std::string hostDir;
    std::string pattern;
    uint16_t mask = 0;
    bool fat = false;
    std::vector<std::string> pending; // names to deliver before the directory stream
    // Set when readdir returned null or when no stream is needed.
    bool streamDone = false;
    int readError = 0; // a failure of the directory stream, told after its last record
};

// Returns the error of the first step that fails; full[0] is the drive letter given to
// drive_ready.
int resolve_host(const std::string& programPath, std::string& hostPath) {
    std::string full;
    int rc = full_program_path(programPath, full);
    if (rc) return rc;
    rc = drive_ready(full[0]);
    if (rc) return rc;
    return to_host_path(full, hostPath);
}

// Local time. A failed conversion or a year before 1980 gives (1<<5)|1, month 1 day 1 of year
// offset 0. Years are capped at 2107-12-31 23:59:59, the most the 7-bit year field holds. For
// 2024-03-15 14:30:45: date = 44<<9 | 3<<5 | 15 = 22639, time = 14<<11 | 30<<5 | 22 = 29654; a
// leap second 60 is clamped to 59, giving 29.
void pack_date_time(int64_t sec, uint16_t& date, uint16_t& time) {
    time_t t = time_t(sec);
    struct tm tm;
    if (!localtime_r(&t, &tm) || tm.tm_year < 80) {
        date = (1 << 5) | 1;
        time = 0;
        return;
    }
    if (tm.tm_year > 207) {
        tm.tm_year = 207;
        tm.tm_mon = 11;
        tm.tm_mday = 31;
        tm.tm_hour = 23;
        tm.tm_min = 59;
        tm.tm_sec = 59;
    }
    date = uint16_t(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    time = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (std::min(tm.tm_sec, 59) / 2));
}

// "*.*" against "README" fails the plain match, but the pattern ends in ".*" and the name has no
// dot, so "*" is matched and succeeds; "x.*" takes "x" the same way.
bool find_pattern_match(const std::string& pattern, const std::string& name) {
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
    // maxRecords below 1 counts as 1. With at least one record the result is 0; otherwise a held
    // read error is told once, then ERR_NO_MORE_FILES.
    records.clear();
    if (maxRecords < 1) maxRecords = 1;
    while (int(records.size()) < maxRecords) {
        std::string name;
        if (!fs.pending.empty()) {
            name = fs.pending.front();
            fs.pending.erase(fs.pending.begin());
        } else if (!fs.streamDone && fs.dir) {
            // readdir returns null both at the end and on an error; only a cleared errno tells
            // them apart.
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
            // Matching uses the program name, while the lookup uses the host name through the open
            // directory's descriptor; entries whose lookup fails are skipped.
            name = program_name(e->d_name);
            if (is_dot_or_dotdot(name) || !find_pattern_match(fs.pattern, name)) continue;
            std::string host = (fs.hostDir == "/" ? "/" : fs.hostDir + "/") + e->d_name;
            FileInfo fi;
            if (info_of_host(host, name, fs.fat, fi, dirfd(fs.dir), e->d_name) != 0) continue;
            if (!mask_accepts(fs.mask, fi.attributes)) continue;
            records.push_back(std::move(fi));
            continue;
        } else {
            break;
        }
        // Pending names are program names, turned back into host names and looked up by path
        // without the directory descriptor.
        std::string host = (fs.hostDir == "/" ? "/" : fs.hostDir + "/") + host_name(name);
        FileInfo fi;
        if (info_of_host(host, name, fs.fat, fi) != 0) continue; // vanished meanwhile
        if (!mask_accepts(fs.mask, fi.attributes)) continue;
        records.push_back(std::move(fi));
    }
    if (!records.empty()) return 0;
    int failure = fs.readError;
    fs.readError = 0;
    return failure ? failure : ERR_NO_MORE_FILES;
}

} // namespace

int find_first(const std::string& pattern, uint16_t mask, FindHandle& handle,
               std::vector<FileInfo>& records, int maxRecords) {
    // On every failure the handle is null and records empty; the FindState is either freed or
    // handed out.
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
    // A name without wildcards is tried as an exact host name with lstat, so a dangling link
    // counts; when found, only it is delivered and the directory is never opened. Otherwise the
    // full scan matches ignoring case, so "readme.txt" finds "README.TXT".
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
        // Outside a root, "." and ".." are queued first when the pattern matches them, since
        // collect drops the host's entries; "*" and "*.*" match both. A root gets neither.
        if (!root) {
            for (const char* dot : {".", ".."})
                if (find_pattern_match(namePart, dot)) fs->pending.push_back(dot);
        }
    }
    // A find without a first record closes itself, so a handle is only returned after at least one
    // record.
    rc = collect(*fs, records, maxRecords);
    if (rc) {
        find_close(fs);
        return rc;
    }
    handle = fs;
    return 0;
}

int find_next(FindHandle handle, std::vector<FileInfo>& records, int maxRecords) {
    records.clear();
    // Errors after the first batch leave the handle open; the caller still needs find_close.
    if (!handle) return ERR_INVALID_HANDLE;
    return collect(*handle, records, maxRecords);
}

// Takes the handle by reference and nulls it, so a second close does nothing.
void find_close(FindHandle& handle) {
    if (!handle) return;
    if (handle->dir) closedir(handle->dir);
    delete handle;
    handle = nullptr;
}

// --- Path information ---

int query_path_info(const std::string& path, FileInfo& info) {
    // The path is resolved twice: the host form for the lookup, the full program form only to tell
    // a root, which gets an empty name and so no dot rule.
    std::string host;
    int rc = resolve_host(path, host);
    if (rc) return rc;
    std::string full;
    full_program_path(path, full);
    std::string name = is_root_path(full) ? "" : last_component(host);
    return info_of_host(host, name, on_fat(host), info);
}

// The stat gives a missing path its path error before anything is written; the last host component
// is the name for the dot rule.
int set_path_info(const std::string& path, const FileInfo& info, unsigned what) {
    std::string host;
    int rc = resolve_host(path, host);
    if (rc) return rc;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return error_for_path(errno, host);
    Target t;
    t.path = host;
    return apply_info(t, last_component(host), info, what);
}

int set_path_attributes(const std::string& path, uint16_t attributes) {
    FileInfo info;
    // Only INFO_ATTRIBUTES is passed, so the other default fields, mode included, are not written.
    info.attributes = attributes;
    return set_path_info(path, info, INFO_ATTRIBUTES);
}

int read_link(const std::string& path, std::string& target) {
    std::string host;
    int rc = resolve_host(path, host);
    if (rc) return rc;
    // readlink neither ends the text with a null nor reports cutting it off; a result that fills
    // the buffer may be cut, so the buffer doubles, 256, 512, ..., until n is smaller. EINVAL
    // means the name is not a link.
    std::vector<char> buf(256);
    for (;;) {
        ssize_t n = readlink(host.c_str(), buf.data(), buf.size());
        if (n < 0) return errno == EINVAL ? ERR_INVALID_PARAMETER : error_for_path(errno, host);
        if (size_t(n) < buf.size()) {
            target.assign(buf.data(), size_t(n));
            return 0;
        }
        buf.resize(buf.size() * 2);
    }
}

// The target is stored exactly as given; only the link's own path is resolved.
int make_link(const std::string& target, const std::string& path) {
    std::string host;
    int rc = resolve_host(path, host);
    if (rc) return rc;
    if (symlink(target.c_str(), host.c_str()) != 0) return error_for_path(errno, host);
    return 0;
}

// --- Files by handle ---

namespace {

// Opens an existing regular file (never a FIFO, socket or device, which would
// block or act) and checks the open file is still one.
int open_regular(const std::string& path, int flags, FileHandle& handle) {
    std::string host;
    int rc = resolve_host(path, host);
    if (rc) return rc;
    // The stat refuses non-regular names before open; O_NONBLOCK covers a name swapped in between,
    // and the fstat checks what was really opened.
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return error_for_path(errno, host);
    if (!S_ISREG(st.st_mode)) return ERR_ACCESS_DENIED;
    int fd = open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return error_for_path(errno, host);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return ERR_ACCESS_DENIED;
    }
    fcntl(fd, F_SETFL, 0); // off again: O_NONBLOCK was the only status flag given
    handle.fd = fd;
    return 0;
}

} // namespace

int file_open_read(const std::string& path, FileHandle& handle) {
    return open_regular(path, O_RDONLY, handle);
}

namespace {

// Files from this size on are given their room on the disk when created;
// smaller ones only have the free space checked (a reservation costs more
// than their copy).
constexpr uint64_t kReserveFrom = 1u << 20;

// True when size bytes fit in the free space of a file system (unknown: true).
bool fits(const struct statvfs& sv, uint64_t size) {
    // f_bavail counts blocks free to unprivileged users in f_frsize units: 1000 blocks of 4096
    // take 4,096,000 bytes but not 4,096,001.
    return uint64_t(sv.f_bavail) * sv.f_frsize >= size;
}
bool fits(const std::string& hostPath, uint64_t size) {
    struct statvfs sv;
    // The parent directory is asked because the file may not exist yet; a failing statvfs counts
    // as fitting.
    return statvfs(parent_of(hostPath).c_str(), &sv) != 0 || fits(sv, size);
}
bool fits(int fd, uint64_t size) {
    struct statvfs sv;
    return fstatvfs(fd, &sv) != 0 || fits(sv, size);
}

// file_create of a name that must not exist: the exclusive open tells, and
// the reservation itself tells whether the size fits where the host can reserve.
int create_new(const std::string& host, uint64_t initialSize, FileHandle& handle) {
    // O_EXCL makes any existing name, a dangling link included, fail; EINVAL is taken as a bad
    // name.
    int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        int err = errno;
        return err == EINVAL ? ERR_INVALID_NAME : error_for_path(err, host);
    }
    bool full = false;
    if (initialSize >= kReserveFrom) {
        // FALLOC_FL_KEEP_SIZE reserves blocks without changing the file's length, which stays 0. A
        // failure that is not about space falls back to the free-space check; on disk full the new
        // file is removed.
        if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(initialSize)) != 0) {
            int err = errno;
            full = err == ENOSPC || err == EDQUOT || err == EFBIG || !fits(fd, initialSize);
        }
    } else if (initialSize > 0) {
        full = !fits(fd, initialSize);
    }
    if (full) {
        close(fd);
        unlink(host.c_str());
        return ERR_DISK_FULL;
    }
    handle.fd = fd;
    return 0;
}

} // namespace

int file_create(const std::string& path, uint64_t initialSize, bool replace, FileHandle& handle) {
    std::string host;
    int rc = resolve_host(path, host);
    if (rc) return rc;
    if (!replace) return create_new(host, initialSize, handle);
    struct stat st;
    // lstat, so a link is seen as itself; a missing name goes on to be created.
    if (lstat(host.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            // Replacing a link replaces the link, never writes through it.
            if (unlink(host.c_str()) != 0) return error_from_errno(errno);
        } else if (!S_ISREG(st.st_mode)) {
            return ERR_ACCESS_DENIED;
        } else if (!may(st, 2)) {
            return ERR_ACCESS_DENIED;
        }
    }
    // The free-space check comes before the open, so an existing file is not truncated when the
    // new size does not fit.
    if (initialSize > 0 && !fits(host, initialSize)) return ERR_DISK_FULL;
    // A link or a special file put there since the look above is never
    // written through: the open refuses the link, the check after it the rest.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
    int fd = open(host.c_str(), flags, 0666);
    if (fd < 0) {
        int err = errno;
        if (err == ELOOP) return ERR_ACCESS_DENIED;
        return err == EINVAL ? ERR_INVALID_NAME : error_for_path(err, host);
    }
    // Truncation waits until the object is known to be regular; O_TRUNC in the open would act
    // before that check.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ftruncate(fd, 0) != 0) {
        close(fd);
        return ERR_ACCESS_DENIED;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Only space errors undo the create; a reservation that is merely unsupported is ignored.
    if (initialSize > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(initialSize)) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
        close(fd);
        unlink(host.c_str());
        return ERR_DISK_FULL;
    }
    handle.fd = fd;
    return 0;
}

int file_open_write(const std::string& path, FileHandle& handle) {
    return open_regular(path, O_WRONLY, handle);
}

// One read, repeated only on EINTR; got may be less than size, and 0 means end of file.
int file_read(FileHandle handle, void* buffer, size_t size, size_t& got) {
    got = 0;
    for (;;) {
        ssize_t n = read(handle.fd, buffer, size);
        if (n >= 0) {
            got = size_t(n);
            return 0;
        }
        if (errno != EINTR) return error_from_errno(errno);
    }
}

// Loops over partial writes until every byte is written; EIO becomes a write fault.
int file_write(FileHandle handle, const void* buffer, size_t size) {
    const char* p = static_cast<const char*>(buffer);
    while (size > 0) {
        ssize_t n = write(handle.fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno == EIO ? ERR_WRITE_FAULT : error_from_errno(errno);
        }
        p += n;
        size -= size_t(n);
    }
    return 0;
}

// One copy_file_range call that moves both descriptors' offsets; got is 0 at the end of the input.
// Any failure other than a full disk or quota is reported as not supported.
int file_copy_chunk(FileHandle in, FileHandle out, uint64_t size, uint64_t& got) {
    got = 0;
    size_t want = size_t(std::min<uint64_t>(size, uint64_t(SSIZE_MAX)));
    for (;;) {
        ssize_t n = copy_file_range(in.fd, nullptr, out.fd, nullptr, want, 0);
        if (n >= 0) {
            got = uint64_t(n);
            return 0;
        }
        if (errno == EINTR) continue;
        return errno == ENOSPC || errno == EDQUOT ? ERR_DISK_FULL : ERR_NOT_SUPPORTED;
    }
}

// fdatasync forces the data and the metadata needed to read it back, such as the size.
int file_flush(FileHandle handle) {
    if (fdatasync(handle.fd) == 0) return 0;
    // A file system that has nothing to force (EINVAL, EROFS) has kept the data as it can.
    if (errno == EINVAL || errno == EROFS) return 0;
    return errno == EIO ? ERR_WRITE_FAULT : error_from_errno(errno);
}

int file_create_unnamed(const std::string& target, FileHandle& handle) {
    handle.fd = -1;
    // Naming the file later goes through /proc.
    static const bool procFds = access("/proc/self/fd", X_OK) == 0;
    std::string host;
    if (!procFds || resolve_host(target, host) != 0) return ERR_NOT_SUPPORTED;
    int fd = open(parent_of(host).c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return ERR_NOT_SUPPORTED;
    handle.fd = fd;
    return 0;
}

int file_link_new(FileHandle handle, const std::string& target) {
    std::string host;
    int rc = resolve_host(target, host);
    if (rc) return rc;
    char self[48];
    // Linking the descriptor's /proc entry with AT_SYMLINK_FOLLOW names the open file itself; an
    // existing target is refused with access denied and never replaced.
    snprintf(self, sizeof self, "/proc/self/fd/%d", handle.fd);
    if (linkat(AT_FDCWD, self, AT_FDCWD, host.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    int err = errno;
    return err == EEXIST ? ERR_ACCESS_DENIED : error_for_path(err, host);
}

// A descriptor has no name, so info.name decides the dot rule for hidden.
int file_set_info(FileHandle handle, const FileInfo& info, unsigned what) {
    Target t;
    t.fd = handle.fd;
    std::string name = info.name;
    return apply_info(t, name, info, what);
}

// name stays empty, so the dot rule never adds hidden; stored flags are read through the
// descriptor.
int file_query_info(FileHandle handle, FileInfo& info) {
    struct stat st;
    if (fstat(handle.fd, &st) != 0) return error_from_errno(errno);
    info = FileInfo();
    fill_from_stat(st, info);
    Target t;
    t.fd = handle.fd;
    info.attributes |= stored_flags(t, t.fs_magic() == kMsdosMagic);
    return 0;
}

int file_close(FileHandle& handle) {
    // The descriptor is marked -1 even when close fails; EINTR counts as closed.
    if (handle.fd < 0) return ERR_INVALID_HANDLE;
    int rc = close(handle.fd);
    handle.fd = -1;
    if (rc != 0 && errno != EINTR) return errno == EIO ? ERR_WRITE_FAULT : error_from_errno(errno);
    return 0;
}

// --- Names in directories ---

namespace {

// A read-only file is refused (as the old system did) where its owner could
// make it writable; the caller asks and clears the bit.
// fat: 1 on FAT, 0 not, -1 not known yet.
bool refuses_removal(const struct stat& st, const std::string& host, int fat) {
    // A non-root user who does not own the file is never refused here, and unlink decides. An
    // owner, or root, without write permission is refused; on FAT so is a file whose attribute
    // byte has read-only. fat -1 does the statfs only when it is needed.
    uid_t euid = geteuid();
    if (euid != 0 && st.st_uid != euid) return false;
    if (!may(st, 2, euid)) return true;
    if (fat < 0) fat = on_fat(host);
    if (!fat) return false;
    Target t;
    t.path = host;
    return (stored_flags(t, true) & ATTR_READONLY) != 0;
}

} // namespace

int remove_file(const std::string& path) {
    std::string host;
    int rc = resolve_host(path, host);
    if (rc) return rc;
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) return error_for_path(errno, host);
    // Directories are refused; links and special files are removed as themselves, with no
    // read-only check.
    if (S_ISDIR(st.st_mode)) return ERR_ACCESS_DENIED;
    if (S_ISREG(st.st_mode) && refuses_removal(st, host, -1)) return ERR_ACCESS_DENIED;
    if (unlink(host.c_str()) != 0) return error_for_path(errno, host);
    return 0;
}

int make_dir(const std::string& path) {
    std::string host;
    int rc = resolve_host(path, host);
    if (rc) return rc;
    // 0777 is reduced by the process umask.
    if (mkdir(host.c_str(), 0777) != 0) {
        int err = errno;
        if (err == ENOENT) return ERR_PATH_NOT_FOUND;
        return err == EINVAL ? ERR_INVALID_NAME : error_from_errno(err);
    }
    return 0;
}

int remove_dir(const std::string& path) {
    std::string host;
    int rc = resolve_host(path, host);
    if (rc) return rc;
    struct stat st;
    if (lstat(host.c_str(), &st) != 0)
        return errno == ENOENT ? ERR_PATH_NOT_FOUND : error_from_errno(errno);
    // lstat, so the link itself is seen and removed.
    if (S_ISLNK(st.st_mode)) {
        // A link to a directory: the link goes, never what it points to.
        if (unlink(host.c_str()) != 0) return error_from_errno(errno);
        return 0;
    }
    if (!S_ISDIR(st.st_mode)) return ERR_PATH_NOT_FOUND;
    struct stat cwd;
    // Compared by device and inode, so every spelling of the current directory is refused.
    if (stat(".", &cwd) == 0 && cwd.st_dev == st.st_dev && cwd.st_ino == st.st_ino)
        return ERR_CURRENT_DIRECTORY;
    if (rmdir(host.c_str()) != 0) {
        int err = errno;
        if (err == ENOTEMPTY || err == EEXIST) return ERR_DIR_NOT_EMPTY;
        if (err == ENOENT || err == ENOTDIR) return ERR_PATH_NOT_FOUND;
        return error_from_errno(err);
    }
    return 0;
}

namespace {

// Real path of hostPath's directory plus its last component.
std::string real_of(const std::string& hostPath) {
    // Only the parent is resolved, so a link as last component stays a name and is not followed;
    // an unresolvable parent returns the path as given, and a root parent gives "/name".
    char buf[PATH_MAX];
    std::string parent = parent_of(hostPath);
    if (!realpath(parent.c_str(), buf)) return hostPath;
    std::string r = buf;
    return (r == "/" ? "" : r) + "/" + last_component(hostPath);
}

bool equal_ignoring_case(const std::string& a, const std::string& b) {
    // Byte-wise comparison through tolower; lengths must be equal.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// rename without replacing an existing target; -1 with errno on failure.
int rename_no_replace(const std::string& from, const std::string& to) {
    // With RENAME_NOREPLACE an existing target fails with EEXIST; where the flag is unknown, an
    // lstat check stands in for it before a plain rename.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // The file system does not know the flag.
    struct stat st;
    if (lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return rename(from.c_str(), to.c_str());
}

// The answer of move_path for the result of rename_no_replace.
int rename_result(int rc, const std::string& dst) {
    // An existing or non-empty target gives access denied, EINVAL (a directory into its own
    // subtree) gives circularity, and ENOENT is mapped with the target path.
    if (rc == 0) return 0;
    int err = errno;
    if (err == ENOTEMPTY || err == EEXIST) return ERR_ACCESS_DENIED;
    if (err == EINVAL) return ERR_CIRCULARITY_REQUESTED;
    if (err == ENOENT) return error_for_path(err, dst);
    return error_from_errno(err);
}

} // namespace

int move_path(const std::string& from, const std::string& to) {
    std::string src, dst;
    int rc = resolve_host(from, src);
    if (rc) return rc;
    rc = resolve_host(to, dst);
    if (rc) return rc;
    // Most moves are plain renames; the system refuses a directory into
    // itself. An existing or missing name is looked at below.
    if (rename_no_replace(src, dst) == 0) return 0;
    // Only exists, not empty and missing go on to the checks below; every other error is mapped at
    // once.
    if (errno != EEXIST && errno != ENOTEMPTY && errno != ENOENT) return rename_result(-1, dst);
    struct stat s, d;
    if (lstat(src.c_str(), &s) != 0) return error_for_path(errno, src);
    bool targetThere = lstat(dst.c_str(), &d) == 0;
    // Real paths catch moves onto themselves and a directory into its subtree: /a/d to /a/d/sub
    // starts with "/a/d/" and gives circularity, while /a/dx does not match because "/" is
    // appended.
    std::string realSrc = real_of(src), realDst = real_of(dst);
    if (S_ISDIR(s.st_mode) &&
        (realDst == realSrc || realDst.compare(0, realSrc.size() + 1, realSrc + "/") == 0))
        return realDst == realSrc ? 0 : ERR_CIRCULARITY_REQUESTED;
    // A file moved to its own name succeeds without doing anything.
    if (realSrc == realDst) return 0;
    if (targetThere) {
        // An existing target is accepted only as a change of letter case: same device and inode,
        // same directory, names equal ignoring case, as "readme" to "README". Anything else is
        // refused, never replaced.
        bool sameObject = s.st_dev == d.st_dev && s.st_ino == d.st_ino;
        if (!sameObject || parent_of(realSrc) != parent_of(realDst) ||
            !equal_ignoring_case(last_component(realSrc), last_component(realDst)))
            return ERR_ACCESS_DENIED;
        // The same name in another letter case on a file system that ignores
        // case: through a temporary name, so the system sees a real change.
        std::string tmp;
        // A temporary name in the same directory, built from the process id and a counter, is
        // tried up to 1000 times while it exists; src goes to it, then it goes to dst.
        for (int i = 0; i < 1000; i++) {
            tmp = parent_of(realSrc) + "/.dk-rename-" + std::to_string(getpid()) + "-" +
                  std::to_string(i);
            if (rename_no_replace(src, tmp) == 0) break;
            if (errno != EEXIST) return error_from_errno(errno);
            tmp.clear();
        }
        if (tmp.empty()) return ERR_ACCESS_DENIED;
        if (rename_no_replace(tmp, dst) != 0) {
            int err = errno;
            // The move back is attempted and its result ignored; the error of the second rename is
            // reported.
            rename(tmp.c_str(), src.c_str());
            return error_from_errno(err);
        }
        return 0;
    }
    // The target is absent here, so the rename is tried again to produce the error code, such as a
    // missing target directory.
    return rename_result(rename_no_replace(src, dst), dst);
}

bool same_file(const std::string& a, const std::string& b) {
    std::string ha, hb;
    if (resolve_host(a, ha) || resolve_host(b, hb)) return false;
    struct stat sa, sb;
    // stat follows links, so a link and its target are the same file; any failure gives false.
    if (stat(ha.c_str(), &sa) != 0 || stat(hb.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// --- For the other host file modules ---

uint16_t host_stored_flags(const std::string& hostPath, bool fat) {
    Target t;
    t.path = hostPath;
    return stored_flags(t, fat);
}

int host_path_info(const std::string& hostPath, const std::string& name, bool fat, FileInfo& info) {
    // No directory descriptor, so the entry is looked up by path.
    return info_of_host(hostPath, name, fat, info);
}

bool host_on_fat(const std::string& hostPath) { return on_fat(hostPath); }

int host_remove_in(int dirFd, const std::string& hostDir, const char* programName, bool fat) {
    // The lookup and unlink are relative to dirFd; the full host path only maps errors and lets
    // refuses_removal read the FAT byte.
    std::string hostName = host_name(programName);
    const char* name = hostName.c_str();
    std::string host = hostDir;
    if (host.back() != '/') host += '/';
    host += hostName;
    struct stat st;
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return error_for_path(errno, host);
    if (S_ISDIR(st.st_mode)) return ERR_ACCESS_DENIED;
    if (S_ISREG(st.st_mode) && refuses_removal(st, host, fat ? 1 : 0)) return ERR_ACCESS_DENIED;
    if (unlinkat(dirFd, name, 0) != 0) return error_for_path(errno, host);
    return 0;
}
