#include "platform/file_handles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/files_host.h"

using namespace files_host;

// --- Files by handle ---

namespace {

// Opens an existing regular file (never a FIFO, socket or device, which would
// block or act) and checks the open file is still one.
int open_regular(const std::string& path, int flags, FileHandle& handle) {
    std::string host;
    int rc = resolve_host(path, host);
    if (rc) return rc;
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
    return uint64_t(sv.f_bavail) * sv.f_frsize >= size;
}
bool fits(const std::string& hostPath, uint64_t size) {
    struct statvfs sv;
    return statvfs(parent_of(hostPath).c_str(), &sv) != 0 || fits(sv, size);
}
bool fits(int fd, uint64_t size) {
    struct statvfs sv;
    return fstatvfs(fd, &sv) != 0 || fits(sv, size);
}

// file_create of a name that must not exist: the exclusive open tells, and
// the reservation itself tells whether the size fits where the host can reserve.
int create_new(const std::string& host, uint64_t initialSize, FileHandle& handle) {
    int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        int err = errno;
        return err == EINVAL ? ERR_INVALID_NAME : error_for_path(err, host);
    }
    bool full = false;
    if (initialSize >= kReserveFrom) {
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
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ftruncate(fd, 0) != 0) {
        close(fd);
        return ERR_ACCESS_DENIED;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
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
    snprintf(self, sizeof self, "/proc/self/fd/%d", handle.fd);
    if (linkat(AT_FDCWD, self, AT_FDCWD, host.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    int err = errno;
    return err == EEXIST ? ERR_ACCESS_DENIED : error_for_path(err, host);
}

int file_set_info(FileHandle handle, const FileInfo& info, unsigned what) {
    Target t;
    t.fd = handle.fd;
    std::string name = info.name;
    return apply_info(t, name, info, what);
}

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
    if (handle.fd < 0) return ERR_INVALID_HANDLE;
    int rc = close(handle.fd);
    handle.fd = -1;
    if (rc != 0 && errno != EINTR) return errno == EIO ? ERR_WRITE_FAULT : error_from_errno(errno);
    return 0;
}
