/*
 * Checks the drive-letter layer. It maps program paths (letter, colon, backslashes) to host paths
 * and back, builds the letter table from a map string, mount records and earlier letters, and
 * keeps a current directory per drive. Each test installs a table with set_drive_table and then
 * reads it through the translation, readiness, current-directory and volume calls. The volume
 * tests use a real temporary directory, and the mount test skips unless the process may mount a
 * tmpfs.
 */
#include <sys/mount.h>

#include <gtest/gtest.h>

#include "platform/drives.h"
#include "platform/errors.h"
#include "platform_test_util.h"

namespace {

// Renders a table as "letter=dir;" per drive, with '*' after automatic ones, so whole tables
// compare as one string.
std::string letters_and_dirs(const std::vector<Drive>& drives) {
    std::string out;
    for (const Drive& d : drives) {
        out += std::string(1, d.letter) + "=" + d.hostDir + (d.automatic ? "*" : "") + ";";
    }
    return out;
}

// Letter case is ignored, runs of backslashes collapse and a trailing one is dropped. "." vanishes
// and ".." stops at the drive's root, so "D:\sub\..\..\..\x" lands on "/mnt/data/x". "h:docs",
// with no backslash after the letter, resolves below the drive's root here. Bytes above 0x7F pass
// through unchanged.
TEST(PlatformDrives, ProgramToHostTable) {
    PlatformState keep;
    set_drive_table({{'C', "/", false}, {'D', "/mnt/data", false}, {'H', "/home/ann", false}});
    struct Case {
        const char* program;
        const char* host;
    } cases[] = {
        {"C:\\home\\ann\\x.txt", "/home/ann/x.txt"},
        {"C:\\", "/"},
        {"c:\\home\\ann", "/home/ann"},
        // "/" in a program path is a host backslash inside a name, never a separator.
        {"C:\\tmp\\a/../../x", "/tmp/a\\..\\..\\x"},
        {"C:\\tmp\\/", "/tmp/\\"},
        {"C:\\usr\\\\lib\\", "/usr/lib"},
        {"D:\\", "/mnt/data"},
        {"D:\\sub\\..\\..\\..\\x", "/mnt/data/x"},
        {"D:\\a\\.\\b", "/mnt/data/a/b"},
        {"H:\\docs\\a b.txt", "/home/ann/docs/a b.txt"},
        {"h:docs", "/home/ann/docs"},
        {"H:\\na\xefve\\\xff", "/home/ann/na\xefve/\xff"},
    };
    for (const Case& c : cases) {
        std::string host;
        EXPECT_EQ(to_host_path(c.program, host), 0) << c.program;
        EXPECT_EQ(host, c.host) << c.program;
    }
    // A failed translation leaves the output string as it was.
    std::string host = "unchanged";
    EXPECT_EQ(to_host_path("Q:\\x", host), ERR_INVALID_DRIVE);
    EXPECT_EQ(host, "unchanged");
}

// The drive whose directory is the longest whole-component prefix wins, so "/home/annex/y" is not
// under "/home/ann" and falls to C:. The host path is normalized first, so "/mnt//data/./a/../b"
// becomes "D:\b".
TEST(PlatformDrives, HostToProgramTakesLongestPrefix) {
    PlatformState keep;
    set_drive_table({{'C', "/", false}, {'D', "/mnt/data", false}, {'H', "/home/ann", false}});
    struct Case {
        const char* host;
        const char* program;
    } cases[] = {
        {"/home/ann/x.txt", "H:\\x.txt"},
        {"/home/ann", "H:\\"},
        {"/home/ann/", "H:\\"},
        {"/home/annex/y", "C:\\home\\annex\\y"},
        {"/mnt/data/a/b", "D:\\a\\b"},
        {"/mnt//data/./a/../b", "D:\\b"},
        {"/", "C:\\"},
        {"/etc/passwd", "C:\\etc\\passwd"},
    };
    for (const Case& c : cases) {
        std::string program;
        EXPECT_TRUE(to_program_path(c.host, program)) << c.host;
        EXPECT_EQ(program, c.program) << c.host;
    }
    std::string program;
    // Only absolute host paths translate.
    EXPECT_FALSE(to_program_path("relative/x", program));

    // C: configured elsewhere: a host path outside every drive has no program form.
    set_drive_table({{'C', "/home/ann", false}});
    EXPECT_FALSE(to_program_path("/etc", program));
    EXPECT_TRUE(to_program_path("/home/ann/z", program));
    EXPECT_EQ(program, "C:\\z");
}

TEST(PlatformDrives, RoundTripKeepsBytes) {
    PlatformState keep;
    set_drive_table({{'C', "/", false}, {'H', "/home/ann", false}});
    // Spaces, newlines, quotes, '$' and bytes above 0x7F all survive the trip to program form and
    // back unchanged.
    for (const char* host :
         {"/home/ann/a b/c", "/home/ann/\xff\xfe", "/tmp/new\nline", "/x/'q'/$v"}) {
        std::string program, back;
        ASSERT_TRUE(to_program_path(host, program)) << host;
        ASSERT_EQ(to_host_path(program, back), 0) << program;
        EXPECT_EQ(back, host);
    }
}

// The mount records follow the kernel's mountinfo layout, where "\040" in a mount point stands for
// a space.
TEST(PlatformDrives, TableFromMapAndMounts) {
    const std::string mountInfo = "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                  "29 28 0:26 / /mnt/sandbox ro - tmpfs tmpfs ro\n"
                                  "40 28 8:17 / /media/ann/USB\\040STICK rw - vfat /dev/sdb1 rw\n"
                                  "41 28 8:33 / /run/media/bob/DISK rw - ext4 /dev/sdc1 rw\n"
                                  "42 28 0:50 / /mnt/nas rw - nfs4 server:/export rw\n"
                                  "43 28 0:51 / /mnt/sshbox rw - fuse.sshfs me@host: rw\n"
                                  "44 28 8:49 / /srv/other rw - ext4 /dev/sdd1 rw\n"
                                  "45 28 0:52 / /mnt/data rw - ext4 /dev/sde1 rw\n";
    // From the map, D and H are taken (lowercase letter accepted, trailing slash dropped),
    // "X=relative" and "junk" give nothing, and C defaults to "/". Free letters from E go to
    // /media, /mnt/nas, /mnt/sshbox and /run/media in host-path order, skipping H, so the
    // /run/media disk gets I. /mnt/data already has D, and /srv/other and the read-only tmpfs get
    // no letter.
    std::vector<Drive> t =
        build_drive_table("D=/mnt/data;h=/home/ann/;X=relative;junk", mountInfo, {});
    EXPECT_EQ(letters_and_dirs(t), "C=/;D=/mnt/data;E=/media/ann/USB STICK*;F=/mnt/nas*;"
                                   "G=/mnt/sshbox*;H=/home/ann;I=/run/media/bob/DISK*;");

    // Letters given before stay: the NAS keeps Z, the stick that went keeps E.
    std::vector<Drive> previous = {{'Z', "/mnt/nas", true}, {'E', "/media/ann/OLD", true}};
    // Without a map, earlier letters stay even for a directory no longer mounted. The rest fill D,
    // F, G and H in host-path order around the E and Z already taken, and /mnt/data now becomes
    // automatic.
    t = build_drive_table("", mountInfo, previous);
    EXPECT_EQ(letters_and_dirs(t), "C=/;D=/media/ann/USB STICK*;E=/media/ann/OLD*;F=/mnt/data*;"
                                   "G=/mnt/sshbox*;H=/run/media/bob/DISK*;Z=/mnt/nas*;");

    // C: can be mapped elsewhere.
    t = build_drive_table("C=/home/ann", "", {});
    // An empty mount list leaves only the mapped C.
    EXPECT_EQ(letters_and_dirs(t), "C=/home/ann;");
}

TEST(PlatformDrives, EnvironmentMapAndBits) {
    PlatformState keep({"DK_DRIVES"});
    TempDir tmp;
    setenv("DK_DRIVES", ("B=" + tmp.path() + ";Y=/no/such/dir").c_str(), 1);
    // Given an empty table, the letters come from DK_DRIVES, with C present as well.
    set_drive_table({});
    // Bit n stands for letter 'A'+n, so bits 1, 2 and 24 are B, C and Y.
    uint32_t bits = drive_bits();
    EXPECT_TRUE(bits & (1u << 1));
    EXPECT_TRUE(bits & (1u << 2));
    EXPECT_TRUE(bits & (1u << 24));
    std::string dir;
    ASSERT_TRUE(drive_host_dir('b', dir));
    EXPECT_EQ(dir, tmp.path());
    EXPECT_EQ(drive_ready('B'), 0);
    // Y maps to a directory that does not exist, so it translates but is not ready.
    EXPECT_EQ(drive_ready('Y'), ERR_NOT_READY);
    std::string host;
    EXPECT_EQ(to_host_path("Y:\\x", host), 0); // translation works, the drive is just not ready
    EXPECT_EQ(query_current_directory('Y', host), ERR_NOT_READY);
    EXPECT_EQ(set_current_drive('Y'), ERR_NOT_READY);
}

TEST(PlatformDrives, ReadyAndUnknownDrives) {
    PlatformState keep;
    TempDir tmp;
    mkdir((tmp / "plain").c_str(), 0755);
    set_drive_table({{'C', "/", false},
                     {'T', tmp.path(), false},
                     {'M', tmp / "missing", false},
                     {'U', tmp / "plain", true}});
    EXPECT_EQ(drive_ready('T'), 0);
    EXPECT_EQ(drive_ready('t'), 0);
    EXPECT_EQ(drive_ready('M'), ERR_NOT_READY);
    // U is a plain directory marked automatic; with nothing mounted there it is not ready.
    EXPECT_EQ(drive_ready('U'), ERR_NOT_READY); // a mount drive with nothing mounted
    EXPECT_EQ(drive_ready('Q'), ERR_INVALID_DRIVE);
}

TEST(PlatformDrives, CurrentDirectoryPerDrive) {
    TempDir a, b;
    PlatformState keep;
    mkdir((a / "sub").c_str(), 0755);
    mkdir((b / "deep").c_str(), 0755);
    mkdir((b / "deep/er").c_str(), 0755);
    set_drive_table({{'C', "/", false}, {'A', a.path(), false}, {'B', b.path(), false}});
    // Choosing a drive moves the process into that drive's current directory.
    ASSERT_EQ(set_current_drive('A'), 0);
    EXPECT_EQ(current_drive(), 'A');
    ASSERT_EQ(set_current_directory("sub"), 0);
    std::string cur;
    // Drive 0 means the current drive.
    ASSERT_EQ(query_current_directory(0, cur), 0);
    EXPECT_EQ(cur, "A:\\sub");
    char buf[PATH_MAX];
    ASSERT_TRUE(getcwd(buf, sizeof buf));
    EXPECT_EQ(std::string(buf), a / "sub");

    // Another drive's directory changes without moving the process.
    ASSERT_EQ(set_current_directory("B:\\deep\\er"), 0);
    ASSERT_TRUE(getcwd(buf, sizeof buf));
    EXPECT_EQ(std::string(buf), a / "sub");
    ASSERT_EQ(query_current_directory('b', cur), 0);
    EXPECT_EQ(cur, "B:\\deep\\er");
    std::string host;
    // "B:..\x" resolves against B's own current directory deep\er, giving deep\x. "\top" below
    // resolves against the root of the current drive A.
    ASSERT_EQ(to_host_path("B:..\\x", host), 0);
    EXPECT_EQ(host, b / "deep/x");
    ASSERT_EQ(to_host_path("\\top", host), 0);
    EXPECT_EQ(host, a / "top");
    std::string full;
    // A bare name takes the current drive and its current directory.
    ASSERT_EQ(full_program_path("x.txt", full), 0);
    EXPECT_EQ(full, "A:\\sub\\x.txt");

    // Switching to B moves the process to the directory B kept.
    ASSERT_EQ(set_current_drive('B'), 0);
    ASSERT_TRUE(getcwd(buf, sizeof buf));
    EXPECT_EQ(std::string(buf), b / "deep/er");
    EXPECT_EQ(set_current_directory("B:\\nothere"), ERR_PATH_NOT_FOUND);
    EXPECT_EQ(set_current_directory("A:\\nothere"), ERR_PATH_NOT_FOUND);
    write_host_file(a / "file", "x");
    // A regular file is not a directory that can be entered.
    EXPECT_EQ(set_current_directory("A:\\file"), ERR_PATH_NOT_FOUND);
    EXPECT_TRUE(is_root_path("A:\\"));
    EXPECT_FALSE(is_root_path("A:\\x"));
}

// Most types are shown upper-cased. vfat and msdos show as FAT, both NFS types as NFS, a "fuse."
// prefix is dropped, and names are cut to nine characters, as "AVERYVERY" shows.
TEST(PlatformDrives, FsDisplayNames) {
    struct Case {
        const char* type;
        const char* name;
    } cases[] = {
        {"vfat", "FAT"},
        {"msdos", "FAT"},
        {"nfs", "NFS"},
        {"nfs4", "NFS"},
        {"ncpfs", "NETWARE"},
        {"ext4", "EXT4"},
        {"btrfs", "BTRFS"},
        {"tmpfs", "TMPFS"},
        {"overlay", "OVERLAY"},
        {"fuse.sshfs", "SSHFS"},
        {"averyveryverylongfs", "AVERYVERY"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fs_display_name(c.type), c.name) << c.type;
}

TEST(PlatformDrives, VolumeOfATemporaryDrive) {
    PlatformState keep;
    TempDir tmp;
    set_drive_table({{'C', "/", false}, {'T', tmp.path(), false}, {'M', tmp / "missing", false}});
    VolumeInfo v;
    ASSERT_EQ(query_volume("T:", v), 0);
    EXPECT_FALSE(v.fsName.empty());
    EXPECT_LE(v.fsName.size(), 9u);
    for (char c : v.fsName)
        EXPECT_FALSE(std::islower(static_cast<unsigned char>(c))) << v.fsName;
    VolumeInfo again;
    ASSERT_EQ(query_volume("T:\\", again), 0);
    // "T:" and "T:\" name the same volume and must give the same serial, and all-ones is not
    // accepted as a serial.
    EXPECT_EQ(again.serial, v.serial);
    EXPECT_NE(v.serial, 0xFFFFFFFFu);
    EXPECT_EQ(query_volume("M:", v), ERR_NOT_READY);
    std::string name;
    EXPECT_EQ(query_fs_name("M:", name), ERR_NOT_READY);

    DiskSpace space;
    ASSERT_EQ(query_disk_space("T:", space), 0);
    EXPECT_GT(space.unitSize, 0u);
    EXPECT_GT(space.totalUnits, 0u);
    EXPECT_LE(space.freeUnits, space.totalUnits);
    // The unit size must equal bytes per sector times sectors per unit, with the product taken in
    // 64 bits.
    EXPECT_EQ(uint64_t(space.bytesPerSector) * space.sectorsPerUnit, space.unitSize);
    EXPECT_EQ(query_disk_space("M:", space), ERR_NOT_READY);
}

// E is an automatic drive on an empty directory. It is not ready until something is mounted there,
// and two separate tmpfs mounts on the same point must give different serials.
TEST(PlatformDrives, SerialChangesWhenAnotherFileSystemIsMounted) {
    PlatformState keep;
    TempDir tmp;
    std::string point = tmp / "stick";
    mkdir(point.c_str(), 0755);
    set_drive_table({{'C', "/", false}, {'E', point, true}});
    EXPECT_EQ(drive_ready('E'), ERR_NOT_READY);
    if (mount("dktest", point.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs CAP_SYS_ADMIN)";
    EXPECT_EQ(drive_ready('E'), 0);
    VolumeInfo first;
    ASSERT_EQ(query_volume("E:", first), 0);
    EXPECT_EQ(first.fsName, "TMPFS");
    umount(point.c_str());
    ASSERT_EQ(mount("dktest", point.c_str(), "tmpfs", 0, "size=1m"), 0);
    VolumeInfo second;
    ASSERT_EQ(query_volume("E:", second), 0);
    EXPECT_NE(first.serial, second.serial);
    umount(point.c_str());
    EXPECT_EQ(drive_ready('E'), ERR_NOT_READY);
}

} // namespace
