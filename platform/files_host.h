// Shared by the host file modules (files.cpp, xattr.cpp); not for other modules.
#pragma once
#include <cstdint>
#include <string>

#include "platform/files.h"

#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

// The xattr holding the stored attribute flags (hidden, system, archive).
inline constexpr const char* kAttribXattr = "user.dk.attrib";

// Program path -> absolute host path, after checking its drive: 0, 15 or 21.
int resolve_host(const std::string& programPath, std::string& hostPath);

// Hidden, system and archive flags stored for a host path (links followed); 0 when none.
uint16_t host_stored_flags(const std::string& hostPath, bool fat);
// The find record of a host path whose last component is name (links followed).
int host_path_info(const std::string& hostPath, const std::string& name, bool fat, FileInfo& info);
// True when a host path lies on a FAT file system.
bool host_on_fat(const std::string& hostPath);
// remove_file of an entry name of the open directory dirFd (host path hostDir).
int host_remove_in(int dirFd, const std::string& hostDir, const char* name, bool fat);

// Helpers the host file modules share (file_info.cpp defines them).
namespace files_host {

constexpr long kMsdosMagic = 0x4d44;

bool is_dot_or_dotdot(const std::string& n);
// Whether this user has permission bit (4 read, 2 write, 1 execute).
bool may(const struct stat& st, unsigned bit, uid_t euid = geteuid());

// One object the info calls work on: an open descriptor, else a host path
// (symbolic links followed).
struct Target {
    int fd = -1;
    std::string path;

    int do_stat(struct stat& st) const {
        return fd >= 0 ? fstat(fd, &st) : stat(path.c_str(), &st);
    }
    long fs_magic() const {
        struct statfs sf;
        int rc = fd >= 0 ? fstatfs(fd, &sf) : statfs(path.c_str(), &sf);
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
uint16_t stored_flags(const Target& t, bool fat);
// Fills the fields that come from a stat of the target.
void fill_from_stat(const struct stat& st, FileInfo& fi);
// Information of hostPath (its last component named name), links followed;
// with dirFd the entry is looked at as hostName in that open directory.
int info_of_host(const std::string& hostPath, const std::string& name, bool fat, FileInfo& fi,
                 int dirFd = -1, const char* hostName = nullptr);
bool on_fat(const std::string& hostPath);
std::string last_component(const std::string& hostPath);
std::string parent_of(const std::string& hostPath);
// Writes the parts named by what from info to an object named name.
int apply_info(const Target& t, const std::string& name, const FileInfo& info, unsigned what);

} // namespace files_host
