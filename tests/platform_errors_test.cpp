/*
 * Checks how host errno values become the program's error codes. The test covers a fixed table,
 * real file-system calls on a temporary drive, and error_for_path, which splits ENOENT by what the
 * path's parent is.
 */
#include <cerrno>

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform_test_util.h"

namespace {

// 0 means success, and an errno outside the table, such as ECHILD, becomes the general failure.
TEST(PlatformErrors, ErrnoTable) {
    struct Case {
        int err;
        int code;
    } cases[] = {
        {0, 0},
        {ENOENT, ERR_FILE_NOT_FOUND},
        {ENOTDIR, ERR_PATH_NOT_FOUND},
        {ELOOP, ERR_PATH_NOT_FOUND},
        {EACCES, ERR_ACCESS_DENIED},
        {EPERM, ERR_ACCESS_DENIED},
        {EISDIR, ERR_ACCESS_DENIED},
        {EEXIST, ERR_ACCESS_DENIED},
        {EROFS, ERR_WRITE_PROTECT},
        {ENOSPC, ERR_DISK_FULL},
        {EDQUOT, ERR_DISK_FULL},
        {EFBIG, ERR_DISK_FULL},
        {ENAMETOOLONG, ERR_FILENAME_EXCED_RANGE},
        {EBUSY, ERR_SHARING_VIOLATION},
        {ETXTBSY, ERR_SHARING_VIOLATION},
        {EXDEV, ERR_NOT_SAME_DEVICE},
        {EIO, ERR_CRC},
        {ENOTEMPTY, ERR_DIR_NOT_EMPTY},
        {EMFILE, ERR_TOO_MANY_OPEN_FILES},
        {ENFILE, ERR_TOO_MANY_OPEN_FILES},
        {EINVAL, ERR_INVALID_PARAMETER},
        {EILSEQ, ERR_INVALID_NAME},
        {EBADF, ERR_INVALID_HANDLE},
        {ENOMEM, ERR_NOT_ENOUGH_MEMORY},
        {ENXIO, ERR_NOT_READY},
        {ENODEV, ERR_NOT_READY},
        {ENOMEDIUM, ERR_NOT_READY},
        {EOPNOTSUPP, ERR_NOT_SUPPORTED},
        {ESTALE, ERR_NETWORK},
        {ENOTCONN, ERR_NETWORK},
        {EMLINK, ERR_CANNOT_MAKE},
        {ECHILD, ERR_GEN_FAILURE}, // not a file error: the general failure
    };
    for (const Case& c : cases)
        EXPECT_EQ(error_from_errno(c.err), c.code) << "errno " << c.err;
}

TEST(PlatformErrors, CodesOfRealFailures) {
    TempDir tmp;
    PlatformState keep;
    set_drive_table({{'C', "/", false}, {'T', tmp.path(), false}});
    // A 300-byte name exceeds the component limit of common Linux file systems, so the host
    // reports ENAMETOOLONG.
    EXPECT_EQ(make_dir("T:\\" + std::string(300, 'n')), ERR_FILENAME_EXCED_RANGE);
    // Two symlinks naming each other make the lookup fail with ELOOP, which is reported as
    // path-not-found.
    symlink("loop2", (tmp / "loop1").c_str());
    symlink("loop1", (tmp / "loop2").c_str());
    FileInfo fi;
    EXPECT_EQ(query_path_info("T:\\loop1\\x", fi), ERR_PATH_NOT_FOUND);
    mkdir((tmp / "d").c_str(), 0755);
    write_host_file(tmp / "d/x", "");
    EXPECT_EQ(remove_dir("T:\\d"), ERR_DIR_NOT_EMPTY);
    // An existing directory gives EEXIST, which maps to access-denied.
    EXPECT_EQ(make_dir("T:\\d"), ERR_ACCESS_DENIED);
    EXPECT_EQ(remove_file("T:\\d\\x\\y"), ERR_PATH_NOT_FOUND);
}

// ENOENT is file-not-found when the parent is an existing directory, and path-not-found when the
// parent is missing or is a file. Other errno values ignore the path.
TEST(PlatformErrors, MissingFileOrMissingDirectory) {
    TempDir tmp;
    EXPECT_EQ(error_for_path(ENOENT, tmp / "absent"), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(error_for_path(ENOENT, tmp / "nodir/absent"), ERR_PATH_NOT_FOUND);
    write_host_file(tmp / "file", "");
    EXPECT_EQ(error_for_path(ENOENT, tmp / "file/absent"), ERR_PATH_NOT_FOUND);
    EXPECT_EQ(error_for_path(EACCES, tmp / "nodir/absent"), ERR_ACCESS_DENIED);
}

} // namespace
