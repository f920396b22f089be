// Read-only archive mounts through archivemount.
#include "platform/archive_mount.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/process.h"

namespace {

std::vector<std::string> mounted;  // mount directories
std::vector<std::string> archives; // the archive of each

bool ends_with_nocase(const std::string& s, const char* suffix) {
    std::string t = suffix;
    if (s.size() < t.size()) return false;
    for (size_t i = 0; i < t.size(); i++)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - t.size() + i])) != t[i]) return false;
    return true;
}

// Runs argv with stdin and stdout/stderr on /dev/null; its exit status, or -1
// when it could not be run or did not end within timeoutMs (then it is killed).
int run_quietly(const std::vector<std::string>& argv, int timeoutMs) {
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        setsid();
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0) return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string mount_base() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string base = runtime && runtime[0] == '/' ? std::string(runtime) + "/dk"
                                                     : "/tmp/dk-" + std::to_string(getuid());
    mkdir(base.c_str(), 0700);
    return base;
}

bool is_mounted_here(const std::string& dir) {
    struct stat a, b;
    std::string parent = dir.substr(0, dir.rfind('/'));
    return stat(dir.c_str(), &a) == 0 && stat(parent.c_str(), &b) == 0 && a.st_dev != b.st_dev;
}

} // namespace

bool is_archive_name(const std::string& name) {
    static const char* const suffixes[] = {".tar",  ".tar.gz", ".tgz", ".tar.bz2", ".tbz2",
                                           ".tar.xz", ".txz",  ".tar.zst", ".zip", ".7z",
                                           ".iso",  ".cpio",   ".jar", ".rar"};
    for (const char* s : suffixes)
        if (ends_with_nocase(name, s)) return true;
    return false;
}

ArchiveMountResult mount_archive(const std::string& archiveHost, std::string& mountHost,
                                 int timeoutMs) {
    std::string engine = find_program("archivemount");
    if (engine.empty() || access("/dev/fuse", F_OK) != 0) return ARCHIVE_NO_ENGINE;
    std::string base = mount_base();
    std::string dir = base + "/archive-XXXXXX";
    if (!mkdtemp(dir.data())) return ARCHIVE_REFUSED;
    int rc = run_quietly({engine, "-o", "readonly,ro", archiveHost, dir}, timeoutMs);
    if (rc != 0 || !is_mounted_here(dir)) {
        if (is_mounted_here(dir)) unmount_archive(dir);
        rmdir(dir.c_str());
        return ARCHIVE_REFUSED;
    }
    mounted.push_back(dir);
    archives.push_back(archiveHost);
    mountHost = dir;
    return ARCHIVE_MOUNTED;
}

void unmount_archive(const std::string& mountHost) {
    for (const char* tool : {"fusermount3", "fusermount"}) {
        std::string program = find_program(tool);
        if (!program.empty() && run_quietly({program, "-u", "-z", mountHost}, 5000) == 0) break;
    }
    if (is_mounted_here(mountHost)) {
        std::string umount = find_program("umount");
        if (!umount.empty()) run_quietly({umount, "-l", mountHost}, 5000);
    }
    rmdir(mountHost.c_str());
    for (size_t i = 0; i < mounted.size(); i++)
        if (mounted[i] == mountHost) {
            mounted.erase(mounted.begin() + long(i));
            archives.erase(archives.begin() + long(i));
            break;
        }
}

std::string archive_of_mount(const std::string& mountHost) {
    for (size_t i = 0; i < mounted.size(); i++)
        if (mounted[i] == mountHost) return archives[i];
    return "";
}

std::vector<std::string> archive_mounts() { return mounted; }

std::string archive_shown_path(const std::string& host) {
    for (size_t i = 0; i < mounted.size(); i++) {
        const std::string& m = mounted[i];
        if (host == m || (host.size() > m.size() && host.compare(0, m.size(), m) == 0 && host[m.size()] == '/'))
            return archives[i] + host.substr(m.size());
    }
    return host;
}

void unmount_all_archives() {
    std::vector<std::string> all = mounted;
    for (const std::string& m : all) unmount_archive(m);
}
