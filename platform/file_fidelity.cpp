// Owners, hard links, holes and special files on the host.
#include "platform/file_fidelity.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <vector>

#include "platform/errors.h"
#include "platform/files_host.h"

namespace {

// Also caps the fallback buffer in copy_range and the length of each copy_range call made by
// file_copy_sparse.
constexpr size_t SPARSE_STEP = 1 << 20; // bytes copied between two progress calls

void fill(const struct stat& st, HostIdentity& id) {
    id.device = uint64_t(st.st_dev);
    id.inode = uint64_t(st.st_ino);
    id.links = uint64_t(st.st_nlink);
    id.uid = st.st_uid;
    id.gid = st.st_gid;
    id.rdev = uint64_t(st.st_rdev);
    id.blocks = uint64_t(st.st_blocks);
    id.size = uint64_t(st.st_size);
}

// EPERM and EACCES both mean the process may not give the file away, reported as 5. Other errors
// go through the shared table.
int owner_error(int err) {
    return err == EPERM || err == EACCES ? ERR_ACCESS_DENIED : error_from_errno(err);
}

// Copies len bytes at offset within the host, or by reading and writing.
int copy_range(int in, int out, off_t offset, size_t len) {
    // With explicit offsets, copy_file_range, pread and pwrite leave both descriptors' file
    // positions untouched. file_copy_sparse sets those positions at the end.
    off_t inOff = offset, outOff = offset;
    while (len > 0) {
        ssize_t n = copy_file_range(in, &inOff, out, &outOff, len, 0);
        if (n > 0) {
            len -= size_t(n);
            continue;
        }
        if (n == 0) return 0; // the source ended early
        // Only errors meaning the host cannot copy this way switch to pread/pwrite. The fallback
        // resumes from inOff/outOff, so bytes already copied by copy_file_range are not copied
        // again.
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return error_from_errno(errno);
        // The buffer holds min(len, 1 MiB) bytes and is reused for every read of the fallback.
        std::vector<char> buffer(len < SPARSE_STEP ? len : SPARSE_STEP);
        while (len > 0) {
            ssize_t got =
                pread(in, buffer.data(), buffer.size() < len ? buffer.size() : len, inOff);
            if (got < 0) return error_from_errno(errno);
            if (got == 0) return 0;
            // pwrite may write fewer bytes than asked, so this loop runs until all got bytes are
            // out.
            for (ssize_t done = 0; done < got;) {
                ssize_t put = pwrite(out, buffer.data() + done, size_t(got - done), outOff + done);
                if (put < 0) return errno == ENOSPC ? ERR_DISK_FULL : error_from_errno(errno);
                done += put;
            }
            inOff += got;
            outOff += got;
            len -= size_t(got);
        }
    }
    return 0;
}

} // namespace

// lstat, not stat, so a final symbolic link gives the link's own identity.
int host_identity(const std::string& path, HostIdentity& id) {
    std::string host;
    int rc = resolve_host(path, host);
    if (rc) return rc;
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) return error_for_path(errno, host);
    fill(st, id);
    return 0;
}

int host_identity(FileHandle handle, HostIdentity& id) {
    struct stat st;
    if (fstat(handle.fd, &st) != 0) return error_from_errno(errno);
    fill(st, id);
    return 0;
}

int set_owner(const std::string& path, uint32_t uid, uint32_t gid) {
    std::string host;
    int rc = resolve_host(path, host);
    if (rc) return rc;
    return lchown(host.c_str(), uid, gid) == 0 ? 0 : owner_error(errno);
}

int set_owner(FileHandle handle, uint32_t uid, uint32_t gid) {
    return fchown(handle.fd, uid, gid) == 0 ? 0 : owner_error(errno);
}

int make_special(const std::string& path, FileKind kind, uint32_t mode, uint64_t rdev) {
    std::string host;
    int rc = resolve_host(path, host);
    if (rc) return rc;
    mode_t type = kind == FileKind::Fifo          ? S_IFIFO
                  : kind == FileKind::Socket      ? S_IFSOCK
                  : kind == FileKind::CharDevice  ? S_IFCHR
                  : kind == FileKind::BlockDevice ? S_IFBLK
                                                  : 0;
    if (type == 0) return ERR_INVALID_FUNCTION;
    // Only the permission bits of mode are used; the file type always comes from kind.
    if (mknod(host.c_str(), type | (mode & 07777), dev_t(rdev)) == 0) return 0;
    int err = errno;
    // EPERM, as for a device node made without privilege, is reported as 5 like an existing path.
    if (err == EEXIST || err == EPERM) return ERR_ACCESS_DENIED;
    return error_for_path(err, host);
}

int make_hard_link(const std::string& existing, const std::string& newPath) {
    std::string from, to;
    int rc = resolve_host(existing, from);
    if (rc == 0) rc = resolve_host(newPath, to);
    if (rc) return rc;
    if (link(from.c_str(), to.c_str()) == 0) return 0;
    int err = errno;
    if (err == EEXIST) return ERR_ACCESS_DENIED;
    if (err == EXDEV) return ERR_NOT_SAME_DEVICE;
    // Other failures are judged against the directory of the new name.
    return error_for_path(err, to);
}

bool file_has_holes(FileHandle handle, uint64_t size) {
    if (size == 0) return false;
    // SEEK_HOLE moves the file position, so it is put back to 0 afterwards. A file with no holes
    // reports its end as the first hole, so hole == size gives false. A failed seek (hole < 0)
    // also gives false.
    off_t hole = lseek(handle.fd, 0, SEEK_HOLE);
    bool holes = hole >= 0 && uint64_t(hole) < size;
    lseek(handle.fd, 0, SEEK_SET);
    return holes;
}

int file_copy_sparse(FileHandle in, FileHandle out, uint64_t size,
                     const std::function<bool(uint64_t)>& progress) {
    uint64_t pos = 0;
    while (pos < size) {
        // Each round seeks to the next data from pos and reports the skipped hole to progress. It
        // then copies up to the next hole in steps of at most SPARSE_STEP.
        off_t data = lseek(in.fd, off_t(pos), SEEK_DATA);
        if (data < 0) {
            // ENXIO means there is no data at or after pos, so the rest of the file is a hole.
            if (errno != ENXIO) return error_from_errno(errno);
            data = off_t(size); // a hole to the end
        }
        if (uint64_t(data) > size) data = off_t(size);
        // Example: size 2 MiB, with data at 0..4096 and from 1048576 on. The first round copies
        // 4096 bytes. The second finds data at 1048576, reports 1044480 bytes of hole, then copies
        // the last 1048576 bytes in one step.
        if (uint64_t(data) > pos && progress && progress(uint64_t(data) - pos)) return -2;
        pos = uint64_t(data);
        if (pos >= size) break;
        off_t hole = lseek(in.fd, data, SEEK_HOLE);
        uint64_t end = hole < 0 || uint64_t(hole) > size ? size : uint64_t(hole);
        while (pos < end) {
            size_t step = size_t(end - pos < SPARSE_STEP ? end - pos : SPARSE_STEP);
            int rc = copy_range(in.fd, out.fd, off_t(pos), step);
            if (rc) return rc;
            pos += step;
            if (progress && progress(step)) return -2;
        }
    }
    // A trailing hole is never written, so ftruncate gives out its size. Both positions are then
    // left at size, as after a plain sequential copy.
    if (ftruncate(out.fd, off_t(size)) != 0) return error_from_errno(errno);
    lseek(in.fd, off_t(size), SEEK_SET);
    lseek(out.fd, off_t(size), SEEK_SET);
    return 0;
}
