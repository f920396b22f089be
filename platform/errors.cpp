/*
 * Maps host errno values to the system error codes through one linear table, and refines "not
 * found" by looking at the parent directory. error_from_errno is the general lookup.
 * error_for_path hands every errno except ENOENT to it. For ENOENT it stats the directory that
 * would hold the path, to choose between file-not-found and path-not-found.
 */
#include "platform/errors.h"

#include <cerrno>
#include <sys/stat.h>

namespace {

// One row of the table: a host errno and the code it maps to. Rows are searched in order, so the
// first row with a matching errno wins.
struct ErrnoCode {
    int err;
    int code;
};

// errno -> system error code. An existing target is "access denied" (5), as
// the old system answered for create-new, make-directory and rename.
const ErrnoCode kErrnoTable[] = {
    {ENOENT, ERR_FILE_NOT_FOUND},
    {ENOTDIR, ERR_PATH_NOT_FOUND},
    {ELOOP, ERR_PATH_NOT_FOUND},
    {EACCES, ERR_ACCESS_DENIED},
    {EPERM, ERR_ACCESS_DENIED},
    {EISDIR, ERR_ACCESS_DENIED},
    {EEXIST, ERR_ACCESS_DENIED},
    {EROFS, ERR_WRITE_PROTECT},
    {ENOSPC, ERR_DISK_FULL},
    {EDQUOT, ERR_DISK_FULL},
    {EFBIG, ERR_DISK_FULL},
    {ENAMETOOLONG, ERR_FILENAME_EXCED_RANGE},
    {EBUSY, ERR_SHARING_VIOLATION},
    {ETXTBSY, ERR_SHARING_VIOLATION},
    {EAGAIN, ERR_SHARING_VIOLATION},
    {EDEADLK, ERR_LOCK_VIOLATION},
    {ENOLCK, ERR_LOCK_VIOLATION},
    {EXDEV, ERR_NOT_SAME_DEVICE},
    {EIO, ERR_CRC},
    {ENOTEMPTY, ERR_DIR_NOT_EMPTY},
    {EMFILE, ERR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERR_TOO_MANY_OPEN_FILES},
    {EMLINK, ERR_CANNOT_MAKE},
    {EINVAL, ERR_INVALID_PARAMETER},
    {EFAULT, ERR_INVALID_PARAMETER},
    {EOVERFLOW, ERR_INVALID_PARAMETER},
    {EILSEQ, ERR_INVALID_NAME},
    {EBADF, ERR_INVALID_HANDLE},
    {ENOMEM, ERR_NOT_ENOUGH_MEMORY},
    {ENXIO, ERR_NOT_READY},
    {ENODEV, ERR_NOT_READY},
    {ENOMEDIUM, ERR_NOT_READY},
    {EMEDIUMTYPE, ERR_NOT_READY},
    {ENOTSUP, ERR_NOT_SUPPORTED},
#if EOPNOTSUPP != ENOTSUP
    {EOPNOTSUPP, ERR_NOT_SUPPORTED},
#endif
    {ENOSYS, ERR_INVALID_FUNCTION},
    {EINTR, ERR_INTERRUPT},
    {EPIPE, ERR_BROKEN_PIPE},
    {ESPIPE, ERR_SEEK_ON_DEVICE},
    {ESTALE, ERR_NETWORK},
    {ENOTCONN, ERR_NETWORK},
    {ETIMEDOUT, ERR_NETWORK},
    {EHOSTDOWN, ERR_NETWORK},
    {EHOSTUNREACH, ERR_NETWORK},
    {ENETDOWN, ERR_NETWORK},
    {ENETUNREACH, ERR_NETWORK},
    {ECONNABORTED, ERR_NETWORK},
    {ECONNRESET, ERR_NETWORK},
    {ECONNREFUSED, ERR_NETWORK},
    {EREMOTEIO, ERR_NETWORK},
};

} // namespace

// 0 maps to ERR_NONE before any search. An errno missing from the table, such as E2BIG, gives
// ERR_GEN_FAILURE (31).
int error_from_errno(int err) {
    if (err == 0) return ERR_NONE;
    for (const ErrnoCode& e : kErrnoTable)
        if (e.err == err) return e.code;
    return ERR_GEN_FAILURE;
}

int error_for_path(int err, const std::string& hostPath) {
    if (err != ENOENT) return error_from_errno(err);
    std::string dir = hostPath;
    // Trailing slashes are dropped first, so "/a/b/" checks "/a" rather than "/a/b". The size
    // check keeps a lone "/" intact.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    size_t slash = dir.rfind('/');
    // A bare name with no slash has no directory to check, so it stays file-not-found.
    if (slash == std::string::npos) return ERR_FILE_NOT_FOUND;
    // For "/x" the directory to check is the root itself.
    dir = slash == 0 ? "/" : dir.substr(0, slash);
    struct stat st;
    // A missing parent, or one that is not a directory, puts the fault on the path: "/no/such/f"
    // gives 3, while "/tmp/none" with /tmp present gives 2.
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERR_PATH_NOT_FOUND;
    return ERR_FILE_NOT_FOUND;
}
