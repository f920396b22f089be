/*
 * Checks the file layer's drive paths against the host: each PlatformFiles test installs T: over a
 * fresh temporary directory, with S: over /dev/shm, builds files there with POSIX calls, then
 * checks what the drive-path calls report or change. Listings go through find_first and find_next
 * in batches and through dir_list walks; handle tests open, create, read, write, copy and set
 * info; path tests query, link, set attributes, remove and move. Host state is checked on its own
 * with stat, lstat, getxattr and readdir, so results are judged against the host and not only
 * against the layer itself.
 */
#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>

#include <gtest/gtest.h>

#include "platform/dirlist.h"
#include "platform/files.h"
#include "platform_test_util.h"

// Failure messages print every FileInfo field; attributes, date and time go out in hex so their
// packed bits can be read, and std::dec is restored after each so the next fields print in
// decimal.
inline std::ostream& operator<<(std::ostream& os, const FileInfo& f) {
    return os << "{name=\"" << f.name << "\" size=" << f.size << " attr=0x" << std::hex
              << f.attributes << std::dec << " kind=" << int(f.kind) << " link=" << f.isLink
              << " linkToDir=" << f.linkToDir << " date=0x" << std::hex << f.date << " time=0x"
              << f.time << std::dec << "}";
}

namespace {

// Lists records one per line in name order, for the count check that needs the whole listing when
// it fails.
std::string describe(const std::map<std::string, FileInfo>& m) {
    std::ostringstream os;
    for (const auto& [name, f] : m)
        os << f << "\n";
    return os.str();
}

// A drive T: over a temporary directory filled with the listing fixture.
class PlatformFiles : public ::testing::Test {
  protected:
    TempDir tmp;
    PlatformState keep;

    void SetUp() override {
        ASSERT_FALSE(tmp.path().empty());
        // S: over /dev/shm gives the move test a second drive that may sit on another file system.
        set_drive_table({{'C', "/", false}, {'T', tmp.path(), false}, {'S', "/dev/shm", false}});
    }

    // Sets one user.* extended attribute on a scratch file to see whether the temporary file
    // system stores them; the scratch file is removed whatever the result.
    bool user_xattrs() {
        std::string probe = tmp / ".probe";
        write_host_file(probe, "");
        bool ok = setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
        unlink(probe.c_str());
        return ok;
    }

    // All records of a find, batch by batch.
    std::vector<FileInfo> find_all(const std::string& pattern, uint16_t mask, int batch = 1000) {
        std::vector<FileInfo> all, part;
        FindHandle h = nullptr;
        int rc = find_first(pattern, mask, h, part, batch);
        while (rc == 0) {
            EXPECT_LE(int(part.size()), batch);
            all.insert(all.end(), part.begin(), part.end());
            rc = find_next(h, part, batch);
        }
        EXPECT_EQ(rc, ERR_NO_MORE_FILES);
        find_close(h);
        EXPECT_EQ(h, nullptr);
        return all;
    }

    // Later records with a name already seen overwrite earlier ones, so the map holds one record
    // per distinct name.
    static std::map<std::string, FileInfo> by_name(const std::vector<FileInfo>& v) {
        std::map<std::string, FileInfo> m;
        for (const FileInfo& f : v)
            m[f.name] = f;
        return m;
    }

    // Thirteen root entries: plain and hidden files, a directory with one file, links to a
    // directory, to a file and to nowhere, a fifo, names with a space, a newline and raw bytes, a
    // read-only file, an executable and a sparse file.
    void make_listing_fixture() {
        write_host_file(tmp / "plain.txt", "hello");
        write_host_file(tmp / ".hidden", "h");
        mkdir((tmp / "dir").c_str(), 0755);
        write_host_file(tmp / "dir/inner", "");
        symlink("dir", (tmp / "link_to_dir").c_str());
        symlink("nowhere", (tmp / "dangling").c_str());
        symlink("plain.txt", (tmp / "link_to_file").c_str());
        mkfifo((tmp / "fifo").c_str(), 0644);
        write_host_file(tmp / "name with spaces", "12");
        write_host_file(tmp / "new\nline", "123");
        write_host_file(tmp / "\xff\xfe bytes", "1234");
        write_host_file(tmp / "ro.txt", "r");
        chmod((tmp / "ro.txt").c_str(), 0444);
        write_host_file(tmp / "tool", "#!/bin/sh\n");
        chmod((tmp / "tool").c_str(), 0755);
        int fd = open((tmp / "big").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        // An offset of 5 << 30 needs more than 32 bits, so sizes must pass through as 64-bit
        // values.
        ASSERT_EQ(ftruncate(fd, off_t(5) << 30), 0); // sparse, 5 GiB
        close(fd);
    }
};

// kNoHidden is kAll without ATTR_HIDDEN, which leaves out entries that carry the hidden flag.
const uint16_t kAll = ATTR_READONLY | ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY | ATTR_ARCHIVE;
const uint16_t kNoHidden = ATTR_READONLY | ATTR_SYSTEM | ATTR_DIRECTORY | ATTR_ARCHIVE;

TEST_F(PlatformFiles, RecordsOfAListing) {
    make_listing_fixture();
    auto m = by_name(find_all("T:\\*", kAll));
    EXPECT_EQ(m.count("."), 0u) << "no dot entries in a drive root";
    EXPECT_EQ(m.count(".."), 0u);
    // 13 is every name made by make_listing_fixture and no more, since the root gives no dot
    // entries.
    ASSERT_EQ(m.size(), 13u) << describe(m);

    EXPECT_EQ(m["plain.txt"].size, 5u);
    // No write protection, no dot and no stored flags give 0: the archive bit is never implied.
    EXPECT_EQ(m["plain.txt"].attributes, 0);
    EXPECT_EQ(m["plain.txt"].kind, FileKind::Regular);
    EXPECT_FALSE(m["plain.txt"].executable);
    // A leading dot alone makes a name hidden.
    EXPECT_EQ(m[".hidden"].attributes, ATTR_HIDDEN);
    EXPECT_EQ(m["dir"].attributes, ATTR_DIRECTORY);
    EXPECT_EQ(m["dir"].size, 0u);
    // Missing write permission is reported as ATTR_READONLY.
    EXPECT_EQ(m["ro.txt"].attributes, ATTR_READONLY);
    EXPECT_TRUE(m["tool"].executable);
    EXPECT_EQ(m["big"].size, uint64_t(5) << 30);
    // allocated counts host space actually used, so the never-written 5 GiB file stays under 1
    // MiB.
    EXPECT_LT(m["big"].allocated, uint64_t(1) << 20);
    EXPECT_EQ(m["name with spaces"].size, 2u);
    EXPECT_EQ(m["new\nline"].size, 3u);
    EXPECT_EQ(m["\xff\xfe bytes"].size, 4u);

    // Links are listed as what they point to.
    const FileInfo& ld = m["link_to_dir"];
    EXPECT_TRUE(ld.isLink);
    EXPECT_TRUE(ld.linkToDir);
    EXPECT_EQ(ld.attributes, ATTR_DIRECTORY);
    EXPECT_EQ(ld.kind, FileKind::Directory);
    // The equal inode shows that the link's record is built from its target.
    EXPECT_EQ(ld.inode, m["dir"].inode);
    const FileInfo& lf = m["link_to_file"];
    EXPECT_TRUE(lf.isLink);
    EXPECT_FALSE(lf.linkToDir);
    EXPECT_EQ(lf.size, 5u);
    const FileInfo& dl = m["dangling"];
    EXPECT_TRUE(dl.isLink);
    // A dangling link still lists, as FileKind::Missing and never with the directory bit.
    EXPECT_EQ(dl.kind, FileKind::Missing);
    EXPECT_EQ(dl.attributes & ATTR_DIRECTORY, 0);
    EXPECT_EQ(m["fifo"].kind, FileKind::Fifo);
    EXPECT_EQ(m["fifo"].size, 0u);
}

// Below the root a find starts with . and .., then the names, and both dot entries carry only
// ATTR_DIRECTORY.
TEST_F(PlatformFiles, DotEntriesBelowTheRootComeFirst) {
    make_listing_fixture();
    std::vector<FileInfo> v = find_all("T:\\dir\\*", kAll);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].name, ".");
    EXPECT_EQ(v[1].name, "..");
    EXPECT_EQ(v[2].name, "inner");
    EXPECT_EQ(v[0].attributes, ATTR_DIRECTORY);
    EXPECT_EQ(v[1].attributes, ATTR_DIRECTORY); // ".." is not a hidden dot name
    // Without the directory bit in the mask, no directories at all.
    v = find_all("T:\\dir\\*", ATTR_READONLY | ATTR_ARCHIVE);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].name, "inner");
}

TEST_F(PlatformFiles, MasksPatternsAndBatches) {
    make_listing_fixture();
    auto noHidden = by_name(find_all("T:\\*", kNoHidden));
    EXPECT_EQ(noHidden.count(".hidden"), 0u);
    // 12 is the 13 fixture names less .hidden.
    EXPECT_EQ(noHidden.size(), 12u);

    // ATTR_MUST_HAVE_DIRECTORY keeps only directories, a link to one included: dir and
    // link_to_dir, but not the dangling link.
    auto dirsOnly = by_name(find_all("T:\\*", ATTR_MUST_HAVE_DIRECTORY | kNoHidden));
    EXPECT_EQ(dirsOnly.size(), 2u);
    EXPECT_EQ(dirsOnly.count("dir"), 1u);
    EXPECT_EQ(dirsOnly.count("link_to_dir"), 1u);

    // Patterns ignore case, so *.TXT finds plain.txt and ro.txt.
    auto txt = by_name(find_all("T:\\*.TXT", kAll));
    EXPECT_EQ(txt.size(), 2u);
    EXPECT_EQ(txt.count("plain.txt"), 1u);
    EXPECT_EQ(txt.count("ro.txt"), 1u);

    // ? stands for exactly one character, so only three-letter names with i in the middle match.
    auto q = by_name(find_all("T:\\?i?", kAll));
    EXPECT_EQ(q.size(), 2u); // big, dir
    // *.* also matches a name with no dot at all.
    EXPECT_EQ(by_name(find_all("T:\\*.*", kAll)).count("big"), 1u);

    // Batches of 2 and of 1 must add up to the same total as one large batch, so no record is lost
    // at a batch boundary.
    size_t total = find_all("T:\\*", kAll).size();
    EXPECT_EQ(find_all("T:\\*", kAll, 2).size(), total);
    EXPECT_EQ(find_all("T:\\*", kAll, 1).size(), total);

    // One name: exact, then ignoring case.
    std::vector<FileInfo> v = find_all("T:\\PLAIN.TXT", kAll);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].name, "plain.txt");
    // A name with no wildcards is taken whole, newline included.
    v = find_all("T:\\new\nline", kAll);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].size, 3u);
}

TEST_F(PlatformFiles, FindFailures) {
    make_listing_fixture();
    std::vector<FileInfo> v;
    FindHandle h = nullptr;
    // A pattern that matches nothing answers ERR_NO_MORE_FILES from find_first and leaves no
    // handle to close.
    EXPECT_EQ(find_first("T:\\*.none", kAll, h, v, 10), ERR_NO_MORE_FILES);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(find_first("T:\\nodir\\*", kAll, h, v, 10), ERR_PATH_NOT_FOUND);
    // A file used as a directory in the path counts as a missing path.
    EXPECT_EQ(find_first("T:\\plain.txt\\*", kAll, h, v, 10), ERR_PATH_NOT_FOUND);
    EXPECT_EQ(find_first("Q:\\*", kAll, h, v, 10), ERR_INVALID_DRIVE);
    set_drive_table({{'C', "/", false}, {'M', tmp / "missing", false}});
    // M: is in the table but its host directory does not exist, which gives ERR_NOT_READY rather
    // than ERR_INVALID_DRIVE.
    EXPECT_EQ(find_first("M:\\*", kAll, h, v, 10), ERR_NOT_READY);
    EXPECT_TRUE(v.empty());
}

TEST_F(PlatformFiles, PackedDatesAndFullPrecisionTimes) {
    // Dates pack as year - 1980 from bit 9, month in bits 5 to 8 and day below; times as hour from
    // bit 11, minute in bits 5 to 10 and seconds / 2 below, so 2001-02-03 04:05:06 gives (21 << 9)
    // | (2 << 5) | 3 and (4 << 11) | (5 << 5) | 3.
    struct Case {
        int year, mon, day, hour, min, sec;
        uint16_t date, time;
    } cases[] = {
        {2001, 2, 3, 4, 5, 6, uint16_t((21 << 9) | (2 << 5) | 3),
         uint16_t((4 << 11) | (5 << 5) | 3)},
        {1980, 1, 1, 0, 0, 1, uint16_t((1 << 5) | 1), 0},
        {1979, 12, 31, 23, 59, 59, uint16_t((1 << 5) | 1), 0},
        {1970, 1, 2, 0, 0, 0, uint16_t((1 << 5) | 1), 0},
        {2107, 12, 31, 23, 59, 59, uint16_t((127 << 9) | (12 << 5) | 31),
         uint16_t((23 << 11) | (59 << 5) | 29)},
    };
    // Times before 1980 clamp to 1980-01-01 with time 0, the same packing as 00:00:01 in 1980,
    // where 1 / 2 rounds down to 0; 2107 is the last year, 127, and 59 seconds pack as 29.
    for (const Case& c : cases) {
        struct tm tm = {};
        tm.tm_year = c.year - 1900;
        tm.tm_mon = c.mon - 1;
        tm.tm_mday = c.day;
        tm.tm_hour = c.hour;
        tm.tm_min = c.min;
        tm.tm_sec = c.sec;
        // tm_isdst = -1 lets mktime choose daylight saving, so the fields are read as the local
        // wall-clock time they name.
        tm.tm_isdst = -1;
        uint16_t d, t;
        pack_date_time(mktime(&tm), d, t);
        EXPECT_EQ(d, c.date) << c.year;
        EXPECT_EQ(t, c.time) << c.year;
    }

    write_host_file(tmp / "old", "x");
    // An mtime 12345 s after the epoch is before 1980, so the packed date clamps to (1 << 5) | 1
    // with time 0, while mtime keeps its seconds and nanoseconds in full.
    struct timespec ts[2] = {{0, 0}, {12345, 678901234}};
    ASSERT_EQ(utimensat(AT_FDCWD, (tmp / "old").c_str(), ts, 0), 0);
    FileInfo fi;
    ASSERT_EQ(query_path_info("T:\\old", fi), 0);
    EXPECT_EQ(fi.date, (1 << 5) | 1);
    EXPECT_EQ(fi.time, 0);
    EXPECT_EQ(fi.mtime.sec, 12345);
    EXPECT_EQ(fi.mtime.nsec, 678901234);

    write_host_file(tmp / "copy", "y");
    // INFO_TIMES writes the full-precision mtime from one file's record onto another file.
    ASSERT_EQ(set_path_info("T:\\copy", fi, INFO_TIMES), 0);
    struct stat st;
    ASSERT_EQ(stat((tmp / "copy").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 12345);
    EXPECT_EQ(st.st_mtim.tv_nsec, 678901234);
}

TEST_F(PlatformFiles, PathInfoQueries) {
    make_listing_fixture();
    FileInfo fi;
    ASSERT_EQ(query_path_info("T:\\plain.txt", fi), 0);
    EXPECT_EQ(fi.name, "plain.txt");
    EXPECT_EQ(fi.size, 5u);
    // The drive root itself answers as a directory.
    ASSERT_EQ(query_path_info("T:\\", fi), 0);
    EXPECT_EQ(fi.attributes, ATTR_DIRECTORY);
    ASSERT_EQ(query_path_info("T:\\link_to_dir", fi), 0);
    EXPECT_TRUE(fi.isLink && fi.linkToDir);
    // A missing last part gives ERR_FILE_NOT_FOUND; a missing or non-directory part before it
    // gives ERR_PATH_NOT_FOUND.
    EXPECT_EQ(query_path_info("T:\\nothing", fi), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(query_path_info("T:\\nodir\\nothing", fi), ERR_PATH_NOT_FOUND);
    EXPECT_EQ(query_path_info("T:\\plain.txt\\x", fi), ERR_PATH_NOT_FOUND);
    std::string target;
    ASSERT_EQ(read_link("T:\\dangling", target), 0);
    EXPECT_EQ(target, "nowhere");
    // A path that is not a link is refused with ERR_INVALID_PARAMETER.
    EXPECT_EQ(read_link("T:\\plain.txt", target), ERR_INVALID_PARAMETER);
    // The target text "dir" is relative, and the query shows the new link at T:\again resolves to
    // the directory.
    ASSERT_EQ(make_link("dir", "T:\\again"), 0);
    ASSERT_EQ(query_path_info("T:\\again", fi), 0);
    EXPECT_TRUE(fi.linkToDir);
    // make_link never replaces an existing name.
    EXPECT_EQ(make_link("dir", "T:\\again"), ERR_ACCESS_DENIED);
    // same_file follows the link, so the link and the directory count as one file.
    EXPECT_TRUE(same_file("T:\\again", "T:\\dir"));
    EXPECT_FALSE(same_file("T:\\plain.txt", "T:\\dir"));
}

TEST_F(PlatformFiles, AttributesAreStoredOrRefused) {
    write_host_file(tmp / "f", "x");
    write_host_file(tmp / ".dot", "x");
    mkfifo((tmp / "fifo").c_str(), 0644);
    // Without user xattrs a system flag has nowhere to be stored and must be refused, then the
    // rest is skipped.
    if (!user_xattrs()) {
        EXPECT_EQ(set_path_attributes("T:\\f", ATTR_SYSTEM), ERR_NOT_SUPPORTED);
        GTEST_SKIP() << "the test file system has no user xattrs: stored flags not testable";
    }
    FileInfo fi;
    ASSERT_EQ(set_path_attributes("T:\\f", ATTR_SYSTEM | ATTR_ARCHIVE | ATTR_HIDDEN), 0);
    ASSERT_EQ(query_path_info("T:\\f", fi), 0);
    EXPECT_EQ(fi.attributes, ATTR_SYSTEM | ATTR_ARCHIVE | ATTR_HIDDEN);
    auto m = by_name(find_all("T:\\*", kAll));
    EXPECT_EQ(m["f"].attributes, ATTR_SYSTEM | ATTR_ARCHIVE | ATTR_HIDDEN);
    // A stored hidden flag hides f from a kNoHidden find, as a dot name does.
    EXPECT_EQ(by_name(find_all("T:\\*", kNoHidden)).count("f"), 0u);

    // Read-only is the write permission, and a read-only file still takes flags.
    ASSERT_EQ(set_path_attributes("T:\\f", ATTR_READONLY | ATTR_ARCHIVE), 0);
    struct stat st;
    ASSERT_EQ(stat((tmp / "f").c_str(), &st), 0);
    // ATTR_READONLY clears every write bit, 0222, not only the owner's.
    EXPECT_EQ(st.st_mode & 0222, 0u);
    ASSERT_EQ(set_path_attributes("T:\\f", ATTR_READONLY | ATTR_SYSTEM), 0);
    ASSERT_EQ(query_path_info("T:\\f", fi), 0);
    EXPECT_EQ(fi.attributes, ATTR_READONLY | ATTR_SYSTEM);
    ASSERT_EQ(set_path_attributes("T:\\f", 0), 0);
    ASSERT_EQ(stat((tmp / "f").c_str(), &st), 0);
    // Clearing the flags gives the owner write permission back.
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
    ASSERT_EQ(query_path_info("T:\\f", fi), 0);
    EXPECT_EQ(fi.attributes, 0);
    char buf[8];
    EXPECT_LT(getxattr((tmp / "f").c_str(), "user.dk.attrib", buf, sizeof buf), 0)
        << "no flags, no xattr";

    // What cannot be stored is an error, never silently dropped.
    EXPECT_EQ(set_path_attributes("T:\\.dot", 0), ERR_ACCESS_DENIED);
    EXPECT_EQ(set_path_attributes("T:\\.dot", ATTR_HIDDEN | ATTR_ARCHIVE), 0);
    ASSERT_EQ(query_path_info("T:\\.dot", fi), 0);
    EXPECT_EQ(fi.attributes, ATTR_HIDDEN | ATTR_ARCHIVE);
    // The fifo exists but cannot take stored flags.
    EXPECT_EQ(set_path_attributes("T:\\fifo", ATTR_SYSTEM), ERR_NOT_SUPPORTED);
    EXPECT_EQ(set_path_attributes("T:\\none", ATTR_SYSTEM), ERR_FILE_NOT_FOUND);
}

TEST_F(PlatformFiles, CopyingByHandlesKeepsEverything) {
    write_host_file(tmp / "src", std::string(100000, 'a'));
    chmod((tmp / "src").c_str(), 0640);
    struct timespec ts[2] = {{1000000000, 5}, {1500000000, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, (tmp / "src").c_str(), ts, 0), 0);
    bool flags = user_xattrs();
    // Either branch leaves mode 0440: clearing 0222 from 0640 gives 0440, and the fallback sets it
    // directly.
    if (flags)
        ASSERT_EQ(set_path_attributes("T:\\src", ATTR_READONLY | ATTR_ARCHIVE), 0);
    else
        chmod((tmp / "src").c_str(), 0440);

    FileInfo info;
    ASSERT_EQ(query_path_info("T:\\src", info), 0);
    FileHandle in, out;
    ASSERT_EQ(file_open_read("T:\\src", in), 0);
    // info.size only reserves room for the copy.
    ASSERT_EQ(file_create("T:\\dst", info.size, false, out), 0);
    char buf[4096];
    size_t got = 0, total = 0;
    // The last pass writes the zero-byte read as well, so file_write with 0 bytes must succeed.
    do {
        ASSERT_EQ(file_read(in, buf, sizeof buf, got), 0);
        ASSERT_EQ(file_write(out, buf, got), 0);
        total += got;
    } while (got > 0);
    EXPECT_EQ(total, 100000u);
    // Times, attributes and mode go onto the open handle before close; viaHandle shows the
    // nanoseconds set at once, and the query after close shows closing did not change them.
    ASSERT_EQ(file_set_info(out, info, INFO_TIMES | INFO_ATTRIBUTES | INFO_MODE), 0);
    FileInfo viaHandle;
    ASSERT_EQ(file_query_info(out, viaHandle), 0);
    EXPECT_EQ(viaHandle.mtime.nsec, 123456789);
    EXPECT_EQ(file_close(out), 0);
    EXPECT_EQ(out.fd, -1);
    EXPECT_EQ(file_close(in), 0);

    FileInfo copy;
    ASSERT_EQ(query_path_info("T:\\dst", copy), 0);
    EXPECT_EQ(copy.size, 100000u);
    EXPECT_EQ(copy.attributes, info.attributes);
    EXPECT_EQ(copy.mode, 0440u);
    EXPECT_EQ(copy.mtime.sec, 1500000000);
    EXPECT_EQ(copy.mtime.nsec, 123456789);
    // atime is carried over too, with the seconds set on src.
    EXPECT_EQ(copy.atime.sec, 1000000000);

    // An existing target without replace is refused; with replace the file is replaced.
    EXPECT_EQ(file_create("T:\\dst", 0, false, out), ERR_ACCESS_DENIED);
    // The copy is read-only, so write permission is given back before the replace is tried.
    chmod((tmp / "dst").c_str(), 0644);
    ASSERT_EQ(file_create("T:\\dst", 0, true, out), 0);
    file_close(out);
    ASSERT_EQ(query_path_info("T:\\dst", copy), 0);
    EXPECT_EQ(copy.size, 0u);
}

TEST_F(PlatformFiles, HandlesRefuseWhatCannotBeCopied) {
    write_host_file(tmp / "target", "keep");
    symlink("target", (tmp / "link").c_str());
    mkfifo((tmp / "fifo").c_str(), 0644);
    mkdir((tmp / "d").c_str(), 0755);
    FileHandle h;
    EXPECT_EQ(file_open_read("T:\\fifo", h), ERR_ACCESS_DENIED); // returns at once, never blocks
    EXPECT_EQ(file_open_read("T:\\d", h), ERR_ACCESS_DENIED);
    EXPECT_EQ(file_open_read("T:\\none", h), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(file_create("T:\\fifo", 0, true, h), ERR_ACCESS_DENIED);
    EXPECT_EQ(file_create("T:\\d", 0, true, h), ERR_ACCESS_DENIED);
    EXPECT_EQ(file_create("T:\\nodir\\x", 0, false, h), ERR_PATH_NOT_FOUND);
    // h.fd is -1 after the refused calls.
    EXPECT_EQ(h.fd, -1);

    // Replacing a link replaces the link, not the file it points to.
    ASSERT_EQ(file_create("T:\\link", 0, true, h), 0);
    ASSERT_EQ(file_write(h, "new", 3), 0);
    file_close(h);
    FileInfo fi;
    ASSERT_EQ(query_path_info("T:\\link", fi), 0);
    EXPECT_FALSE(fi.isLink);
    ASSERT_EQ(query_path_info("T:\\target", fi), 0);
    // target still holds its 4 bytes.
    EXPECT_EQ(fi.size, 4u);

    // A size that cannot fit is "disk full" at once, and leaves nothing behind.
    EXPECT_EQ(file_create("T:\\huge", uint64_t(1) << 60, false, h), ERR_DISK_FULL);
    EXPECT_EQ(query_path_info("T:\\huge", fi), ERR_FILE_NOT_FOUND);
}

TEST_F(PlatformFiles, RemovingFilesAndDirectories) {
    write_host_file(tmp / "ro", "x");
    chmod((tmp / "ro").c_str(), 0444);
    write_host_file(tmp / "target", "x");
    symlink("target", (tmp / "flink").c_str());
    mkdir((tmp / "full").c_str(), 0755);
    write_host_file(tmp / "full/x", "");
    mkdir((tmp / "empty").c_str(), 0755);
    symlink("full", (tmp / "dlink").c_str());

    // A read-only file cannot be removed until its flags are cleared.
    EXPECT_EQ(remove_file("T:\\ro"), ERR_ACCESS_DENIED);
    ASSERT_EQ(set_path_attributes("T:\\ro", 0), 0);
    EXPECT_EQ(remove_file("T:\\ro"), 0);
    EXPECT_EQ(remove_file("T:\\ro"), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(remove_file("T:\\nodir\\ro"), ERR_PATH_NOT_FOUND);
    // remove_file refuses a directory with ERR_ACCESS_DENIED.
    EXPECT_EQ(remove_file("T:\\full"), ERR_ACCESS_DENIED);
    // Removing a link to a file leaves the target in place.
    EXPECT_EQ(remove_file("T:\\flink"), 0);
    FileInfo fi;
    EXPECT_EQ(query_path_info("T:\\target", fi), 0);

    // make_dir on an existing name is refused.
    EXPECT_EQ(make_dir("T:\\empty"), ERR_ACCESS_DENIED);
    EXPECT_EQ(make_dir("T:\\nodir\\x"), ERR_PATH_NOT_FOUND);
    EXPECT_EQ(make_dir("T:\\new dir"), 0);
    EXPECT_EQ(remove_dir("T:\\full"), ERR_DIR_NOT_EMPTY);
    EXPECT_EQ(remove_dir("T:\\gone"), ERR_PATH_NOT_FOUND);
    EXPECT_EQ(remove_dir("T:\\dlink"), 0); // the link goes, the directory stays
    EXPECT_EQ(query_path_info("T:\\full\\x", fi), 0);
    ASSERT_EQ(set_current_drive('T'), 0);
    ASSERT_EQ(set_current_directory("T:\\empty"), 0);
    // The current directory of the current drive cannot be removed; moving to the root lets it go.
    EXPECT_EQ(remove_dir("T:\\empty"), ERR_CURRENT_DIRECTORY);
    ASSERT_EQ(set_current_directory("T:\\"), 0);
    EXPECT_EQ(remove_dir("T:\\empty"), 0);
}

TEST_F(PlatformFiles, MovingNeverReplaces) {
    write_host_file(tmp / "a", "A");
    write_host_file(tmp / "b", "BB");
    mkdir((tmp / "d").c_str(), 0755);
    mkdir((tmp / "d/sub").c_str(), 0755);
    mkdir((tmp / "e").c_str(), 0755);

    // An existing target is refused and b keeps its 2 bytes.
    EXPECT_EQ(move_path("T:\\a", "T:\\b"), ERR_ACCESS_DENIED);
    FileInfo fi;
    ASSERT_EQ(query_path_info("T:\\b", fi), 0);
    EXPECT_EQ(fi.size, 2u);
    EXPECT_EQ(move_path("T:\\d", "T:\\e"), ERR_ACCESS_DENIED);
    // A directory cannot be moved into its own subtree.
    EXPECT_EQ(move_path("T:\\d", "T:\\d\\sub\\x"), ERR_CIRCULARITY_REQUESTED);
    // Moving a name onto itself succeeds and keeps it.
    EXPECT_EQ(move_path("T:\\a", "T:\\a"), 0);
    EXPECT_EQ(query_path_info("T:\\a", fi), 0);
    EXPECT_EQ(move_path("T:\\a", "T:\\A"), 0); // case only, on a case-sensitive file system
    EXPECT_EQ(query_path_info("T:\\A", fi), 0);
    EXPECT_EQ(move_path("T:\\A", "T:\\d\\moved"), 0);
    EXPECT_EQ(query_path_info("T:\\d\\moved", fi), 0);
    EXPECT_EQ(move_path("T:\\none", "T:\\x"), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(move_path("T:\\b", "T:\\nodir\\x"), ERR_PATH_NOT_FOUND);

    // Hard links are one file under two names: still an existing target.
    ASSERT_EQ(link((tmp / "b").c_str(), (tmp / "b2").c_str()), 0);
    // b2 is the same inode as b, yet still counts as an existing target.
    EXPECT_EQ(move_path("T:\\b", "T:\\b2"), ERR_ACCESS_DENIED);

    struct stat shm, here;
    // The cross-device case needs /dev/shm on another device than tmp, checked by st_dev.
    if (stat("/dev/shm", &shm) != 0 || stat(tmp.path().c_str(), &here) != 0 ||
        shm.st_dev == here.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm for the cross-device case";
    // Moving onto S: is refused across devices, and b must remain.
    EXPECT_EQ(move_path("T:\\b", "S:\\dk_cross_device_test"), ERR_NOT_SAME_DEVICE);
    EXPECT_EQ(query_path_info("T:\\b", fi), 0);
}

// The whole content of a file read through the handle calls, or "<none>".
std::string read_by_handle(const std::string& path) {
    FileHandle h;
    std::string text;
    if (file_open_read(path, h) != 0) return "<none>";
    char buf[4096];
    size_t got = 0;
    // The loop ends on a failed read as well as at the end of the file.
    while (file_read(h, buf, sizeof buf, got) == 0 && got > 0)
        text.append(buf, got);
    file_close(h);
    return text;
}

// Every entry of a listing that enters no link: name -> is a directory.
std::map<std::string, bool> walk_all(const std::string& dir) {
    std::map<std::string, bool> seen;
    DirList* list = nullptr;
    // false asks for a listing that does not follow a link given as dir; with the default a link
    // is followed, as WalkOpensOnlyRealDirectories shows.
    EXPECT_EQ(dir_list_open(dir, list, false), 0);
    DirEntryView e;
    while (dir_list_next(list, e)) {
        EXPECT_EQ(seen.count(e.name), 0u) << e.name << " came twice";
        // Only EntryKind::Directory maps to true, so links and other kinds map to false.
        seen[e.name] = e.kind == EntryKind::Directory;
    }
    // Past the end, dir_list_next keeps answering false.
    EXPECT_FALSE(dir_list_next(list, e));
    dir_list_close(list);
    // dir_list_close takes the pointer by reference and must leave it nullptr.
    EXPECT_EQ(list, nullptr);
    return seen;
}

// 700000 bytes: a 1000-byte head by hand, then copy chunks of at most 262144 bytes, 262144, 262144
// and 174712, and a zero step that ends the loop.
TEST_F(PlatformFiles, HostCopyMovesBothPositionsAndEnds) {
    std::string data(700000, 0);
    // i / 977 shifts the 256-byte cycle of i * 31, so a chunk placed at a wrong offset cannot
    // match by chance.
    for (size_t i = 0; i < data.size(); i++)
        data[i] = char(i * 31 + i / 977);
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
    // The zero-byte read proves the input position moved too.
    ASSERT_EQ(file_read(in, head, sizeof head, got), 0);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(file_flush(out), 0);
    EXPECT_EQ(file_close(out), 0);
    EXPECT_EQ(file_close(in), 0);
    // Equal content needs every chunk placed at out's current position after the head.
    EXPECT_EQ(read_by_handle("T:\\dst"), data);
}

TEST_F(PlatformFiles, FlushKeepsTheDataAndFailsOnAClosedHandle) {
    FileHandle h;
    ASSERT_EQ(file_create("T:\\f", 5, false, h), 0);
    ASSERT_EQ(file_write(h, "hello", 5), 0);
    EXPECT_EQ(file_flush(h), 0);
    ASSERT_EQ(file_write(h, "!", 1), 0);
    EXPECT_EQ(file_flush(h), 0);
    // closed keeps h as it was before file_close, so the flush runs on a handle already closed.
    FileHandle closed = h;
    EXPECT_EQ(file_close(h), 0);
    EXPECT_NE(file_flush(closed), 0);
    EXPECT_EQ(read_by_handle("T:\\f"), "hello!");
    FileHandle reader;
    ASSERT_EQ(file_open_read("T:\\f", reader), 0);
    EXPECT_EQ(file_flush(reader), 0) << "a file open for reading has nothing to lose";
    file_close(reader);
}

TEST_F(PlatformFiles, NewFilesOfEverySizeAreCreatedOnlyOnce) {
    // Below and above the size from which room is reserved on the disk.
    for (uint64_t size : {uint64_t(0), uint64_t(10), uint64_t(3) << 20}) {
        std::string name = "T:\\n" + std::to_string(size);
        FileHandle h;
        ASSERT_EQ(file_create(name, size, false, h), 0) << size;
        FileInfo fi;
        ASSERT_EQ(file_query_info(h, fi), 0);
        EXPECT_EQ(fi.size, 0u) << "the reservation never shows as data";
        file_close(h);
        // Every size is refused the second time without replace, and the refused create leaves fd
        // at -1.
        EXPECT_EQ(file_create(name, size, false, h), ERR_ACCESS_DENIED) << size;
        EXPECT_EQ(h.fd, -1);
    }
}

TEST_F(PlatformFiles, WalkTellsDirectoriesFromLinksAndFiles) {
    mkdir((tmp / "d").c_str(), 0755);
    write_host_file(tmp / "d/file", "x");
    write_host_file(tmp / "d/.hidden", "x");
    mkdir((tmp / "d/sub").c_str(), 0755);
    symlink("sub", (tmp / "d/dirlink").c_str());
    symlink("nowhere", (tmp / "d/dangling").c_str());
    mkfifo((tmp / "d/fifo").c_str(), 0644);
    // dirlink and dangling are links and map to false; .hidden is listed like any name.
    std::map<std::string, bool> want = {{"file", false},    {".hidden", false},  {"sub", true},
                                        {"dirlink", false}, {"dangling", false}, {"fifo", false}};
    EXPECT_EQ(walk_all("T:\\d"), want);
    // An empty directory lists nothing, no dot entries either.
    EXPECT_TRUE(walk_all("T:\\d\\sub").empty());
}

TEST_F(PlatformFiles, WalkOpensOnlyRealDirectories) {
    mkdir((tmp / "d").c_str(), 0755);
    write_host_file(tmp / "file", "x");
    symlink("d", (tmp / "dirlink").c_str());
    struct Case {
        const char* path;
        int rc;
    } cases[] = {
        {"T:\\missing", ERR_PATH_NOT_FOUND}, {"T:\\file", ERR_PATH_NOT_FOUND},
        {"T:\\dirlink", ERR_PATH_NOT_FOUND}, // never entered through a link
        {"Q:\\", ERR_INVALID_DRIVE},         {"T:\\d", 0},
    };
    for (const Case& c : cases) {
        DirList* list = nullptr;
        EXPECT_EQ(dir_list_open(c.path, list, false), c.rc) << c.path;
        // A list exists exactly when the open succeeds; dir_list_close is also given nullptr for
        // the failures.
        EXPECT_EQ(list != nullptr, c.rc == 0) << c.path;
        dir_list_close(list);
    }
    DirList* through = nullptr;
    EXPECT_EQ(dir_list_open("T:\\dirlink", through), 0) << "a plain listing follows the link";
    dir_list_close(through);
}

TEST_F(PlatformFiles, RemovalInAWalkAnswersAsRemovalByPath) {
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
    DirList* list = nullptr;
    ASSERT_EQ(dir_list_open("T:\\a", list, false), 0);
    // Both sides must answer the same code; lstat looks at a link itself.
    for (const Case& c : cases) {
        EXPECT_EQ(dir_list_remove(list, c.name), c.rc) << c.name;
        EXPECT_EQ(remove_file(std::string("T:\\b\\") + c.name), c.rc) << c.name;
        struct stat st;
        EXPECT_EQ(lstat((tmp / "a/" + c.name).c_str(), &st) == 0, c.stays) << c.name;
    }
    dir_list_close(list);
    struct stat st;
    // dirlink went without touching sub's content.
    EXPECT_EQ(stat((tmp / "a/sub/inner").c_str(), &st), 0);
    EXPECT_EQ(dir_list_remove(nullptr, "plain"), ERR_INVALID_HANDLE);
}

// Without a hold every check looks at the host; under a DriveCheckHold a ready result is trusted
// for about half a second, and ending the hold or replacing the table drops it.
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
        // The lower-case letter reaches the same held result; an unknown letter is refused even
        // while held.
        EXPECT_EQ(drive_ready('h'), 0) << "a drive just found ready is trusted";
        EXPECT_EQ(drive_ready('Q'), ERR_INVALID_DRIVE);
        // 600 ms outlasts the half second of trust.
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
    // The same entries again still count as a new table.
    set_drive_table({{'C', "/", false}, {'H', dir, false}});
    EXPECT_EQ(drive_ready('H'), ERR_NOT_READY);
}

} // namespace

// The names in a host directory, sorted.
std::vector<std::string> names_in_dir(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(PlatformFiles, UnnamedFilesGetTheirNameOnlyWhenLinked) {
    FileHandle h;
    int rc = file_create_unnamed("T:\\new.txt", h);
    if (rc == ERR_NOT_SUPPORTED) GTEST_SKIP() << "no unnamed files here";
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(file_write(h, "hello", 5), 0);
    struct stat st;
    EXPECT_NE(lstat((tmp / "new.txt").c_str(), &st), 0) << "no name before the link";
    // The directory stays empty while the file is open and written.
    EXPECT_EQ(names_in_dir(tmp.path()), std::vector<std::string>{});
    write_host_file(tmp / "taken", "old");
    EXPECT_EQ(file_link_new(h, "T:\\taken"), ERR_ACCESS_DENIED) << "never replaces";
    EXPECT_EQ(read_by_handle("T:\\taken"), "old");
    EXPECT_EQ(file_link_new(h, "T:\\missing\\new.txt"), ERR_PATH_NOT_FOUND);
    ASSERT_EQ(file_link_new(h, "T:\\new.txt"), 0);
    EXPECT_EQ(file_close(h), 0);
    // The content written before linking is there under the new name.
    EXPECT_EQ(read_by_handle("T:\\new.txt"), "hello");

    // Closed without a name: nothing is left behind.
    ASSERT_EQ(file_create_unnamed("T:\\gone.txt", h), 0);
    ASSERT_EQ(file_write(h, "x", 1), 0);
    EXPECT_EQ(file_close(h), 0);
    EXPECT_EQ(names_in_dir(tmp.path()), (std::vector<std::string>{"new.txt", "taken"}));
    // A directory that is not there cannot hold one.
    EXPECT_EQ(file_create_unnamed("T:\\missing\\x", h), ERR_NOT_SUPPORTED);
    EXPECT_EQ(h.fd, -1);
}
