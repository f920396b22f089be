// A tree of every kind of object copied by the engine and by cp -a: the two
// copies must be indistinguishable in content, kind, mode, owner, times,
// extended attributes of every namespace (ACLs included), hard-link
// structure and the holes of sparse files. What cannot be kept is reported
// once per operation.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>

#include <map>

#include "fileops/engine.h"
#include "fileops/fidelity.h"
#include "fileops_fixture.h"

using namespace fixture;

namespace {

struct FidelityTest : TempDirTest {
    ScriptedUi script;
};

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// One line per object below root (sorted): kind, mode, owner, size and data,
// device numbers, link text, mtime to the nanosecond, every xattr, and the
// first name of the object's hard-link group within the tree.
std::string describe_all(const std::string& root) {
    std::string out;
    std::map<std::pair<dev_t, ino_t>, std::string> firstName;
    std::function<void(const std::string&, const std::string&)> walk = [&](const std::string& host,
                                                                           const std::string& rel) {
        for (const std::string& n : names_in(host)) {
            std::string p = host + "/" + n, r = rel + "/" + n;
            struct stat st;
            if (lstat(p.c_str(), &st) != 0) continue;
            char line[256];
            snprintf(line, sizeof line, "%s %06o %u:%u", r.c_str(), unsigned(st.st_mode),
                     unsigned(st.st_uid), unsigned(st.st_gid));
            std::string s = line;
            if (S_ISREG(st.st_mode))
                s += " size=" + std::to_string(st.st_size) +
                     " data=" + std::to_string(std::hash<std::string>()(read_file(p)));
            if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
                s += " dev=" + std::to_string(major(st.st_rdev)) + "," +
                     std::to_string(minor(st.st_rdev));
            if (S_ISLNK(st.st_mode)) {
                char target[4096];
                ssize_t k = readlink(p.c_str(), target, sizeof target);
                s += " ->" + std::string(target, size_t(k > 0 ? k : 0));
            } else {
                s += " mtime=" + std::to_string(st.st_mtim.tv_sec) + "." +
                     std::to_string(st.st_mtim.tv_nsec);
            }
            char list[8192];
            ssize_t k = llistxattr(p.c_str(), list, sizeof list);
            std::vector<std::string> xs;
            for (ssize_t i = 0; i < k;) {
                std::string x(list + i);
                i += ssize_t(x.size()) + 1;
                char value[4096];
                ssize_t v = lgetxattr(p.c_str(), x.c_str(), value, sizeof value);
                xs.push_back(x + "=" + hex(std::string(value, size_t(v > 0 ? v : 0))));
            }
            std::sort(xs.begin(), xs.end());
            for (const std::string& x : xs)
                s += " " + x;
            if (!S_ISDIR(st.st_mode) && st.st_nlink > 1) {
                auto key = std::make_pair(st.st_dev, st.st_ino);
                if (!firstName.count(key)) firstName[key] = r;
                s += " links-with=" + firstName[key];
            }
            out += s + "\n";
            if (S_ISDIR(st.st_mode)) walk(p, r);
        }
    };
    walk(root, "");
    return out;
}

uint64_t blocks_of(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? uint64_t(st.st_blocks) : UINT64_MAX;
}

// A POSIX ACL as the system.posix_acl_access value holds it: owner rw,
// user 1234 r, group r, mask r, others nothing.
std::string acl_value() {
    struct Entry {
        uint16_t tag, perm;
        uint32_t id;
    } entries[] = {{0x01, 6, 0xFFFFFFFF},
                   {0x02, 4, 1234},
                   {0x04, 4, 0xFFFFFFFF},
                   {0x10, 4, 0xFFFFFFFF},
                   {0x20, 0, 0xFFFFFFFF}};
    uint32_t version = 2;
    std::string v(reinterpret_cast<const char*>(&version), 4);
    v.append(reinterpret_cast<const char*>(entries), sizeof entries);
    return v;
}

void set_times(const std::string& path, long sec, long nsec) {
    struct timespec t[2] = {{sec, nsec}, {sec, nsec}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), t, AT_SYMLINK_NOFOLLOW), 0) << path;
}

} // namespace

TEST_F(FidelityTest, ACopyEqualsCpA) {
    bool root = geteuid() == 0;
    std::string src = tmp / "src";
    ASSERT_EQ(mkdir(src.c_str(), 0750), 0);
    ASSERT_EQ(mkdir((src + "/sub").c_str(), 0755), 0);
    write_file(src + "/plain", "plain data\n", 0640);
    // 1 MiB of data at 0 and at 24 MiB in a file of 32 MiB: the rest is holes.
    {
        int fd = open((src + "/sparse").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        std::string mb(1 << 20, 's');
        ASSERT_EQ(pwrite(fd, mb.data(), mb.size(), 0), ssize_t(mb.size()));
        ASSERT_EQ(pwrite(fd, mb.data(), mb.size(), 24 << 20), ssize_t(mb.size()));
        ASSERT_EQ(ftruncate(fd, 32 << 20), 0);
        close(fd);
    }
    write_file(src + "/linked", "one inode, two names\n");
    ASSERT_EQ(link((src + "/linked").c_str(), (src + "/sub/second-name").c_str()), 0);
    ASSERT_EQ(mkfifo((src + "/fifo").c_str(), 0620), 0);
    ASSERT_EQ(symlink("plain", (src + "/symlink").c_str()), 0);
    bool userXattrs = has_user_xattrs(src);
    if (userXattrs) {
        ASSERT_EQ(setxattr((src + "/plain").c_str(), "user.note", "kept", 4, 0), 0);
    }
    bool acls = setxattr((src + "/plain").c_str(), "system.posix_acl_access", acl_value().data(),
                         acl_value().size(), 0) == 0;
    if (root) {
        ASSERT_EQ(setxattr((src + "/plain").c_str(), "trusted.mark", "t", 1, 0), 0);
        ASSERT_EQ(mknod((src + "/chardev").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
        ASSERT_EQ(chown((src + "/plain").c_str(), 1234, 5678), 0);
        ASSERT_EQ(lchown((src + "/symlink").c_str(), 4321, 8765), 0);
        ASSERT_EQ(chown((src + "/sub").c_str(), 99, 98), 0);
    }
    for (const char* name : {"/plain", "/sparse", "/linked", "/fifo", "/symlink", "/sub"})
        set_times(src + name, 1500000000, 123456789);
    set_times(src, 1400000000, 987654321);

    ASSERT_EQ(copy_one(P("src"), P("dk"), 1, 1, nullptr, nullptr, script.ui), 0);
    std::string cp = "cp -a '" + src + "' '" + (tmp / "cpa") + "'";
    ASSERT_EQ(system(cp.c_str()), 0);
    EXPECT_TRUE(script.asked.empty()) << script.asked[0].line1;
    EXPECT_EQ(losses_noted(), 0u);

    std::string dk = describe_all(tmp / "dk"), cpa = describe_all(tmp / "cpa");
    EXPECT_EQ(dk, cpa);
    EXPECT_NE(dk.find("/sub/second-name"), std::string::npos);
    EXPECT_NE(dk.find("links-with=/linked"), std::string::npos) << dk;
    // Holes stay holes: no more blocks than cp -a's copy, far fewer than the size.
    uint64_t dkBlocks = blocks_of(tmp / "dk/sparse"), cpBlocks = blocks_of(tmp / "cpa/sparse");
    EXPECT_LE(dkBlocks, cpBlocks);
    EXPECT_LT(dkBlocks * 512, uint64_t(8) << 20);
    if (!userXattrs || !acls || !root)
        GTEST_SKIP() << "checked without" << (userXattrs ? "" : " user xattrs")
                     << (acls ? "" : " ACLs") << (root ? "" : " owners, trusted xattrs, devices");
}

TEST_F(FidelityTest, WhatCannotBeKeptIsReportedOncePerOperation) {
    // Files of root's, copied by an unprivileged process: their owners cannot be kept.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make the files of another user";
    std::string src = tmp / "src", dst = tmp / "dst";
    ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0); // for the unprivileged process
    ASSERT_EQ(mkdir(src.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dst.c_str(), 0777), 0);
    ASSERT_EQ(chmod(dst.c_str(), 0777), 0); // whatever the umask
    for (const char* name : {"/a", "/b", "/c"})
        write_file(src + name, "root's", 0644);
    ASSERT_EQ(mknod((src + "/dev").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
    ASSERT_EQ(chmod((src + "/dev").c_str(), 0644), 0);
    std::string srcP = P("src"), dstP = P("dst/copy");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
        ScriptedUi ui;
        int rc = copy_one(srcP, dstP, 1, 1, nullptr, nullptr, ui.ui);
        if (rc != 1) _exit(rc >= 0 && rc < 100 ? 100 + rc : 11); // 1: the device node was left
        if (!ui.asked.empty()) _exit(12);                        // nothing asked on the way
        if (losses_noted() != (LOSS_OWNER | LOSS_DEVICE)) _exit(13);
        report_not_kept(ui.ui);
        report_not_kept(ui.ui); // the notes went with the first report
        if (ui.asked.size() != 1) _exit(14);
        if (ui.asked[0].line1 != "Some of the copies lack their" ||
            ui.asked[0].line2 != "owners, device files")
            _exit(15);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(names_in(dst + "/copy"), (std::vector<std::string>{"a", "b", "c"}));
}
