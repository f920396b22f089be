// Remote hosts: reading "[user@]host[:port][:path]", the sshfs command line
// made of it, what a failure's text means, the private mount directory and
// the drive letters given to mounts.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/fuse_mount.h"
#include "platform/remote_mount.h"
#include "platform_test_util.h"

namespace {

// Each row gives the text, the fields parse_remote_target must fill and the label remote_label
// builds back from them. A port of 0 means none was given, and a label with an empty path still
// ends in ":", so "example.org" becomes "example.org:" and "host:2222" becomes "host:2222:".
// Bracketed hosts are stored without their brackets and bracketed again in the label, and blanks
// around the text are dropped.
TEST(RemoteTarget, ReadsEveryPartOfTheForm) {
    struct Case {
        const char* text;
        const char* user;
        const char* host;
        int port;
        const char* path;
        const char* label;
    } cases[] = {
        {"example.org", "", "example.org", 0, "", "example.org:"},
        {"ann@example.org", "ann", "example.org", 0, "", "ann@example.org:"},
        {"ann@host:/srv/data", "ann", "host", 0, "/srv/data", "ann@host:/srv/data"},
        {"host:2222", "", "host", 2222, "", "host:2222:"},
        {"ann@host:2222:/x y", "ann", "host", 2222, "/x y", "ann@host:2222:/x y"},
        {"host:docs/sub", "", "host", 0, "docs/sub", "host:docs/sub"},
        // Digits alone are a port; a directory named so is written relatively.
        {"host:./123", "", "host", 0, "./123", "host:./123"},
        {"host::/tmp", "", "host", 0, ":/tmp", "host::/tmp"},
        {"ann@[::1]:22:/tmp", "ann", "::1", 22, "/tmp", "ann@[::1]:22:/tmp"},
        {"[fe80::1%eth0]", "", "fe80::1%eth0", 0, "", "[fe80::1%eth0]:"},
        {"  my_host-1  ", "", "my_host-1", 0, "", "my_host-1:"},
        // An "@" after the host belongs to the path.
        {"host:/a@b", "", "host", 0, "/a@b", "host:/a@b"},
        {"host:65535:", "", "host", 65535, "", "host:65535:"},
    };
    for (const Case& c : cases) {
        RemoteTarget t;
        std::string why;
        ASSERT_TRUE(parse_remote_target(c.text, t, why)) << c.text << ": " << why;
        EXPECT_EQ(t.user, c.user) << c.text;
        EXPECT_EQ(t.host, c.host) << c.text;
        EXPECT_EQ(t.port, c.port) << c.text;
        EXPECT_EQ(t.path, c.path) << c.text;
        EXPECT_EQ(remote_label(t), c.label) << c.text;
    }
}

// Every entry must fail with a reason. The entries cover empty or blank text, a user or host
// starting with "-", an empty user or host, blanks, tabs, newlines and shell characters, a slash
// in the host, ports 0 and above 65535, and brackets that are unclosed, followed by junk or not
// holding an IPv6 address.
TEST(RemoteTarget, RefusesWhatIsNoHostOrCouldBeAnOption) {
    const char* const bad[] = {
        "",
        "   ",
        "-oProxyCommand=touch /tmp/x",
        "ann@-oProxyCommand=x",
        "-l@host",
        "@host",
        "ann@",
        ":/path",
        "ho st",
        "host;rm",
        "ho/st:/x",
        "$(id)",
        "host:0",
        "host:65536",
        "host:1234567:/x",
        "[::1",
        "[::1]x",
        "[not-v6]",
        "host:/a\nb",
        "ho\tst",
    };
    for (const char* text : bad) {
        RemoteTarget t;
        std::string why;
        EXPECT_FALSE(parse_remote_target(text, t, why)) << "'" << text << "'";
        // The reason is checked separately from the return value, so a refusal that leaves why
        // empty still fails.
        EXPECT_FALSE(why.empty()) << "'" << text << "'";
    }
}

// The argv is the program, the target with its port removed, the mount directory and one "-o"
// option string, followed by a separate "-o port=2200" pair because a port was given. With a
// timeout of 9, ServerAliveInterval=3 times ServerAliveCountMax=3 gives the 9 seconds, and
// ssh_command writes ssh's log with -E to the mount directory plus ".log".
TEST(RemoteTarget, SshfsCommandLineCarriesTimeoutsAndPort) {
    RemoteTarget t;
    std::string why;
    ASSERT_TRUE(parse_remote_target("ann@[::1]:2200:/srv", t, why));
    std::vector<std::string> argv = sshfs_arguments("/usr/bin/sshfs", t, "/run/u/dk/remote-x", 9);
    std::vector<std::string> want = {
        "/usr/bin/sshfs",
        "ann@[::1]:/srv",
        "/run/u/dk/remote-x",
        "-o",
        "reconnect,ServerAliveInterval=3,ServerAliveCountMax=3,ConnectTimeout=9,"
        "ssh_command=ssh -E /run/u/dk/remote-x.log",
        "-o",
        "port=2200"};
    EXPECT_EQ(argv, want);
    ASSERT_TRUE(parse_remote_target("box", t, why));
    // With a timeout of 1 the interval is also 1, and "box" has no port, so argv ends after five
    // entries.
    argv = sshfs_arguments("/usr/bin/sshfs", t, "/d", 1);
    want = {"/usr/bin/sshfs", "box:", "/d", "-o",
            "reconnect,ServerAliveInterval=1,ServerAliveCountMax=3,ConnectTimeout=1,ssh_command="
            "ssh -E /d.log"};
    EXPECT_EQ(argv, want);
    // A log path sshfs would split or take apart is left out.
    for (const char* dir : {"/my dir/m", "/a,b/m", "/it's/m"}) {
        // argv[4] is the option string because no port pair follows. A blank, a comma or a quote
        // in the directory drops the ssh_command entry, while the timeouts stay.
        argv = sshfs_arguments("/usr/bin/sshfs", t, dir, 1);
        EXPECT_EQ(argv[4], "reconnect,ServerAliveInterval=1,ServerAliveCountMax=3,ConnectTimeout=1")
            << dir;
    }
}

// In these rows any whole number from 4 to 600 is used as given. Unset, empty, 0, 601 and text
// with a unit such as "3s" all give the default of 15 seconds.
TEST(RemoteTarget, TimeoutComesFromTheEnvironmentWithinBounds) {
    PlatformState keep({"DK_REMOTE_TIMEOUT"});
    struct Case {
        const char* value;
        int seconds;
    } cases[] = {{nullptr, 15}, {"4", 4},   {"600", 600}, {"0", 15},
                 {"601", 15},   {"3s", 15}, {"", 15}};
    for (const Case& c : cases) {
        if (c.value)
            setenv("DK_REMOTE_TIMEOUT", c.value, 1);
        else
            unsetenv("DK_REMOTE_TIMEOUT");
        EXPECT_EQ(remote_timeout_seconds(), c.seconds) << (c.value ? c.value : "(unset)");
    }
}

// classify_remote_failure maps the error text to a result, and remote_failure_line picks the line
// to show. In every row that line is the first one, so a trailing "read: Connection reset by peer"
// after the real cause is not shown. Refused connections, timed-out connections and unresolved
// names are all REMOTE_UNREACHABLE; a bare reset and empty text give REMOTE_FAILED.
TEST(RemoteTarget, FailureTextsAreToldApart) {
    struct Case {
        const char* text;
        RemoteMountResult result;
        const char* line;
    } cases[] = {
        {"root@127.0.0.1: Permission denied (publickey).\nread: Connection reset by peer\n",
         REMOTE_LOGIN_REFUSED, "root@127.0.0.1: Permission denied (publickey)."},
        {"ssh: connect to host 127.0.0.1 port 1: Connection refused\nread: Connection reset by "
         "peer\n",
         REMOTE_UNREACHABLE, "ssh: connect to host 127.0.0.1 port 1: Connection refused"},
        {"ssh: connect to host 10.255.255.1 port 22: Connection timed out\n", REMOTE_UNREACHABLE,
         "ssh: connect to host 10.255.255.1 port 22: Connection timed out"},
        {"ssh: Could not resolve hostname nosuch: Name or service not known\n", REMOTE_UNREACHABLE,
         "ssh: Could not resolve hostname nosuch: Name or service not known"},
        {"Host key verification failed.\nread: Connection reset by peer\n", REMOTE_HOST_KEY,
         "Host key verification failed."},
        {"fuse: device not found, try 'modprobe fuse' first\n", REMOTE_NO_FUSE,
         "fuse: device not found, try 'modprobe fuse' first"},
        {"read: Connection reset by peer\n", REMOTE_FAILED, "read: Connection reset by peer"},
        {"", REMOTE_FAILED, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classify_remote_failure(c.text), c.result) << c.text;
        EXPECT_EQ(remote_failure_line(c.text), c.line) << c.text;
    }
}

// mount_base_dir puts the base at $XDG_RUNTIME_DIR/dk with mode 0700. make_mount_dir("remote")
// creates a fresh entry inside it whose name starts with "remote-" and which is not yet a mount
// point.
TEST(MountDirectories, ArePrivateAndNeverFollowALink) {
    PlatformState keep({"XDG_RUNTIME_DIR"});
    TempDir tmp;
    setenv("XDG_RUNTIME_DIR", tmp.path().c_str(), 1);
    std::string base = mount_base_dir();
    EXPECT_EQ(base, tmp / "dk");
    struct stat st;
    ASSERT_EQ(lstat(base.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::string dir = make_mount_dir("remote");
    ASSERT_FALSE(dir.empty());
    // base.size() + 8 spans the base plus "/remote-", which is 8 characters, so only the prefix is
    // compared.
    EXPECT_EQ(dir.compare(0, base.size() + 8, base + "/remote-"), 0) << dir;
    EXPECT_FALSE(is_mounted_here(dir));
    rmdir(dir.c_str());
    // A link planted where the directory goes is not taken.
    TempDir other;
    TempDir tmp2;
    // A link at tmp2/dk points to another directory. mount_base_dir must then settle elsewhere
    // instead of going through the link.
    ASSERT_EQ(symlink(other.path().c_str(), (tmp2 / "dk").c_str()), 0);
    setenv("XDG_RUNTIME_DIR", tmp2.path().c_str(), 1);
    base = mount_base_dir();
    EXPECT_NE(base, tmp2 / "dk");
    EXPECT_EQ(base.compare(0, 8, "/tmp/dk-"), 0) << base;
    // lstat is used rather than stat, so a link at the fallback path would be seen as a link and
    // fail S_ISDIR.
    ASSERT_EQ(lstat(base.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// /proc is a mount point. /proc/self lies under it without being one, and a path that does not
// exist is not mounted.
TEST(MountDirectories, MountTableIsReadForMountPoints) {
    EXPECT_TRUE(is_mounted_here("/proc"));
    EXPECT_FALSE(is_mounted_here("/proc/self"));
    EXPECT_FALSE(is_mounted_here("/no/such/dir"));
}

// With C, D and F taken, add_session_drive gives out the lowest free letter: E, then G. The
// trailing slash on the second directory does not stop its paths from mapping to G:. After
// remove_session_drive('e'), E: is an invalid drive, paths under the old directory map through C:
// (whose root is "/"), and E is free again. A relative directory gets 0.
TEST(SessionDrives, TakeTheFirstFreeLettersAndGiveThemBack) {
    PlatformState keep;
    set_drive_table({{'C', "/", false}, {'D', "/mnt/data", false}, {'F', "/srv", false}});
    EXPECT_EQ(add_session_drive("/run/u/dk/remote-a"), 'E');
    EXPECT_EQ(add_session_drive("/run/u/dk/remote-b/"), 'G');
    std::string host;
    EXPECT_EQ(to_host_path("E:\\x\\y", host), 0);
    EXPECT_EQ(host, "/run/u/dk/remote-a/x/y");
    std::string program;
    ASSERT_TRUE(to_program_path("/run/u/dk/remote-b/z", program));
    EXPECT_EQ(program, "G:\\z");
    remove_session_drive('e');
    EXPECT_EQ(to_host_path("E:\\x", host), ERR_INVALID_DRIVE);
    EXPECT_TRUE(to_program_path("/run/u/dk/remote-a/x", program));
    EXPECT_EQ(program, "C:\\run\\u\\dk\\remote-a\\x");
    EXPECT_EQ(add_session_drive("/run/u/dk/remote-c"), 'E');
    EXPECT_EQ(add_session_drive("relative"), 0);
}

} // namespace

namespace {

// Without /dev/fuse (hidden in a mount namespace of a child's own) a
// connection is refused before sshfs runs, and no directory is left.
TEST(RemoteMount, WithoutFuseNothingIsTriedOrLeft) {
    if (getuid() != 0) GTEST_SKIP() << "a mount namespace needs root";
    TempDir runtime;
    // The mount namespace and the tmpfs over /dev are set up in a forked child, so the test
    // process keeps its own mounts. The child reports through its exit status and calls _exit so
    // that the parent's exit handlers do not run in it.
    pid_t pid = fork();
    if (pid == 0) {
        // Making / recursively private keeps the tmpfs mount from reaching the parent's namespace,
        // and the empty tmpfs hides /dev/fuse. Exit code 77 means this setup failed, and the
        // parent then skips the test.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "/dev", "tmpfs", 0, nullptr) != 0)
            _exit(77);
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        RemoteTarget t;
        std::string why;
        if (!parse_remote_target("127.0.0.1:/", t, why)) _exit(2);
        RemoteMountOutcome o = mount_remote(t);
        std::string base = runtime / "dk";
        // rmdir succeeds only if the dk base is empty, and errno is read only after rmdir has
        // failed; ENOENT means the base was never made. Either way, no mount directory was left
        // behind.
        bool empty = rmdir(base.c_str()) == 0 || errno == ENOENT;
        _exit(o.result == REMOTE_NO_FUSE && empty ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
