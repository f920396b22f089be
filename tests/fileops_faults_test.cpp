// Faults that really happen to a copy: a full disk, a read-only file
// system, a vanished destination, an unreadable source, and a process
// killed in the middle of a move. The mounts are made in a child process
// with a mount namespace of its own.
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include "fileops/engine.h"
#include "fileops_fixture.h"

using namespace fixture;

namespace {

constexpr int SKIP_STATUS = 77;

// Runs body in a child process; its text (empty when all went well, "SKIP:"
// and a reason to skip) comes back through a pipe.
std::string in_child(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string message = body();
        ssize_t ignored = write(fds[1], message.data(), message.size());
        (void)ignored;
        close(fds[1]);
        _exit(message.rfind("SKIP:", 0) == 0 ? SKIP_STATUS : message.empty() ? 0 : 1);
    }
    close(fds[1]);
    std::string message;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        message.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) return "child died with signal " + std::to_string(WTERMSIG(status));
    return message;
}

// A private mount namespace with a tmpfs of size bytes at dir.
std::string mount_small(const std::string& dir, const char* size) {
    if (unshare(CLONE_NEWNS) != 0) return "SKIP:unshare(CLONE_NEWNS) is not permitted here";
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return "SKIP:cannot make the mounts private";
    mkdir(dir.c_str(), 0755);
    std::string options = std::string("size=") + size;
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return "SKIP:mounting a tmpfs is not permitted here";
    return "";
}

#define CHECK(cond)                                                                                \
    do {                                                                                           \
        if (!(cond)) return std::string("line ") + std::to_string(__LINE__) + ": " #cond;          \
    } while (0)

void expect_ok(const std::string& message) {
    if (message.rfind("SKIP:", 0) == 0) GTEST_SKIP() << message.substr(5);
    EXPECT_EQ(message, "");
}

using FaultTest = TempDirTest;

TEST_F(FaultTest, DiskFullIsReportedAndNothingPartialStays) {
    expect_ok(in_child([&]() -> std::string {
        std::string err = mount_small(tmp / "small", "1m");
        if (!err.empty()) return err;
        std::string big(2 << 20, 'B');
        write_file(tmp / "big", big);
        ScriptedUi ui;
        ui.answers["No room for"] = {'s'};
        CHECK(copy_one(P("big"), P("small/big"), 1, 1, nullptr, nullptr, ui.ui) == ERR_DISK_FULL);
        CHECK(ui.count("No room for") == 1);
        CHECK(ui.asked[0].line2 == P("big"));
        CHECK(ui.asked[0].kind == 3);
        CHECK(names_in(tmp / "small").empty());
        CHECK(read_file(tmp / "big") == big);

        // Retry once room was made.
        write_file(tmp / "small/filler", std::string(700 << 10, 'f'));
        std::string half(500 << 10, 'h');
        write_file(tmp / "half", half);
        ScriptedUi retry;
        retry.answers["No room for"] = {'r'};
        retry.onAsk = [&](const Asked&) { unlink((tmp / "small/filler").c_str()); };
        CHECK(copy_one(P("half"), P("small/half"), 1, 1, nullptr, nullptr, retry.ui) == 0);
        CHECK(retry.count("No room for") == 1);
        CHECK(read_file(tmp / "small/half") == half);

        // A tree that does not fit: the files copied are whole, no partial one.
        mkdir((tmp / "tree").c_str(), 0755);
        for (int i = 0; i < 8; i++)
            write_file(tmp / ("tree/f" + std::to_string(i)), std::string(200 << 10, char('0' + i)));
        ScriptedUi tree;
        tree.answers["No room for"] = {'s'};
        int rc = copy_one(P("tree"), P("small/tree"), 1, 1, nullptr, nullptr, tree.ui);
        CHECK(rc == ERR_DISK_FULL);
        for (const std::string& n : names_in(tmp / "small/tree")) {
            CHECK(n.find("dk-part") == std::string::npos);
            CHECK(read_file(tmp / "small/tree/" + n) == read_file(tmp / "tree/" + n));
        }
        return "";
    }));
}

TEST_F(FaultTest, ReadOnlyFileSystemRefusesAndKeepsEverything) {
    expect_ok(in_child([&]() -> std::string {
        std::string err = mount_small(tmp / "ro", "1m");
        if (!err.empty()) return err;
        write_file(tmp / "ro/inside", "inside");
        write_file(tmp / "src", "src");
        if (mount(nullptr, (tmp / "ro").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            return "SKIP:remounting read-only is not permitted here";
        ScriptedUi ui;
        ui.answers["Disk write protected, cannot write"] = {'s'};
        CHECK(copy_one(P("src"), P("ro/src"), 1, 1, nullptr, nullptr, ui.ui) == ERR_WRITE_PROTECT);
        CHECK(names_in(tmp / "ro") == std::vector<std::string>{"inside"});
        // Moving out of it: the copy is made, the original cannot go and stays.
        DescriptionFile* stream = nullptr;
        ScriptedUi move;
        move.answers["Disk write protected, cannot write"] = {'s'};
        int rc = move_one(P("ro/inside"), P("inside"), 1, 1, nullptr, stream, move.ui);
        CHECK(rc == 1);
        CHECK(move.count("Disk write protected, cannot write") == 1);
        CHECK(read_file(tmp / "ro/inside") == "inside");
        CHECK(read_file(tmp / "inside") == "inside");
        // Deleting there: the error box, Cancel stops.
        ScriptedUi del;
        del.answers["Disk write protected, cannot write"] = {27};
        CHECK(delete_file(P("ro/inside"), DELETE_SINGLE, del.ui) == -1);
        CHECK(exists(tmp / "ro/inside"));
        return "";
    }));
}

TEST_F(FaultTest, VanishedDestinationIsReported) {
    mkdir((tmp / "dest").c_str(), 0755);
    std::string data(1 << 20, 'v');
    write_file(tmp / "src", data);
    ScriptedUi ui;
    ui.answers["Path not found"] = {'y'};
    bool removed = false;
    ui.onProgress = [&](const CopyProgress& p) {
        if (!removed && p.done > 0) {
            removed = true;
            std::system(("rm -rf '" + (tmp / "dest") + "'").c_str());
        }
    };
    CopyProgress progress{0, data.size()};
    EXPECT_EQ(copy_one(P("src"), P("dest/src"), 1, 1, &progress, nullptr, ui.ui),
              ERR_PATH_NOT_FOUND);
    EXPECT_EQ(ui.count("Path not found"), 1);
    EXPECT_EQ(read_file(tmp / "src"), data);
    EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"src"});
}

TEST_F(FaultTest, UnreadableSourceAndUnwritableTargetNameTheRightFile) {
    chmod(tmp.path().c_str(), 0777);
    write_file(tmp / "secret", "no", 0000);
    mkdir((tmp / "locked").c_str(), 0555);
    write_file(tmp / "open", "yes", 0644);
    expect_ok(in_child([&]() -> std::string {
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
            return "SKIP:cannot become an unprivileged user";
        ScriptedUi ui;
        ui.answers["Access Denied"] = {'s'};
        CHECK(copy_one(P("secret"), P("copy"), 1, 1, nullptr, nullptr, ui.ui) == ERR_ACCESS_DENIED);
        CHECK(ui.asked.size() == 1 && ui.asked[0].line2 == P("secret"));
        CHECK(!exists(tmp / "copy"));
        CHECK(copy_one(P("open"), P("locked/open"), 1, 1, nullptr, nullptr, ui.ui) ==
              ERR_ACCESS_DENIED);
        CHECK(ui.asked.size() == 2 && ui.asked[1].line2 == P("locked/open"));
        CHECK(names_in(tmp / "locked").empty());
        return "";
    }));
}

// Starts a child that moves source to target. Its progress and deletion
// hooks count calls; when stopHere says so, the child tells the parent
// through a pipe and waits to be killed, so the kill lands exactly there.
// A move that ends first just ends.
void move_and_kill(const std::string& source, const std::string& target,
                   const std::function<bool(int calls, const CopyProgress* copied)>& stopHere) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        int calls = 0;
        auto hook = [&](const CopyProgress* copied) {
            if (!stopHere(++calls, copied)) return;
            char c = 'k';
            (void)!write(fds[1], &c, 1);
            for (;;)
                pause();
        };
        ScriptedUi ui;
        ui.onProgress = [&](const CopyProgress& p) { hook(&p); };
        static std::function<void()> deleting;
        deleting = [&] { hook(nullptr); };
        ui.ui.show_deleting = [](void*, const std::string&, int) { deleting(); };
        DescriptionFile* stream = nullptr;
        CopyProgress progress;
        move_one(source, target, 1, 1, &progress, stream, ui.ui);
        _exit(0);
    }
    close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 120000), 1) << "the move neither reached its stop nor ended";
    char c;
    bool stopped = read(fds[0], &c, 1) == 1;
    close(fds[0]);
    if (stopped) kill(pid, SIGKILL);
    int status;
    waitpid(pid, &status, 0);
}

struct KillTest : FaultTest {
    std::unique_ptr<HostDir> other;
    void SetUp() override {
        FaultTest::SetUp();
        other = on_other_file_system(tmp);
        if (!other)
            GTEST_SKIP() << "no second file system at /dev/shm: a move there would be a rename";
    }
};

TEST_F(KillTest, KilledMoveOfABigFileLosesNoByte) {
    std::string data(48 << 20, 0);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = char((i * 2654435761u) >> 13);
    write_file(tmp / "big", data);
    std::string target = *other / "big";
    // Killed once more than 8 MB are copied.
    move_and_kill(P("big"), program(target), [](int, const CopyProgress* copied) {
        return copied && copied->done > (8u << 20);
    });
    // Every byte is in the source; the final name holds nothing partial.
    EXPECT_EQ(read_file(tmp / "big"), data);
    EXPECT_FALSE(exists(target));
    std::vector<std::string> left = names_in(other->path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left[0].find("dk-part"), std::string::npos) << left[0];
}

TEST_F(KillTest, TreeMoveKilledAtAnyMomentKeepsEveryFileWhole) {
    const int files = 120;
    // Killed at the n-th report of progress or of a deletion: early in the
    // copy, late in it, while the source is deleted, and (last) never.
    for (int stopAt : {1, 10, 60, 120, 180, 240, 1000000}) {
        std::string src = tmp / "t", dst = *other / "t";
        std::system(("rm -rf '" + src + "' '" + dst + "'").c_str());
        mkdir(src.c_str(), 0755);
        mkdir((src + "/sub").c_str(), 0755);
        for (int i = 0; i < files; i++)
            write_file(src + (i % 2 ? "/sub/f" : "/f") + std::to_string(i),
                       std::string(3000 + i, char('a' + i % 26)));
        move_and_kill(program(src), program(dst),
                      [&](int calls, const CopyProgress*) { return calls == stopAt; });
        for (int i = 0; i < files; i++) {
            std::string rel = (i % 2 ? "/sub/f" : "/f") + std::to_string(i);
            std::string want(3000 + i, char('a' + i % 26));
            EXPECT_TRUE(read_file(src + rel) == want || read_file(dst + rel) == want)
                << rel << " after a kill at report " << stopAt;
        }
        // Whatever carries a final name in the target is complete.
        for (const std::string& sub : {std::string(), std::string("/sub")}) {
            for (const std::string& n : names_in(dst + sub)) {
                if (n == "sub" || n.find("dk-part") != std::string::npos) continue;
                EXPECT_EQ(read_file(dst + sub + "/" + n).size(), 3000u + std::stoul(n.substr(1)))
                    << n;
            }
        }
    }
}

} // namespace
