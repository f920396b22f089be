// The fast directory listing against the full find records of the same directory.
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "platform/dirlist.h"
#include "platform/files.h"
#include "platform_test_util.h"

namespace {

// Each test gets a fresh temporary directory mapped as drive T:, with C: on the host root.
class DirListing : public ::testing::Test {
  protected:
    TempDir tmp;
    PlatformState keep;
    void SetUp() override {
        ASSERT_FALSE(tmp.path().empty());
        set_drive_table({{'C', "/", false}, {'T', tmp.path(), false}});
    }
    // Every entry of a listing by name.
    std::map<std::string, EntryKind> list(const std::string& path) {
        // Collects one listing as name to kind and fails on any name seen twice. Closing must
        // reset the handle to null.
        std::map<std::string, EntryKind> seen;
        DirList* l = nullptr;
        EXPECT_EQ(dir_list_open(path, l), 0) << path;
        DirEntryView e;
        while (dir_list_next(l, e))
            EXPECT_TRUE(seen.emplace(e.name, e.kind).second) << e.name;
        dir_list_close(l);
        EXPECT_EQ(l, nullptr);
        return seen;
    }
};

} // namespace

TEST_F(DirListing, AgreesWithTheFindRecords) {
    write_host_file(tmp / "plain.txt", "hello");
    write_host_file(tmp / ".hidden", "h");
    write_host_file(tmp / "flagged", "f");
    mkdir((tmp / "dir").c_str(), 0755);
    mkdir((tmp / ".dotdir").c_str(), 0755);
    mkdir((tmp / "flaggeddir").c_str(), 0755);
    symlink("dir", (tmp / "link_to_dir").c_str());
    symlink("nowhere", (tmp / "dangling").c_str());
    symlink("flagged", (tmp / "link_to_flagged").c_str());
    mkfifo((tmp / "fifo").c_str(), 0644);
    write_host_file(tmp / "new\nline", "123");
    // flags is true only when both attribute changes took, and the flag checks below run only
    // then.
    bool flags = set_path_attributes("T:\\flagged", ATTR_HIDDEN | ATTR_SYSTEM) == 0 &&
                 set_path_attributes("T:\\flaggeddir", ATTR_HIDDEN) == 0;

    // Eleven entries are made: files, dot names, directories, symlinks to a directory, to nothing
    // and to a file, a fifo and a name containing a newline. The count of 11 shows that "." and
    // ".." are not listed.
    std::map<std::string, EntryKind> listed = list("T:\\");
    std::vector<FileInfo> records, part;
    FindHandle h = nullptr;
    // Batches of up to 1000 records are appended until find_next returns nonzero, which ends the
    // search.
    int rc = find_first("T:\\*", ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY, h, part, 1000);
    while (rc == 0) {
        records.insert(records.end(), part.begin(), part.end());
        rc = find_next(h, part, 1000);
    }
    find_close(h);
    ASSERT_EQ(listed.size(), records.size());
    ASSERT_EQ(listed.size(), 11u);

    DirList* l = nullptr;
    ASSERT_EQ(dir_list_open("T:\\", l), 0);
    for (const FileInfo& r : records) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(listed.count(r.name), 1u);
        // A link is expected as Link whatever it points to; otherwise the directory attribute
        // decides the kind.
        EntryKind want = r.isLink                          ? EntryKind::Link
                         : (r.attributes & ATTR_DIRECTORY) ? EntryKind::Directory
                                                           : EntryKind::Other;
        EXPECT_EQ(listed[r.name], want);
        // The hidden check is made only for entries that are not links.
        if (!r.isLink) {
            EXPECT_EQ(dir_list_hidden(l, r.name.c_str()), (r.attributes & ATTR_HIDDEN) != 0);
        }
        FileInfo info;
        ASSERT_EQ(dir_list_info(l, r.name.c_str(), info), 0);
        EXPECT_EQ(info.attributes, r.attributes);
        EXPECT_EQ(info.kind, r.kind);
        EXPECT_EQ(info.isLink, r.isLink);
        EXPECT_EQ(info.size, r.size);
    }
    if (flags) {
        EXPECT_TRUE(dir_list_hidden(l, "flagged"));
        EXPECT_TRUE(dir_list_hidden(l, "flaggeddir"));
    }
    EXPECT_FALSE(dir_list_hidden(l, "plain.txt"));
    // A leading dot hides a name without any attribute being set.
    EXPECT_TRUE(dir_list_hidden(l, ".dotdir"));
    struct stat st;
    ASSERT_EQ(stat(tmp.path().c_str(), &st), 0);
    // The listing reports the device number of the listed directory itself.
    EXPECT_EQ(dir_list_device(l), uint64_t(st.st_dev));
    dir_list_close(l);
}

TEST_F(DirListing, ManyReadsOfTheDirectoryGiveEachNameOnce) {
    // Long names: the entries take several reads of the kernel's directory stream.
    std::set<std::string> made;
    // 1500 names of about 124 bytes each make over 180 kilobytes of names in all.
    for (int i = 0; i < 1500; i++) {
        std::string name = std::to_string(i) + std::string(120, 'n');
        write_host_file(tmp / name, "");
        made.insert(name);
    }
    std::map<std::string, EntryKind> listed = list("T:");
    std::set<std::string> names;
    for (const auto& [name, kind] : listed) {
        names.insert(name);
        EXPECT_EQ(kind, EntryKind::Other);
    }
    EXPECT_EQ(names, made);
}

TEST_F(DirListing, OpenFailures) {
    write_host_file(tmp / "file", "x");
    // A path through a regular file reports path-not-found, just as a missing directory does. A
    // letter outside the table is an invalid drive.
    struct Case {
        const char* path;
        int expected;
    } cases[] = {
        {"T:\\missing", ERR_PATH_NOT_FOUND},
        {"T:\\file", ERR_PATH_NOT_FOUND},
        {"T:\\missing\\deeper", ERR_PATH_NOT_FOUND},
        {"Q:\\", ERR_INVALID_DRIVE},
    };
    for (const Case& c : cases) {
        // A non-null sentinel shows that a failed open actively sets the handle to null.
        DirList* l = reinterpret_cast<DirList*>(1);
        EXPECT_EQ(dir_list_open(c.path, l), c.expected) << c.path;
        EXPECT_EQ(l, nullptr) << c.path;
    }
    DirEntryView e;
    // dir_list_next on a null handle returns false, and dir_list_close accepts a null handle.
    EXPECT_FALSE(dir_list_next(nullptr, e));
    DirList* none = nullptr;
    dir_list_close(none);
}
