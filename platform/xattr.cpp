/*
 * Reads, writes and copies the host's extended attributes of one object, reached either through an
 * open descriptor or through a program path resolved to a host path. Each public call fills an
 * XTarget, whose methods pick the descriptor system calls when fd is set and the path ones, which
 * follow links, otherwise. Path calls resolve and stat the path first, so a missing object fails
 * with its path error before any attribute call. read_all lists the names and then fetches each
 * value; write_all sets attributes in order; the stored flags attribute kAttribXattr is left out
 * both ways.
 */
#include "platform/xattr.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "platform/files_host.h"

namespace {

// Shared by every write in the process and only ever increased; ext_attrs_skipped returns it.
uint64_t skippedWrites = 0;

// compare clamps to the length of s, so a string shorter than the prefix simply gives false.
bool starts_with(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// Reads a list or value with a size query first; grows when it changed meanwhile.
template <typename Call> int read_sized(Call call, std::string& out) {
    // The size query and the read are two calls, so the object can change between them. When it
    // grew, the read fails with ERANGE and the next round asks again, for at most 8 rounds.
    // Example: the query says 10 bytes, another process writes 20, the read gives ERANGE, and
    // round two asks for 20.
    for (int tries = 0; tries < 8; tries++) {
        ssize_t n = call(nullptr, 0);
        if (n < 0) return errno;
        out.resize(size_t(n));
        // An empty list or value skips the second call and leaves out empty.
        if (n == 0) return 0;
        ssize_t m = call(out.data(), out.size());
        if (m >= 0) {
            // The value may have shrunk since the query, so keep only the bytes actually read.
            out.resize(size_t(m));
            return 0;
        }
        if (errno != ERANGE) return errno;
    }
    return ERANGE;
}

// Access to one object's xattrs: an open descriptor or a path (links followed).
struct XTarget {
    // At -1 the path calls are used, and path must then already hold a host path.
    int fd = -1;
    std::string path;

    int names(std::vector<std::string>& out) const {
        std::string list;
        int err = read_sized(
            [&](char* buf, size_t n) {
                return fd >= 0 ? flistxattr(fd, buf, n) : listxattr(path.c_str(), buf, n);
            },
            list);
        if (err == ENOTSUP || err == EOPNOTSUPP) err = 0; // no xattrs there: none to list
        if (err) return err;
        out.clear();
        // The list is NUL-terminated names back to back: "user.a\0user.b\0" gives two names, with
        // i stepping past each name and its terminator.
        for (size_t i = 0; i < list.size();) {
            std::string name(list.c_str() + i);
            i += name.size() + 1;
            if (!name.empty() && name != kAttribXattr) out.push_back(name);
        }
        return 0;
    }
    int value(const std::string& name, std::string& out) const {
        return read_sized(
            [&](char* buf, size_t n) {
                return fd >= 0 ? fgetxattr(fd, name.c_str(), buf, n)
                               : getxattr(path.c_str(), name.c_str(), buf, n);
            },
            out);
    }
    int set(const ExtAttr& a) const {
        // Flags 0 create the attribute or replace its value.
        int rc = fd >= 0
                     ? fsetxattr(fd, a.name.c_str(), a.value.data(), a.value.size(), 0)
                     : setxattr(path.c_str(), a.name.c_str(), a.value.data(), a.value.size(), 0);
        return rc == 0 ? 0 : errno;
    }
};

// Returns program error codes, not errno. On failure attrs may already be cleared or partly
// filled.
int read_all(const XTarget& t, std::vector<ExtAttr>& attrs) {
    std::vector<std::string> names;
    int err = t.names(names);
    if (err) return error_from_errno(err);
    attrs.clear();
    for (const std::string& n : names) {
        ExtAttr a;
        a.name = n;
        err = t.value(n, a.value);
        // ENODATA means the attribute was removed after listing; skipping it keeps one vanished or
        // forbidden attribute from failing the whole read.
        if (err == ENODATA || err == EACCES || err == EPERM) continue; // gone, or not ours to read
        if (err) return error_from_errno(err);
        attrs.push_back(std::move(a));
    }
    return 0;
}

// Stops at the first failing "user." attribute; those already set stay written.
int write_all(const XTarget& t, const std::vector<ExtAttr>& attrs) {
    for (const ExtAttr& a : attrs) {
        if (a.name == kAttribXattr) continue;
        int err = t.set(a);
        if (!err) continue;
        if (!starts_with(a.name, "user.")) {
            skippedWrites++; // security., system., trusted.: refused to this process or here
            continue;
        }
        if (err == ENOTSUP || err == EOPNOTSUPP) return ERR_EAS_NOT_SUPPORTED;
        if (err == ENOSPC || err == E2BIG || err == ERANGE) return ERR_DISK_FULL;
        return error_from_errno(err);
    }
    return 0;
}

// stat follows links, so a dangling link fails here with its path error.
int path_target(const std::string& path, XTarget& t) {
    int rc = resolve_host(path, t.path);
    if (rc) return rc;
    struct stat st;
    if (stat(t.path.c_str(), &st) != 0) return error_for_path(errno, t.path);
    return 0;
}

bool is_link(const std::string& host) {
    struct stat st;
    // lstat looks at the link itself; false also when lstat fails.
    return lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

int list_ext_attr_names(const std::string& path, std::vector<std::string>& names) {
    XTarget t;
    int rc = path_target(path, t);
    if (rc) return rc;
    int err = t.names(names);
    return err ? error_from_errno(err) : 0;
}

int read_ext_attrs(const std::string& path, std::vector<ExtAttr>& attrs) {
    XTarget t;
    int rc = path_target(path, t);
    if (rc) return rc;
    return read_all(t, attrs);
}

int read_ext_attrs(FileHandle handle, std::vector<ExtAttr>& attrs) {
    XTarget t;
    t.fd = handle.fd;
    return read_all(t, attrs);
}

int write_ext_attrs(const std::string& path, const std::vector<ExtAttr>& attrs) {
    XTarget t;
    int rc = path_target(path, t);
    if (rc) return rc;
    return write_all(t, attrs);
}

int write_ext_attrs(FileHandle handle, const std::vector<ExtAttr>& attrs) {
    XTarget t;
    t.fd = handle.fd;
    return write_all(t, attrs);
}

int copy_ext_attrs(const std::string& from, const std::string& to) {
    XTarget src, dst;
    int rc = path_target(from, src);
    if (rc) return rc;
    rc = path_target(to, dst);
    if (rc) return rc;
    // Both paths must exist before the link test. The whole read finishes before the first write.
    if (is_link(src.path) || is_link(dst.path)) return 0; // links take none
    std::vector<ExtAttr> attrs;
    rc = read_all(src, attrs);
    if (rc) return rc;
    return write_all(dst, attrs);
}

uint64_t ext_attrs_skipped() {
    return skippedWrites;
}

// Counts only what read_ext_attrs returns: unreadable attributes and the flags attribute add
// nothing.
int ext_attrs_size(const std::string& path, uint64_t& bytes) {
    std::vector<ExtAttr> attrs;
    int rc = read_ext_attrs(path, attrs);
    if (rc) return rc;
    bytes = 0;
    for (const ExtAttr& a : attrs)
        bytes += a.name.size() + a.value.size();
    return 0;
}
