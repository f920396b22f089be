/*
 * Implements the host file helpers: splitting paths, access checks, creating directory chains,
 * reading a whole file, and replacing a file by writing a temporary file beside it and renaming it
 * over the old one. host_file_replaceable and host_replace_file both resolve symbolic links with
 * realpath first, so the check and the write concern the same directory. The path splitting in
 * host_directory_of feeds the recursive directory creation and the writability checks.
 */
#include "platform/hostfile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A write may take fewer bytes than asked, so the loop resumes at `done`. EINTR is retried; any
// other error returns false with part of the text already written.
bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

} // namespace

std::string host_directory_of(const std::string& path) {
    // Examples: "a/b.ini" gives "a", "/x" gives "/", and "x" gives ".".
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string host_name_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool host_dir_writable(const std::string& dir) {
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // Creating a file in a directory needs both write and search permission.
    return access(dir.c_str(), W_OK | X_OK) == 0;
}

bool host_file_readable(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return access(path.c_str(), R_OK) == 0;
}

bool host_file_replaceable(const std::string& path) {
    std::string target = path;
    char resolved[PATH_MAX];
    // realpath fails when the path does not exist yet; the unresolved path is checked then, and
    // only its directory decides.
    if (realpath(path.c_str(), resolved)) target = resolved;
    struct stat st;
    if (stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || access(target.c_str(), W_OK) != 0) return false;
    }
    return host_dir_writable(host_directory_of(target));
}

bool host_make_dirs(const std::string& dir) {
    if (dir.empty()) return false;
    struct stat st;
    // An existing non-directory gives false. The recursion stops at "/" and ".", which
    // host_directory_of returns unchanged.
    if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    std::string parent = host_directory_of(dir);
    if (parent != dir && !host_make_dirs(parent)) return false;
    // EEXIST covers another process creating the directory in the meantime.
    return mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST;
}

bool host_read_file(const std::string& path, std::string& text) {
    // O_NONBLOCK keeps the open from hanging on a FIFO; the fstat check then refuses anything that
    // is not a regular file.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    text.clear();
    char buf[65536];
    ssize_t n = 0;
    while (ok && (n = read(fd, buf, sizeof buf)) > 0)
        text.append(buf, size_t(n));
    close(fd);
    // A final read of 0 means end of file was reached; -1 is a read error.
    return ok && n == 0;
}

bool host_replace_file(const std::string& path, const std::string& text, unsigned newMode) {
    std::string target = path;
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) target = resolved;
    std::string dir = host_directory_of(target);
    std::string name =
        target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
    // The temporary file sits in the same directory, so the rename stays on one filesystem.
    // Example: "/h/a.ini" gives "/h/.a.ini.XXXXXX".
    std::string temp = dir + "/." + name + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    mode_t mode;
    struct stat st;
    if (stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so it is restored at once. Example: newMode
        // 0666 with umask 022 gives 0644.
        mode_t mask = umask(0);
        umask(mask);
        mode = newMode & 0777 & ~mask;
    }
    bool ok = fchmod(fd, mode) == 0 && write_all(fd, text) && fsync(fd) == 0;
    // close runs even after a failure, and its own error counts.
    ok = (close(fd) == 0) && ok;
    if (ok) ok = rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    // Syncing the directory makes the rename itself durable. A failure here is ignored because the
    // file is already replaced.
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}
