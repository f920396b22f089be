// Opening a text file for reading, and replacing one through a temporary file.
#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/hostfile.h"

namespace {

// Follows symbolic links to the name that finally holds the data (which may
// not exist yet: a link to a missing file creates that file).
std::string final_target(const std::string& host) {
    std::string path = host;
    // At most 40 links are followed; past that the last name reached is used.
    for (int depth = 0; depth < 40; depth++) {
        struct stat st;
        // A missing name or a non-link ends the walk.
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char buf[PATH_MAX];
        // One byte is kept for the terminator, which readlink does not write.
        ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
        if (n < 0) return path;
        buf[n] = 0;
        // Relative targets are taken from the link's directory: /a/b pointing to c/d gives /a/c/d.
        path = buf[0] == '/' ? std::string(buf) : host_directory_of(path) + "/" + buf;
    }
    return path;
}

// Keeps errno for host_error_text and returns the program's code for it.
int fail(ReplaceFile& r, int err) {
    r.hostError = err;
    return error_from_errno(err);
}

// Copies every extended attribute the process can read from the target to
// the new file; those the host or the process cannot set are left out.
void copy_ext_attrs(const std::string& from, int fd) {
    // Size query first; no attributes or an error means nothing is copied.
    ssize_t size = listxattr(from.c_str(), nullptr, 0);
    if (size <= 0) return;
    std::vector<char> names(size_t(size) + 1);
    size = listxattr(from.c_str(), names.data(), names.size());
    if (size <= 0) return;
    std::vector<char> value;
    // The list holds NUL-terminated names back to back; each step moves past one name and its NUL.
    for (ssize_t i = 0; i < size; i += ssize_t(strlen(&names[size_t(i)])) + 1) {
        const char* name = &names[size_t(i)];
        ssize_t len = getxattr(from.c_str(), name, nullptr, 0);
        if (len < 0) continue;
        value.resize(size_t(len) + 1);
        len = getxattr(from.c_str(), name, value.data(), value.size());
        if (len < 0) continue;
        // A failure to set is ignored, leaving that attribute out.
        fsetxattr(fd, name, value.data(), size_t(len), 0);
    }
}

} // namespace

int open_text_file(const std::string& path, FileHandle& handle, int& hostError) {
    hostError = 0;
    std::string host;
    if (int rc = to_host_path(path, host)) {
        hostError = ENODEV;
        return rc;
    }
    // O_NONBLOCK keeps open from hanging on a FIFO without a writer; it is cleared once the file
    // is known to be regular.
    int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        hostError = errno;
        return error_for_path(errno, host);
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        hostError = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        close(fd);
        return ERR_ACCESS_DENIED;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    handle.fd = fd;
    return 0;
}

int read_text_file(FileHandle handle, void* buffer, size_t size, size_t& got, int& hostError) {
    int rc = file_read(handle, buffer, size, got);
    if (rc != 0) hostError = errno ? errno : EIO; // errno is still that of the failed read
    return rc;
}

int replace_file_begin(const std::string& path, ReplaceFile& r) {
    // Reset first, so after a failure fd is -1 and temp is empty, and abandon does nothing.
    r = ReplaceFile{};
    std::string host;
    if (int rc = to_host_path(path, host)) {
        r.hostError = ENODEV;
        return rc;
    }
    r.target = final_target(host);
    struct stat st;
    if (stat(r.target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return fail(r, EISDIR);
        if (!S_ISREG(st.st_mode)) return fail(r, ENODEV);
        // rename needs only the directory's write permission, so the target's own is checked here.
        if (access(r.target.c_str(), W_OK) != 0) return fail(r, errno);
        r.targetExists = true;
        r.mode = st.st_mode & 07777;
        r.uid = st.st_uid;
        r.gid = st.st_gid;
    } else if (errno != ENOENT) {
        return fail(r, errno);
    } else {
        // umask can only be read by setting it, so it is put straight back; with 022 a new file
        // gets 0644.
        mode_t mask = umask(0);
        umask(mask);
        r.mode = 0666 & ~mask;
    }
    std::string dir = host_directory_of(r.target);
    std::string base = host_name_of(r.target);
    // Beside the target so rename stays in one file system; mkostemp replaces the six X's.
    std::string name = dir + "/." + base + ".dk-XXXXXX";
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back(0);
    int fd = mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0) return fail(r, errno);
    r.fd = fd;
    r.temp = buf.data();
    return 0;
}

int replace_file_write(ReplaceFile& r, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(r.fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(r, errno);
        }
        // Zero bytes written for a non-empty request is taken as a full disk.
        if (n == 0) return fail(r, ENOSPC);
        p += n;
        size -= size_t(n);
    }
    return 0;
}

int replace_file_commit(ReplaceFile& r) {
    if (r.targetExists) {
        struct stat st;
        if (fstat(r.fd, &st) == 0 && (st.st_uid != r.uid || st.st_gid != r.gid))
            if (fchown(r.fd, r.uid, r.gid) != 0) {
                // Not permitted: the file then belongs to the one who saved it.
            }
    }
    // After fchown, which may clear the setuid and setgid bits.
    fchmod(r.fd, mode_t(r.mode));
    if (r.targetExists) copy_ext_attrs(r.target, r.fd);
    // Data reaches the disk before the rename, so after a crash the target holds either the old or
    // the complete new contents.
    if (fsync(r.fd) != 0) {
        int err = errno;
        replace_file_abandon(r);
        return fail(r, err);
    }
    int fd = r.fd;
    // Cleared before close so abandon does not close it again.
    r.fd = -1;
    if (close(fd) != 0) {
        int err = errno;
        replace_file_abandon(r);
        return fail(r, err);
    }
    if (rename(r.temp.c_str(), r.target.c_str()) != 0) {
        int err = errno;
        replace_file_abandon(r);
        return fail(r, err);
    }
    // The temporary is now the target and must not be unlinked.
    r.temp.clear();
    // Syncs the directory so the rename itself is on disk; a failure here is ignored because the
    // replacement is done.
    int dirFd = open(host_directory_of(r.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return 0;
}

void replace_file_abandon(ReplaceFile& r) {
    if (r.fd >= 0) close(r.fd);
    r.fd = -1;
    if (!r.temp.empty()) unlink(r.temp.c_str());
    r.temp.clear();
}

std::string host_error_text(int hostError) {
    std::string text = strerror(hostError);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}
