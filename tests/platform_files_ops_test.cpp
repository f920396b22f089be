// Copies inside the host, flushing, removal in an open directory and held
// drive checks.
#include <algorithm>
#include <chrono>
#include <map>
#include <sys/stat.h>
#include <thread>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform_test_util.h"

namespace {

// Each test gets a fresh temporary directory served as drive T:, next to C: over the host root;
// tmp is declared before keep, so by member order keep is built after tmp and destroyed before it.
class PlatformFileOps : public ::testing::Test {
  protected:
    TempDir tmp;
    PlatformState keep;

    void SetUp() override {
        // Every T: path below resolves inside this directory, so an empty path stops the test
        // before any drive call.
        ASSERT_FALSE(tmp.path().empty());
        set_drive_table({{'C', "/", false}, {'T', tmp.path(), false}});
    }

    std::string read_host_file(const std::string& path) {
        FileHandle h;
        std::string text;
        if (file_open_read(path, h) != 0) return "<none>";
        char buf[4096];
        size_t got = 0;
        while (file_read(h, buf, sizeof buf, got) == 0 && got > 0) text.append(buf, got);
        file_close(h);
        return text;
    }

    // Every entry of a walk: name -> is a directory.
    std::map<std::string, bool> walk_all(const std::string& dir) {
        // A map keyed by name sorts the result for whole-map comparison and lets the loop spot any
        // name reported twice.
        std::map<std::string, bool> seen;
        DirWalk walk = nullptr;
        EXPECT_EQ(open_dir_walk(dir, walk), 0);
        DirWalkEntry e;
        while (next_dir_walk_entry(walk, e) == 0) {
            EXPECT_EQ(seen.count(e.name), 0u) << e.name << " came twice";
            seen[e.name] = e.isDirectory;
        }
        // Past the end the walk must answer ERR_NO_MORE_FILES and not another error, so the code
        // that ended the loop is checked by one more call.
        EXPECT_EQ(next_dir_walk_entry(walk, e), ERR_NO_MORE_FILES);
        close_dir_walk(walk);
        // close_dir_walk takes the walk by reference and must leave it nullptr.
        EXPECT_EQ(walk, nullptr);
        return seen;
    }
};

// 700000 bytes go as a 1000-byte head by hand, then chunks of at most 262144: 262144, 262144,
// 174712, then a zero step, so four calls in all.
TEST_F(PlatformFileOps, HostCopyMovesBothPositionsAndEnds) {
    std::string data(700000, 0);
    // Mixing i / 977 into i * 31 keeps the 256-byte period of i * 31 from repeating exactly, so a
    // chunk written at a wrong offset does not compare equal by chance.
    for (size_t i = 0; i < data.size(); i++) data[i] = char(i * 31 + i / 977);
    write_host_file(tmp / "src", data);
    FileHandle in, out;
    ASSERT_EQ(file_open_read("T:\\src", in), 0);
    ASSERT_EQ(file_create("T:\\dst", data.size(), false, out), 0);
    // A head written by hand first: the host copy goes on after it.
    char head[1000];
    size_t got = 0;
    ASSERT_EQ(file_read(in, head, sizeof head, got), 0);
    ASSERT_EQ(file_write(out, head, got), 0);
    uint64_t total = got, step = 0;
    int calls = 0;
    do {
        int rc = file_copy_chunk(in, out, 262144, step);
        if (rc == ERR_NOT_SUPPORTED) GTEST_SKIP() << "no copy inside the host here";
        ASSERT_EQ(rc, 0);
        EXPECT_LE(step, 262144u);
        total += step;
        calls++;
    } while (step > 0);
    EXPECT_EQ(total, data.size());
    EXPECT_GE(calls, 3) << "steps of at most the size asked";
    // A zero-byte read after the loop proves the host copy also advanced the input position, not
    // only the output.
    ASSERT_EQ(file_read(in, head, sizeof head, got), 0);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(file_flush(out), 0);
    EXPECT_EQ(file_close(out), 0);
    EXPECT_EQ(file_close(in), 0);
    // This matches only if every chunk landed at out's current position, right after the
    // hand-written head.
    EXPECT_EQ(read_host_file("T:\\dst"), data);
}

TEST_F(PlatformFileOps, FlushKeepsTheDataAndFailsOnAClosedHandle) {
    FileHandle h;
    ASSERT_EQ(file_create("T:\\f", 5, false, h), 0);
    ASSERT_EQ(file_write(h, "hello", 5), 0);
    EXPECT_EQ(file_flush(h), 0);
    ASSERT_EQ(file_write(h, "!", 1), 0);
    EXPECT_EQ(file_flush(h), 0);
    // closed holds the handle as it stood before file_close, so the flush below is tried on a
    // handle that close has already ended.
    FileHandle closed = h;
    EXPECT_EQ(file_close(h), 0);
    EXPECT_NE(file_flush(closed), 0);
    EXPECT_EQ(read_host_file("T:\\f"), "hello!");
    FileHandle reader;
    ASSERT_EQ(file_open_read("T:\\f", reader), 0);
    EXPECT_EQ(file_flush(reader), 0) << "a file open for reading has nothing to lose";
    file_close(reader);
}

TEST_F(PlatformFileOps, NewFilesOfEverySizeAreCreatedOnlyOnce) {
    // Below and above the size from which room is reserved on the disk.
    for (uint64_t size : {uint64_t(0), uint64_t(10), uint64_t(3) << 20}) {
        std::string name = "T:\\n" + std::to_string(size);
        FileHandle h;
        ASSERT_EQ(file_create(name, size, false, h), 0) << size;
        FileInfo fi;
        ASSERT_EQ(file_query_info(h, fi), 0);
        EXPECT_EQ(fi.size, 0u) << "the reservation never shows as data";
        file_close(h);
        // A second create without replace must be refused for every size, and a refused create
        // leaves fd at -1.
        EXPECT_EQ(file_create(name, size, false, h), ERR_ACCESS_DENIED) << size;
        EXPECT_EQ(h.fd, -1);
    }
}

TEST_F(PlatformFileOps, WalkTellsDirectoriesFromLinksAndFiles) {
    mkdir((tmp / "d").c_str(), 0755);
    write_host_file(tmp / "d/file", "x");
    write_host_file(tmp / "d/.hidden", "x");
    mkdir((tmp / "d/sub").c_str(), 0755);
    symlink("sub", (tmp / "d/dirlink").c_str());
    symlink("nowhere", (tmp / "d/dangling").c_str());
    mkfifo((tmp / "d/fifo").c_str(), 0644);
    // Only a real directory maps to true: dirlink is false though its target is sub, and the dot
    // name .hidden is listed like any other.
    std::map<std::string, bool> want = {{"file", false},    {".hidden", false}, {"sub", true},
                                        {"dirlink", false}, {"dangling", false}, {"fifo", false}};
    EXPECT_EQ(walk_all("T:\\d"), want);
    // sub is empty and a walk gives no dot entries, so its map must be empty.
    EXPECT_TRUE(walk_all("T:\\d\\sub").empty());
}

TEST_F(PlatformFileOps, WalkOpensOnlyRealDirectories) {
    mkdir((tmp / "d").c_str(), 0755);
    write_host_file(tmp / "file", "x");
    symlink("d", (tmp / "dirlink").c_str());
    struct Case {
        const char* path;
        int rc;
    } cases[] = {
        {"T:\\missing", ERR_PATH_NOT_FOUND},
        {"T:\\file", ERR_PATH_NOT_FOUND},
        {"T:\\dirlink", ERR_PATH_NOT_FOUND}, // never entered through a link
        {"Q:\\", ERR_INVALID_DRIVE},
        {"T:\\d", 0},
    };
    for (const Case& c : cases) {
        DirWalk walk = nullptr;
        EXPECT_EQ(open_dir_walk(c.path, walk), c.rc) << c.path;
        // A walk exists exactly when the open succeeds; close_dir_walk is also called with nullptr
        // for the failing cases.
        EXPECT_EQ(walk != nullptr, c.rc == 0) << c.path;
        close_dir_walk(walk);
    }
}

TEST_F(PlatformFileOps, RemovalInAWalkAnswersAsRemovalByPath) {
    // Two equal directories: one emptied through a walk, one by paths.
    for (const char* side : {"a", "b"}) {
        std::string d = tmp / side;
        mkdir(d.c_str(), 0755);
        write_host_file(d + "/plain", "x");
        write_host_file(d + "/ro", "x");
        chmod((d + "/ro").c_str(), 0444);
        mkdir((d + "/sub").c_str(), 0755);
        write_host_file(d + "/sub/inner", "x");
        symlink("sub", (d + "/dirlink").c_str());
        symlink("nowhere", (d + "/dangling").c_str());
        mkfifo((d + "/fifo").c_str(), 0644);
    }
    struct Case {
        const char* name;
        int rc;
        bool stays;
    } cases[] = {
        {"plain", 0, false},
        {"ro", ERR_ACCESS_DENIED, true}, // the caller asks about read-only files
        {"sub", ERR_ACCESS_DENIED, true},
        {"dirlink", 0, false}, // the link goes, never what it points to
        {"dangling", 0, false},
        {"fifo", 0, false},
        {"missing", ERR_FILE_NOT_FOUND, false},
    };
    DirWalk walk = nullptr;
    ASSERT_EQ(open_dir_walk("T:\\a", walk), 0);
    // Each name is removed from a through the walk and from b by path, and both must return the
    // same code; lstat checks a link itself, not its target.
    for (const Case& c : cases) {
        EXPECT_EQ(remove_file_in(walk, c.name), c.rc) << c.name;
        EXPECT_EQ(remove_file(std::string("T:\\b\\") + c.name), c.rc) << c.name;
        struct stat st;
        EXPECT_EQ(lstat((tmp / "a/" + c.name).c_str(), &st) == 0, c.stays) << c.name;
    }
    close_dir_walk(walk);
    struct stat st;
    // Removing dirlink must leave sub and its content in place.
    EXPECT_EQ(stat((tmp / "a/sub/inner").c_str(), &st), 0);
    EXPECT_EQ(remove_file_in(nullptr, "plain"), ERR_INVALID_HANDLE);
}

// Without a DriveCheckHold each drive_ready call checks the host directory; while held, a drive
// found ready is trusted for about half a second, and ending the hold or replacing the table drops
// that.
TEST(PlatformDriveChecks, HeldChecksTrustAReadyDriveForHalfASecondOnly) {
    PlatformState keep;
    TempDir tmp;
    std::string dir = tmp / "drive";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    set_drive_table({{'C', "/", false}, {'H', dir, false}});

    // Without a hold every call looks.
    EXPECT_EQ(drive_ready('H'), 0);
    ASSERT_EQ(rmdir(dir.c_str()), 0);
    EXPECT_EQ(drive_ready('H'), ERR_NOT_READY);
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);

    {
        DriveCheckHold hold;
        EXPECT_EQ(drive_ready('H'), 0);
        ASSERT_EQ(rmdir(dir.c_str()), 0);
        // The lower-case letter reaches the same held result, and an unknown letter is still
        // refused while held.
        EXPECT_EQ(drive_ready('h'), 0) << "a drive just found ready is trusted";
        EXPECT_EQ(drive_ready('Q'), ERR_INVALID_DRIVE);
        // 600 ms is past the half second of trust, so the next call looks at the host again and
        // sees the missing directory.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        EXPECT_EQ(drive_ready('H'), ERR_NOT_READY) << "but not for long";
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        EXPECT_EQ(drive_ready('H'), 0);
        ASSERT_EQ(rmdir(dir.c_str()), 0);
    }
    EXPECT_EQ(drive_ready('H'), ERR_NOT_READY) << "the end of the hold forgets";

    // A new drive table forgets too, even while held.
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    DriveCheckHold hold;
    EXPECT_EQ(drive_ready('H'), 0);
    ASSERT_EQ(rmdir(dir.c_str()), 0);
    // The table is replaced with the very same entries; that alone must drop the held result.
    set_drive_table({{'C', "/", false}, {'H', dir, false}});
    EXPECT_EQ(drive_ready('H'), ERR_NOT_READY);
}

} // namespace
