// Fixtures of the file-operation tests: temporary trees on the host, a drive
// table over them, and a scripted FileOpUi that records what it was asked.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/globals.h"
#include "fileops/engine.h"
#include "fileops/fidelity.h"
#include "platform/drives.h"

namespace fixture {

// A fresh directory below base, removed with everything in it (immutable
// flags and missing write permissions cleared first).
class HostDir {
  public:
    // `mkdtemp` rewrites the XXXXXX of a writable copy of the template. If it fails, `path_` stays
    // empty and the destructor removes nothing.
    explicit HostDir(const std::string& base = "/tmp") {
        std::string tmpl = base + "/dk_fileops_XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back(0);
        if (mkdtemp(buf.data())) path_ = buf.data();
    }
    // Immutable flags and missing owner permissions would make `rm -rf` fail part way, so they are
    // cleared first. Errors of those two steps are silenced.
    ~HostDir() {
        if (path_.empty()) return;
        std::string q = "'" + path_ + "'";
        std::system(("chattr -R -i " + q + " 2>/dev/null; chmod -R u+rwx " + q +
                     " 2>/dev/null; rm -rf " + q)
                        .c_str());
    }
    // Not copyable, so exactly one object removes the directory.
    HostDir(const HostDir&) = delete;
    HostDir& operator=(const HostDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// `open` applies the umask to the mode, so `chmod` afterwards sets the exact mode, for example
// 0000 or 0777. A failed ASSERT returns from this function early and leaves the file as it is.
inline void write_file(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
    chmod(path.c_str(), mode);
}

// A file that cannot be opened reads as "<missing>", so comparing with expected data fails instead
// of matching an empty file.
inline std::string read_file(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return "<missing>";
    std::string out;
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, size_t(n));
    close(fd);
    return out;
}

inline bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Probes by creating a file and setting user.probe on it. The probe file is removed whether or not
// the set worked.
inline bool has_user_xattrs(const std::string& dir) {
    std::string probe = dir + "/.xattr_probe";
    int fd = open(probe.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0) return false;
    close(fd);
    bool ok = setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
    unlink(probe.c_str());
    return ok;
}

inline std::string xattr(const std::string& path, const char* name) {
    char buf[65536];
    ssize_t n = lgetxattr(path.c_str(), name, buf, sizeof buf);
    return n < 0 ? "<none>" : std::string(buf, size_t(n));
}

// Names in a host directory, sorted ("." and ".." left out).
inline std::vector<std::string> names_in(const std::string& dir) {
    // A directory that cannot be opened gives an empty list.
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// One line per object below root (pre-order, sorted): kind, mode, size or
// link text, mtime, user xattrs. Two trees copied faithfully give equal texts.
inline std::string describe_tree(const std::string& root, bool withTimes = true) {
    std::string out;
    std::function<void(const std::string&, const std::string&)> walk = [&](const std::string& host,
                                                                           const std::string& rel) {
        for (const std::string& n : names_in(host)) {
            std::string p = host + "/" + n, r = rel + "/" + n;
            struct stat st;
            lstat(p.c_str(), &st);
            char line[512];
            // "s" covers every other kind, such as fifos and device nodes.
            std::string kind = S_ISDIR(st.st_mode)   ? "d"
                               : S_ISLNK(st.st_mode) ? "l"
                               : S_ISREG(st.st_mode) ? "f"
                                                     : "s";
            std::string extra;
            if (S_ISLNK(st.st_mode)) {
                char target[PATH_MAX];
                ssize_t k = readlink(p.c_str(), target, sizeof target);
                extra = "->" + std::string(target, size_t(k > 0 ? k : 0));
            } else if (S_ISREG(st.st_mode)) {
                extra = "size=" + std::to_string(st.st_size) +
                        " data=" + std::to_string(std::hash<std::string>()(read_file(p)));
            }
            if (!S_ISLNK(st.st_mode)) {
                char list[4096];
                // The list holds NUL-terminated names back to back, hence the step of size+1. A
                // negative result skips the loop.
                ssize_t k = llistxattr(p.c_str(), list, sizeof list);
                std::vector<std::string> xs;
                for (ssize_t i = 0; i < k;) {
                    std::string x(list + i);
                    i += ssize_t(x.size()) + 1;
                    // Only user.* attributes enter the description.
                    if (x.rfind("user.", 0) == 0) xs.push_back(x + "=" + xattr(p, x.c_str()));
                }
                std::sort(xs.begin(), xs.end());
                for (auto& x : xs)
                    extra += " " + x;
            }
            // Symlinks print mode 0000, so link permissions never make two trees differ.
            snprintf(line, sizeof line, "%s %s %04o", kind.c_str(), r.c_str(),
                     unsigned(S_ISLNK(st.st_mode) ? 0 : st.st_mode & 07777));
            out += line;
            out += " " + extra;
            if (withTimes && !S_ISLNK(st.st_mode))
                out += " mtime=" + std::to_string(st.st_mtim.tv_sec) + "." +
                       std::to_string(st.st_mtim.tv_nsec);
            out += "\n";
            // The line is appended before recursing, so each directory precedes its contents.
            if (S_ISDIR(st.st_mode)) walk(p, r);
        }
    };
    walk(root, "");
    return out;
}

// The program path of a host path with drive C: over "/".
inline std::string program(const std::string& host) {
    // For example, "/tmp/x" becomes "C:\tmp\x".
    std::string s = "C:";
    for (char c : host)
        s += c == '/' ? '\\' : c;
    return s;
}

// A question the engine asked.
struct Asked {
    std::string line1, line2;
    int kind;
};

// Answers questions from a script and records the engine's calls.
struct ScriptedUi {
    // Each answer is consumed until one is left, and that one repeats. For example, {'r','s'}
    // answers 'r', then 's' every time after.
    std::map<std::string, std::vector<int>> answers; // by first line; the last one repeats
    std::vector<Asked> asked;
    std::vector<std::string> items;    // "Copying a -> b (k of n)"
    std::vector<std::string> deleting; // names shown in the deletion window
    std::vector<std::string> removing;
    int treeAnswer = 'y';
    int treeQuestions = 0;
    int progressCalls = 0;
    CopyProgress lastProgress;
    // Incremented by `begin_item` and decremented by `end_item`, so 0 means every item that was
    // begun was ended.
    int openItems = 0;
    std::function<void(const CopyProgress&)> onProgress;
    std::function<bool()> stop;
    std::function<void(const Asked&)> onAsk;
    FileOpUi ui;

    ScriptedUi() {
        // The callbacks cast `context` back to this object, which is why copying is deleted: a
        // copy's `ui` would still point at the original.
        ui.context = this;
        ui.begin_item = [](void* c, const char* title, const std::string& s, const std::string& t,
                           int k, int n) {
            auto* self = static_cast<ScriptedUi*>(c);
            self->items.push_back(std::string(title) + " " + s + " -> " + t + " (" +
                                  std::to_string(k) + " of " + std::to_string(n) + ")");
            self->openItems++;
        };
        ui.end_item = [](void* c) { static_cast<ScriptedUi*>(c)->openItems--; };
        ui.show_progress = [](void* c, const CopyProgress& p) {
            auto* self = static_cast<ScriptedUi*>(c);
            self->progressCalls++;
            self->lastProgress = p;
            if (self->onProgress) self->onProgress(p);
        };
        ui.show_deleting = [](void* c, const std::string& name, int mode) {
            // DELETE_CLOSE calls are not recorded as names.
            if (mode != DELETE_CLOSE) static_cast<ScriptedUi*>(c)->deleting.push_back(name);
        };
        ui.show_removing = [](void* c, const std::string& name, bool open) {
            if (open) static_cast<ScriptedUi*>(c)->removing.push_back(name);
        };
        ui.ask = [](void* c, const char* line1, const std::string& line2, int kind) {
            auto* self = static_cast<ScriptedUi*>(c);
            Asked a{line1, line2, kind};
            self->asked.push_back(a);
            if (self->onAsk) self->onAsk(a);
            auto it = self->answers.find(line1);
            // With no scripted answer, kind 0 gets 'y' and any other kind gets 27.
            if (it == self->answers.end() || it->second.empty()) return kind == 0 ? 'y' : 27;
            int answer = it->second.front();
            if (it->second.size() > 1) it->second.erase(it->second.begin());
            return answer;
        };
        ui.ask_tree = [](void* c, const std::string&) {
            auto* self = static_cast<ScriptedUi*>(c);
            self->treeQuestions++;
            return self->treeAnswer;
        };
        ui.stop_requested = [](void* c) {
            auto* self = static_cast<ScriptedUi*>(c);
            return self->stop ? self->stop() : false;
        };
    }
    ScriptedUi(const ScriptedUi&) = delete;
    ScriptedUi& operator=(const ScriptedUi&) = delete;

    // Counts the questions asked with exactly this first line.
    int count(const std::string& line1) const {
        int n = 0;
        for (const Asked& a : asked)
            n += a.line1 == line1;
        return n;
    }
};

// A directory on a file system other than near's (/dev/shm), or null when there is none.
inline std::unique_ptr<HostDir> on_other_file_system(const HostDir& near) {
    // Null when /dev/shm is missing or on the same device as `near`, since then a move there would
    // be a rename.
    struct stat a, b;
    if (stat("/dev/shm", &b) != 0 || stat(near.path().c_str(), &a) != 0 || a.st_dev == b.st_dev)
        return nullptr;
    return std::make_unique<HostDir>("/dev/shm");
}

// Drive C: over "/", the answer-for-all flags reset, the state idle; all put back after.
struct EngineTest : ::testing::Test {
    void SetUp() override {
        // Maps C: onto "/", so the paths from `program` reach the host. `fidelity_begin`, the
        // tree-deletion depth and the operation state are reset for each test.
        set_drive_table({{'C', "/", false}});
        fidelity_begin();
        treeDeletionDepth = 0;
        operationState = OP_IDLE;
    }
    void TearDown() override {
        // Empties the drive table again after each test.
        set_drive_table({});
        operationState = OP_IDLE;
    }
};

// An engine test with a temporary directory; P gives program paths in it.
struct TempDirTest : EngineTest {
    HostDir tmp;
    // For example, P("big") gives "C:" followed by the temporary directory's path with backslashes
    // and "\big".
    std::string P(const std::string& rel) const { return program(tmp / rel); }
};

} // namespace fixture
