// Remote drives: an sshd of the test's own on 127.0.0.1 (throwaway keys, a
// free port) serves a directory; dk connects to it with sshfs, lists it,
// copies into and out of it, views and edits a file there, survives the
// server dying in the middle of a copy, and disconnects leaving nothing
// mounted. Failures to connect leave nothing mounted either.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

const char* const kSshd = "/usr/sbin/sshd";
const char* const kSsh = "/usr/bin/ssh";

std::string missing_tools() {
    if (access("/dev/fuse", F_OK) != 0) return "no /dev/fuse";
    for (const char* tool : {kSshd, kSsh, "/usr/bin/ssh-keygen"})
        if (access(tool, X_OK) != 0) return std::string("no ") + tool;
    if (std::system("command -v sshfs >/dev/null 2>&1") != 0) return "no sshfs";
    return "";
}

int free_port() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

bool port_open(int port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::vector<pid_t> children_of(pid_t pid) {
    std::vector<pid_t> out;
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    pid_t child;
    while (in >> child) {
        out.push_back(child);
        for (pid_t grand : children_of(child))
            out.push_back(grand);
    }
    return out;
}

std::string user_name() {
    passwd* pw = getpwuid(getuid());
    return pw ? pw->pw_name : "root";
}

// An sshd on 127.0.0.1 with keys of its own, serving for the running user
// the key in dir/userkey (passphrase "secret"); dir/otherkey is not let in.
struct Sshd {
    std::string dir;
    int port = 0;
    pid_t pid = -1;

    explicit Sshd(const std::string& d) : dir(d) {}
    ~Sshd() { stop(); }

    bool start() {
        fs::create_directories(dir);
        if (!run("ssh-keygen -q -t ed25519 -N '' -f '" + dir + "/hostkey'") ||
            !run("ssh-keygen -q -t ed25519 -N secret -f '" + dir + "/userkey'") ||
            !run("ssh-keygen -q -t ed25519 -N '' -f '" + dir + "/otherkey'") ||
            !run("cp '" + dir + "/userkey.pub' '" + dir + "/authorized_keys'"))
            return false;
        chmod((dir + "/authorized_keys").c_str(), 0600);
        if (getuid() == 0) mkdir("/run/sshd", 0755); // sshd's privilege separation directory
        port = free_port();
        std::ofstream cfg(dir + "/sshd_config");
        cfg << "Port " << port << "\nListenAddress 127.0.0.1\nHostKey " << dir << "/hostkey\n"
            << "AuthorizedKeysFile " << dir
            << "/authorized_keys\nPermitRootLogin prohibit-password\n"
            << "PasswordAuthentication no\nKbdInteractiveAuthentication no\nUsePAM no\n"
            << "StrictModes no\nPidFile none\nSubsystem sftp internal-sftp\n";
        cfg.close();
        pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            execl(kSshd, kSshd, "-D", "-f", (dir + "/sshd_config").c_str(), "-E",
                  (dir + "/sshd.log").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (port_open(port)) return true;
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return false;
            }
            usleep(20000);
        }
        return false;
    }

    // Stops (SIGSTOP) or lets go on (SIGCONT) the server and its sessions: a host gone silent.
    void signal_all(int sig) {
        if (pid <= 0) return;
        kill(pid, sig);
        for (pid_t s : children_of(pid))
            kill(s, sig);
    }

    // Kills the server and every session it serves.
    void stop() {
        if (pid <= 0) return;
        std::vector<pid_t> sessions = children_of(pid);
        kill(pid, SIGKILL);
        for (pid_t s : sessions)
            kill(s, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

    std::string log() const { return file_text(dir + "/sshd.log"); }
};

// A directory whose "ssh" is the real one reading a test-only configuration
// (ssh takes its user configuration from the password file's home, not $HOME).
std::string ssh_wrapper(const std::string& dir, const std::string& key) {
    std::string bin = dir + "/bin-" + key;
    fs::create_directories(bin);
    std::ofstream cfg(bin + "/ssh_config");
    cfg << "Host *\n  IdentityFile " << dir << "/" << key << "\n  IdentitiesOnly yes\n"
        << "  UserKnownHostsFile " << dir << "/known_hosts\n  StrictHostKeyChecking accept-new\n"
        << "  PasswordAuthentication no\n  KbdInteractiveAuthentication no\n";
    cfg.close();
    std::ofstream sh(bin + "/ssh");
    sh << "#!/bin/sh\nexec " << kSsh << " -F '" << bin << "/ssh_config' \"$@\"\n";
    sh.close();
    chmod((bin + "/ssh").c_str(), 0755);
    return bin;
}

// Each test: its own home, sshd and served directory.
class RemoteDrives : public testing::Test {
  protected:
    void SetUp() override {
        std::string missing = missing_tools();
        if (!missing.empty()) GTEST_SKIP() << missing;
        ASSERT_TRUE(sshd.start()) << sshd.log();
        mkdir(served.c_str(), 0755);
        mkdir((served + "/deepremote").c_str(), 0755);
    }

    TempHome home;
    Sshd sshd{home.root + "/sshd"};
    std::string served = home.root + "/served"; // what the host serves
    std::string runtime = home.root + "/run";
    Term t;
    bool ready = false;

    bool start_dk(const std::string& key, const std::string& drives = "") {
        mkdir(runtime.c_str(), 0700);
        StartOptions o;
        o.argv = {DK_BINARY};
        o.home = &home;
        const char* path = getenv("PATH");
        o.env = {{"DK_DRIVES", drives},
                 {"XDG_RUNTIME_DIR", runtime},
                 {"DK_REMOTE_TIMEOUT", "3"},
                 {"PATH", ssh_wrapper(sshd.dir, key) + ":" + (path ? path : "/usr/bin:/bin")}};
        return start(t, o);
    }

    std::string target(const std::string& path) const {
        return user_name() + "@127.0.0.1:" + std::to_string(sshd.port) + ":" + path;
    }

    // ssh's prompt, where the cursor is, answered.
    bool answer_passphrase() {
        if (!wait_for(
                t,
                [&] {
                    return row_text(t, cursor_pos(t).row).find("passphrase") != std::string::npos;
                },
                15000, "the passphrase prompt"))
            return false;
        send_text(t, "secret");
        send_key(t, Key::Enter);
        return true;
    }

    // "connect" typed on the command line; the key's passphrase typed at ssh's prompt.
    bool connect(const std::string& path) {
        send_text(t, "connect " + target(path));
        send_key(t, Key::Enter);
        return answer_passphrase() &&
               wait_for(
                   t, [&] { return mounts_under(runtime) == 1; }, 15000, "the mount");
    }
};

// Waits for a condition that does not need the program alive.
bool poll_until(const std::function<bool()>& ready, int ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        usleep(20000);
    }
    return true;
}

std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        out.insert(e.path().filename().string());
    return out;
}

TEST_F(RemoteDrives, ConnectListCopyViewEditAndDisconnect) {
    std::string hello = "hello from the host\n";
    for (int i = 0; i < 2000; i++)
        hello += char('a' + i % 26);
    put_file(served + "/hello.txt", hello);
    put_file(served + "/notes.txt", "first line\n");
    std::string local = "bytes from here \x01\x02\xff\n";
    put_file(home.work + "/local.dat", local);
    ASSERT_TRUE(start_dk("userkey"));
    ASSERT_TRUE(wait_text(t, "local.dat"));

    ASSERT_TRUE(connect(served)) << screen_dump(t);
    // The panel lists the host's directory, titled with the host.
    ASSERT_TRUE(wait_text(t, "hello.txt", 10000)) << screen_dump(t);
    EXPECT_TRUE(screen_contains(t, "deepremote"));
    EXPECT_TRUE(screen_contains(t, "@127.0.0.1:")) << screen_dump(t);
    // The drive window shows the new letter's host.
    send_key(t, Key::F1, MOD_ALT);
    ASSERT_TRUE(wait_text(t, "Choose left drive:"));
    EXPECT_TRUE(wait_text(t, user_name() + "@127.0.0.1:")) << screen_dump(t);
    send_key(t, Key::Esc);
    ASSERT_TRUE(wait_for(
        t, [&] { return !screen_contains(t, "Choose left"); }, 3000, "drive window gone"));

    // Out: hello.txt to the local panel.
    send(t, alt("hel"));
    send_key(t, Key::F5);
    ASSERT_TRUE(wait_text(t, "Copy"));
    send_key(t, Key::Enter);
    ASSERT_TRUE(wait_for(
        t, [&] { return file_text(home.work + "/hello.txt") == hello; }, 10000,
        "hello.txt copied out"))
        << screen_dump(t);
    // In: local.dat from the right panel to the host.
    send_key(t, Key::Tab);
    send(t, alt("loc"));
    send_key(t, Key::F5);
    ASSERT_TRUE(wait_text(t, "Copy"));
    send_key(t, Key::Enter);
    ASSERT_TRUE(wait_for(
        t, [&] { return file_text(served + "/local.dat") == local; }, 10000, "local.dat copied in"))
        << screen_dump(t);
    send_key(t, Key::Tab);

    // View a file on the host, then edit another one there.
    send(t, alt("hel"));
    send_key(t, Key::F3);
    ASSERT_TRUE(wait_text(t, "hello from the host")) << screen_dump(t);
    send_key(t, Key::Esc);
    ASSERT_TRUE(wait_for(
        t, [&] { return !screen_contains(t, "hello from the host"); }, 5000, "viewer closed"));
    send(t, alt("not"));
    send_key(t, Key::F4);
    ASSERT_TRUE(wait_text(t, "first line")) << screen_dump(t);
    send_text(t, "Edited ");
    ASSERT_TRUE(wait_text(t, "Edited first line"));
    send_key(t, Key::F2);
    ASSERT_TRUE(wait_for(
        t, [&] { return file_text(served + "/notes.txt") == "Edited first line\n"; }, 10000,
        "the edit saved on the host"))
        << screen_dump(t);
    send_key(t, Key::F10);
    ASSERT_TRUE(wait_for(
        t, [&] { return screen_contains(t, "hello.txt"); }, 5000, "back at the panels"));

    // The menu offers Disconnect on a remote drive; it takes the panel back.
    send_key(t, Key::F9);
    send_key(t, Key::Enter);
    ASSERT_TRUE(wait_text(t, "Disconnect")) << screen_dump(t);
    send_text(t, "c");
    ASSERT_TRUE(wait_for(
        t, [&] { return mounts_under(runtime) == 0; }, 10000, "unmounted"))
        << screen_dump(t);
    EXPECT_TRUE(wait_text(t, "local.dat"));
    EXPECT_FALSE(screen_contains(t, "deepremote"));
    EXPECT_EQ(entries_in(runtime + "/dk"), 0);
    send_key(t, Key::F9);
    send_key(t, Key::Enter);
    EXPECT_TRUE(wait_text(t, "Connect...")) << screen_dump(t);
    send_key(t, Key::Esc);
    send_key(t, Key::Esc);
    // Connected again and left so, with the working directory inside: the end unmounts it.
    ASSERT_TRUE(connect(served)) << screen_dump(t);
    ASSERT_TRUE(wait_text(t, "hello.txt", 10000)) << screen_dump(t);
    send_key(t, Key::F10);
    ASSERT_TRUE(wait_text(t, "Are you sure"));
    send_key(t, Key::Enter);
    EXPECT_EQ(wait_exit(t, 15000), 0);
    EXPECT_EQ(mounts_under(runtime), 0);
    EXPECT_EQ(entries_in(runtime + "/dk"), 0);
}

TEST_F(RemoteDrives, HostDyingMidCopyGivesAnErrorAndLeavesTheLocalSideIntact) {
    // Big enough that the copy is still running when the host goes.
    ASSERT_TRUE(run("truncate -s 2G '" + served + "/big.bin'"));
    put_file(home.work + "/keep.txt", "kept\n");
    ASSERT_TRUE(start_dk("userkey"));
    ASSERT_TRUE(wait_text(t, "keep.txt"));
    ASSERT_TRUE(connect(served)) << screen_dump(t);
    ASSERT_TRUE(wait_text(t, "big.bin", 10000)) << screen_dump(t);
    std::set<std::string> before = names_in(home.work);
    send(t, alt("big"));
    send_key(t, Key::F5);
    ASSERT_TRUE(wait_text(t, "Copy"));
    send_key(t, Key::Enter);
    // Once bytes arrive here, the host dies.
    ASSERT_TRUE(wait_for(
        t,
        [&] {
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(home.work, ec))
                if (!before.count(e.path().filename().string()) && e.is_regular_file() &&
                    e.file_size() > 0)
                    return true;
            return false;
        },
        20000, "the copy under way"))
        << screen_dump(t);
    auto killed = std::chrono::steady_clock::now();
    sshd.stop();
    ASSERT_TRUE(wait_text(t, "Retry", 20000)) << screen_dump(t);
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
    EXPECT_LT(seconds, 12.0) << "the error took longer than the timeouts allow";
    send_key(t, Key::Esc);
    // Nothing half-copied carries a name here; what was here is untouched.
    ASSERT_TRUE(wait_for(
        t, [&] { return names_in(home.work) == before; }, 10000, "no partial file"))
        << screen_dump(t);
    EXPECT_EQ(file_text(home.work + "/keep.txt"), "kept\n");
    // The dead drive is disconnected without a hang.
    send_text(t, "disconnect");
    send_key(t, Key::Enter);
    ASSERT_TRUE(wait_for(
        t, [&] { return mounts_under(runtime) == 0; }, 15000, "unmounted"))
        << screen_dump(t);
    EXPECT_TRUE(wait_text(t, "keep.txt"));
    EXPECT_EQ(entries_in(runtime + "/dk"), 0);
}

TEST_F(RemoteDrives, AHostGoneSilentEndsInAnErrorWithinTheTimeouts) {
    put_file(served + "/there.txt", "x\n");
    ASSERT_TRUE(start_dk("userkey"));
    ASSERT_TRUE(wait_text(t, "Help"));
    ASSERT_TRUE(connect(served)) << screen_dump(t);
    ASSERT_TRUE(wait_text(t, "there.txt", 10000)) << screen_dump(t);
    sshd.signal_all(SIGSTOP);
    auto stopped = std::chrono::steady_clock::now();
    // Reading the file must go to the host, which does not answer.
    send(t, alt("the"));
    send_key(t, Key::F3);
    // The screen must speak again: an error, not a frozen panel.
    ASSERT_TRUE(wait_for(
        t, [&] { return screen_contains(t, "rror") || screen_contains(t, "Cannot"); }, 30000,
        "an error"))
        << screen_dump(t);
    auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count();
    // ssh's keep-alive gives up after about the timeout, the reconnection after another.
    EXPECT_LT(seconds, 15.0) << screen_dump(t);
    send_key(t, Key::Enter);
    ASSERT_TRUE(wait_text(t, "there.txt")) << screen_dump(t);
    send_text(t, "disconnect");
    send_key(t, Key::Enter);
    ASSERT_TRUE(wait_for(
        t, [&] { return mounts_under(runtime) == 0; }, 15000, "unmounted"))
        << screen_dump(t);
}

TEST_F(RemoteDrives, EscStopsWaitingForASilentHost) {
    ASSERT_TRUE(start_dk("userkey"));
    ASSERT_TRUE(wait_text(t, "Help"));
    ASSERT_TRUE(connect(served)) << screen_dump(t);
    ASSERT_TRUE(wait_text(t, "deepremote", 10000)) << screen_dump(t);
    sshd.signal_all(SIGSTOP);
    send(t, alt("dee"));
    send_key(t, Key::Enter);
    ASSERT_TRUE(wait_text(t, "Esc stops waiting", 5000)) << screen_dump(t);
    auto asked = std::chrono::steady_clock::now();
    send_key(t, Key::Esc);
    ASSERT_TRUE(wait_for(
        t, [&] { return !screen_contains(t, "Esc stops waiting"); }, 10000, "the wait given up"))
        << screen_dump(t);
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    // Well within the 3 s the keep-alive would take.
    EXPECT_LT(seconds, 1.5);
    // The panel is back where it was, and the program goes on.
    EXPECT_TRUE(wait_for(
        t,
        [&] {
            return rect_text(t, Rect{0, 0, 1, 40}).find("/work") != std::string::npos;
        },
        2000, "the left panel back on the work folder"))
        << screen_dump(t);
    send_text(t, "echo");
    EXPECT_TRUE(wait_for(
        t, [&] { return row_text(t, 23).find(">echo") != std::string::npos; }, 2000, "typing"))
        << screen_dump(t);
}

// Without sshfs the user is told which package to install.
TEST(RemoteDrivesMissing, WithoutSshfsTheBoxNamesThePackage) {
    TempHome home;
    std::string bin = home.root + "/bin"; // a PATH with no sshfs on it
    fs::create_directories(bin);
    StartOptions o;
    o.argv = {DK_BINARY};
    o.home = &home;
    o.env = {{"DK_DRIVES", ""}, {"XDG_RUNTIME_DIR", home.root}, {"PATH", bin}};
    Term t;
    ASSERT_TRUE(start(t, o));
    ASSERT_TRUE(wait_text(t, "Help"));
    send_text(t, "connect example.org:/srv");
    send_key(t, Key::Enter);
    ASSERT_TRUE(wait_text(t, "need sshfs")) << screen_dump(t);
    EXPECT_TRUE(screen_contains(t, "Debian package sshfs"));
    EXPECT_EQ(mounts_under(home.root), 0);
}

TEST_F(RemoteDrives, FailuresAreToldAndLeaveNothingMounted) {
    // A key the host does not know: the login is refused.
    ASSERT_TRUE(start_dk("otherkey"));
    ASSERT_TRUE(wait_text(t, "Help"));
    int closed = free_port();
    struct Case {
        std::string command;
        std::string message;
    } cases[] = {
        {"connect " + target(served), "refused the login"},
        {"connect " + user_name() + "@127.0.0.1:" + std::to_string(closed) + ":/", "Cannot reach"},
        {"connect -oProxyCommand=touch\\ /tmp/x", "Not a host"},
        {"connect ann@host:99999", "Not a host"},
    };
    for (const Case& c : cases) {
        send_text(t, c.command);
        send_key(t, Key::Enter);
        ASSERT_TRUE(wait_text(t, c.message, 15000)) << c.command << "\n" << screen_dump(t);
        EXPECT_EQ(mounts_under(runtime), 0) << c.command;
        EXPECT_EQ(entries_in(runtime + "/dk"), 0) << c.command;
        send_key(t, Key::Enter);
        ASSERT_TRUE(wait_for(
            t, [&] { return !screen_contains(t, c.message); }, 5000, "box closed"));
    }
}

TEST_F(RemoteDrives, MountsAreUndoneWhenDkIsKilled) {
    // C: holds the mount directory, so that a tree scan of C: comes upon the mount.
    mkdir(runtime.c_str(), 0700);
    ASSERT_TRUE(start_dk("userkey", "C=" + runtime + ";W=" + home.work));
    ASSERT_TRUE(wait_text(t, "Help"));
    // Through the Left menu's Connect... item.
    send_key(t, Key::F9);
    send_key(t, Key::Enter);
    ASSERT_TRUE(wait_text(t, "Connect..."));
    send_text(t, "c");
    ASSERT_TRUE(wait_text(t, "[user@]host")) << screen_dump(t);
    send_text(t, target(served));
    send_key(t, Key::Enter);
    ASSERT_TRUE(answer_passphrase()) << screen_dump(t);
    ASSERT_TRUE(wait_text(t, "deepremote", 15000)) << screen_dump(t);
    ASSERT_EQ(mounts_under(runtime), 1);
    // A tree scan of C: does not walk into the remote drive.
    send_text(t, "c:");
    send_key(t, Key::Enter);
    ASSERT_TRUE(wait_for(
        t, [&] { return !screen_contains(t, "deepremote"); }, 5000, "on C:"));
    send_key(t, Key::F10, MOD_ALT);
    ASSERT_TRUE(wait_text(t, "remote-", 15000)) << screen_dump(t);
    EXPECT_FALSE(screen_contains(t, "deepremote")) << screen_dump(t);
    // Killed outright, dk cannot unmount: its watcher does.
    kill(t.pid, SIGKILL);
    EXPECT_TRUE(poll_until([&] { return mounts_under(runtime) == 0; }, 15000)) << "still mounted";
    EXPECT_TRUE(poll_until([&] { return entries_in(runtime + "/dk") == 0; }, 5000))
        << "directory left";
}

} // namespace
