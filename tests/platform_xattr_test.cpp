/*
 * Checks the extended-attribute helpers through drive-letter paths. The fixture maps T: to a fresh
 * temporary directory, C: to / and S: to /dev/shm, and seeds src with one user attribute. Results
 * are checked with raw getxattr on the host paths. Attributes named user.dk.attrib are expected to
 * be left out of listing and copying, both by path and through open handles. A value the target
 * cannot hold must report ERR_DISK_FULL. Tests skip where the file system lacks user xattrs.
 */
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "platform/xattr.h"
#include "platform_test_util.h"

namespace {

class PlatformXattr : public ::testing::Test {
  protected:
    // Members are destroyed in reverse order, so keep resets the drive table before tmp removes
    // the directory.
    TempDir tmp;
    PlatformState keep;

    void SetUp() override {
        set_drive_table({{'C', "/", false}, {'T', tmp.path(), false}, {'S', "/dev/shm", false}});
        write_host_file(tmp / "src", "data");
        write_host_file(tmp / "dst", "data");
        // Setting an attribute directly probes support; skipping in SetUp ends the test before its
        // body runs.
        if (setxattr((tmp / "src").c_str(), "user.first", "1", 1, 0) != 0)
            GTEST_SKIP() << "the test file system (" << tmp.path() << ") has no user xattrs";
    }

    std::string value(const std::string& host, const char* name) {
        // 70000 bytes covers every value these tests read back.
        char buf[70000];
        ssize_t n = getxattr(host.c_str(), name, buf, sizeof buf);
        return n < 0 ? "<none>" : std::string(buf, size_t(n));
    }
};

TEST_F(PlatformXattr, ReadWriteAndSize) {
    std::string big(3000, 'x');
    // The NUL at index 10 shows that values are handled by length, not as C strings.
    big[10] = '\0'; // values are bytes, not strings
    std::vector<ExtAttr> attrs = {{"user.second", big}, {"user.empty", ""}};
    ASSERT_EQ(write_ext_attrs("T:\\src", attrs), 0);
    std::vector<ExtAttr> back;
    ASSERT_EQ(read_ext_attrs("T:\\src", back), 0);
    // user.first from SetUp plus the two just written.
    ASSERT_EQ(back.size(), 3u);
    std::map<std::string, std::string> m;
    for (const ExtAttr& a : back)
        m[a.name] = a.value;
    EXPECT_EQ(m["user.first"], "1");
    EXPECT_EQ(m["user.second"], big);
    EXPECT_EQ(m.count("user.empty"), 1u);
    uint64_t size = 0;
    ASSERT_EQ(ext_attrs_size("T:\\src", size), 0);
    // Names plus value lengths: 10 + 1 + 11 + 3000 + 10 = 3032; user.empty adds only its name.
    EXPECT_EQ(size, std::string("user.first").size() + 1 + std::string("user.second").size() +
                        3000 + std::string("user.empty").size());
    EXPECT_EQ(read_ext_attrs("T:\\none", back), ERR_FILE_NOT_FOUND);
}

TEST_F(PlatformXattr, CopyCarriesAllButTheAttributeFlags) {
    ASSERT_EQ(setxattr((tmp / "src").c_str(), "user.dk.attrib", "S", 1, 0), 0);
    ASSERT_EQ(setxattr((tmp / "src").c_str(), "user.other", "\xff\x01", 2, 0), 0);
    std::vector<std::string> names;
    ASSERT_EQ(list_ext_attr_names("T:\\src", names), 0);
    // user.dk.attrib is hidden, leaving user.first and user.other.
    EXPECT_EQ(std::count(names.begin(), names.end(), "user.dk.attrib"), 0);
    EXPECT_EQ(names.size(), 2u);

    ASSERT_EQ(copy_ext_attrs("T:\\src", "T:\\dst"), 0);
    EXPECT_EQ(value(tmp / "dst", "user.first"), "1");
    EXPECT_EQ(value(tmp / "dst", "user.other"), "\xff\x01");
    EXPECT_EQ(value(tmp / "dst", "user.dk.attrib"), "<none>");

    // Through handles, as a copy does.
    FileHandle in, out;
    ASSERT_EQ(file_open_read("T:\\src", in), 0);
    ASSERT_EQ(file_create("T:\\third", 4, false, out), 0);
    std::vector<ExtAttr> attrs;
    ASSERT_EQ(read_ext_attrs(in, attrs), 0);
    // Reading through a handle skips user.dk.attrib too, giving two.
    EXPECT_EQ(attrs.size(), 2u);
    ASSERT_EQ(write_ext_attrs(out, attrs), 0);
    file_close(in);
    file_close(out);
    EXPECT_EQ(value(tmp / "third", "user.other"), "\xff\x01");
}

TEST_F(PlatformXattr, LinksTakeNone) {
    // The relative link points at dst in the same directory. Copying onto it succeeds, but dst
    // gains nothing.
    symlink("dst", (tmp / "link").c_str());
    ASSERT_EQ(copy_ext_attrs("T:\\src", "T:\\link"), 0);
    EXPECT_EQ(value(tmp / "dst", "user.first"), "<none>");
}

TEST_F(PlatformXattr, CopyToTmpfs) {
    // The pid in the name keeps concurrent runs apart.
    std::string shm = "/dev/shm/dk_xattr_test_" + std::to_string(getpid());
    write_host_file(shm, "");
    bool ok = setxattr(shm.c_str(), "user.probe", "1", 1, 0) == 0;
    if (!ok) {
        unlink(shm.c_str());
        GTEST_SKIP() << "/dev/shm (tmpfs) has no user xattrs on this kernel";
    }
    std::string big(2000, 'v');
    ASSERT_EQ(write_ext_attrs("T:\\src", {{"user.big", big}}), 0);
    // substr(9) drops "/dev/shm/", leaving the name under S:.
    int rc = copy_ext_attrs("T:\\src", "S:\\" + shm.substr(9));
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(value(shm, "user.first"), "1");
    EXPECT_EQ(value(shm, "user.big"), big);
    unlink(shm.c_str());
}

TEST_F(PlatformXattr, TooMuchForTheTargetIsDiskFull) {
    // ext4 keeps the values of one file within one block; tmpfs takes far more.
    std::string huge(70000, 'h');
    int rc = write_ext_attrs("T:\\dst", {{"user.huge", huge}});
    if (rc == 0) GTEST_SKIP() << "this file system holds a 70000-byte value";
    EXPECT_EQ(rc, ERR_DISK_FULL);
}

} // namespace
