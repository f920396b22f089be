#include "platform/dir_entries.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files_host.h"

using namespace files_host;

// --- Names in directories ---

namespace {

// A read-only file is refused (as the old system did) where its owner could
// make it writable; the caller asks and clears the bit.
// fat: 1 on FAT, 0 not, -1 not known yet.
bool refuses_removal(const struct stat& st, const std::string& host, int fat) {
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
    if (S_ISDIR(st.st_mode)) return ERR_ACCESS_DENIED;
    if (S_ISREG(st.st_mode) && refuses_removal(st, host, -1)) return ERR_ACCESS_DENIED;
    if (unlink(host.c_str()) != 0) return error_for_path(errno, host);
    return 0;
}

int make_dir(const std::string& path) {
    std::string host;
    int rc = resolve_host(path, host);
    if (rc) return rc;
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
    if (S_ISLNK(st.st_mode)) {
        // A link to a directory: the link goes, never what it points to.
        if (unlink(host.c_str()) != 0) return error_from_errno(errno);
        return 0;
    }
    if (!S_ISDIR(st.st_mode)) return ERR_PATH_NOT_FOUND;
    struct stat cwd;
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
    char buf[PATH_MAX];
    std::string parent = parent_of(hostPath);
    if (!realpath(parent.c_str(), buf)) return hostPath;
    std::string r = buf;
    return (r == "/" ? "" : r) + "/" + last_component(hostPath);
}

bool equal_ignoring_case(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// rename without replacing an existing target; -1 with errno on failure.
int rename_no_replace(const std::string& from, const std::string& to) {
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
    if (errno != EEXIST && errno != ENOTEMPTY && errno != ENOENT) return rename_result(-1, dst);
    struct stat s, d;
    if (lstat(src.c_str(), &s) != 0) return error_for_path(errno, src);
    bool targetThere = lstat(dst.c_str(), &d) == 0;
    std::string realSrc = real_of(src), realDst = real_of(dst);
    if (S_ISDIR(s.st_mode) &&
        (realDst == realSrc || realDst.compare(0, realSrc.size() + 1, realSrc + "/") == 0))
        return realDst == realSrc ? 0 : ERR_CIRCULARITY_REQUESTED;
    if (realSrc == realDst) return 0;
    if (targetThere) {
        bool sameObject = s.st_dev == d.st_dev && s.st_ino == d.st_ino;
        if (!sameObject || parent_of(realSrc) != parent_of(realDst) ||
            !equal_ignoring_case(last_component(realSrc), last_component(realDst)))
            return ERR_ACCESS_DENIED;
        // The same name in another letter case on a file system that ignores
        // case: through a temporary name, so the system sees a real change.
        std::string tmp;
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
            rename(tmp.c_str(), src.c_str());
            return error_from_errno(err);
        }
        return 0;
    }
    return rename_result(rename_no_replace(src, dst), dst);
}

bool same_file(const std::string& a, const std::string& b) {
    std::string ha, hb;
    if (resolve_host(a, ha) || resolve_host(b, hb)) return false;
    struct stat sa, sb;
    if (stat(ha.c_str(), &sa) != 0 || stat(hb.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int host_remove_in(int dirFd, const std::string& hostDir, const char* programName, bool fat) {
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
