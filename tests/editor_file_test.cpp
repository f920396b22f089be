// Loading files into the editor and saving them: line ends, round trips,
// refusals, and the safe replacement of the file on disk.
#include <dirent.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/base/pool.h"
#include "editor/textfile.h"
#include "platform/drives.h"
#include "platform/text_file.h"
#include "tests/editor_test_support.h"
#include "tests/platform_test_util.h"

using namespace editor_test;

namespace {

// Reads the whole file in binary mode, so \r bytes reach the comparison untouched; a file that
// cannot be opened gives an empty string.
std::string read_host_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A failed conversion is recorded as a test failure, and p is returned as it then stands.
std::string program_path(const std::string& host) {
    std::string p;
    EXPECT_TRUE(to_program_path(host, p)) << host;
    return p;
}

// Entry names without . and .., sorted so that the result does not depend on readdir order; a
// directory that cannot be opened gives an empty list.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// The editor's session on a file of a temporary directory.
struct FileSession : Session {
    TempDir dir;
    PlatformState platform;
    // Drive C maps to the host root, so every temporary file has a program path on C.
    FileSession() { set_drive_table({{'C', "/", false}}); }
    std::string host(const std::string& name) const { return dir / name; }
    std::string path(const std::string& name) const { return program_path(dir / name); }
    // Opens and loads like edit_file; false when the file is not to be edited.
    bool load(const std::string& name) {
        // The earlier text is freed before the session is reset to the new name, so one test can
        // load several files in turn.
        release_text();
        reset_session(path(name).c_str());
        FileHandle file;
        int opened = open_edit_file(editor.fileName, file);
        // A negative result ends the load without calling load_text; otherwise load_text's own
        // result decides.
        if (opened < 0) return false;
        return load_text(editor.fileName, file);
    }
};

struct LoadCase {
    std::string bytes;
    std::string lines; // joined with "\n"
    std::string lineEnd;
    // nul is the expected value of droppedNul.
    bool nul = false;
};

} // namespace

TEST(EditorFile, LineEndsAsTheReaderSeesThem) {
    FileSession s;
    // The first line break found sets lineEnd to "\r\n", "\r" or "\n\r", and it is "\n" when the
    // file has no break. In "a\n\r\nb", the "\n\r" pair is followed by a lone "\n", which gives an
    // empty line. A NUL is dropped: alone, as in "a\0b", it ends the line, but before a "\r\n" it
    // adds no line.
    const LoadCase cases[] = {
        {"", "", "\n"},
        {"a", "a", "\n"},
        {"a\r\nb", "a\nb", "\r\n"},
        {"a\nb\n", "a\nb\n", "\n"},
        {"a\r\rb", "a\n\nb", "\r"},
        {"a\n\rb", "a\nb", "\n\r"},
        {"a\r\nb\r\n", "a\nb\n", "\r\n"},
        {"\n", "\n", "\n"},
        {"\r\na", "\na", "\r\n"},
        {"a\n\nb", "a\n\nb", "\n"},
        {"a\n\r\nb", "a\n\nb", "\n\r"},
        {std::string("a\0b", 3), "a\nb", "\n", true},
        {std::string("a\0\r\nb\r\n", 7), "a\nb\n", "\r\n", true},
        {std::string("\0", 1), "\n", "\n", true},
    };
    for (const LoadCase& c : cases) {
        write_host_file(s.host("f.txt"), c.bytes);
        ASSERT_TRUE(s.load("f.txt"));
        EXPECT_EQ(text(), c.lines) << testing::PrintToString(c.bytes);
        EXPECT_EQ(std::string(editor.lineEnd), c.lineEnd) << testing::PrintToString(c.bytes);
        EXPECT_EQ(editor.droppedNul, c.nul) << testing::PrintToString(c.bytes);
        EXPECT_STREQ(editor.workLine, line_text(0));
    }
    // None of these files raised a message box.
    EXPECT_TRUE(Boxes::seen().empty());
}

TEST(EditorFile, UnchangedFilesAreWrittenBackByteForByte) {
    FileSession s;
    // Line lengths cycle from 0 to 976 until the text passes two read blocks plus 5000 bytes, so
    // the file spans at least three blocks.
    std::string big;
    // Lines that cross the reader's block boundaries.
    for (int i = 0; big.size() < 2 * READ_BLOCK_SIZE + 5000; i++)
        big += std::string(size_t(i % 977), char('a' + i % 26)) + "\r\n";
    const std::string files[] = {
        "a\r\nb\r\n", "a\r\nb",     "one\ntwo\n", "one\ntwo", "x",
        "",           "a\rb\r",     "\n\n",       "\r\n",     "\tindented\r\n  and more\r\n",
        big,          big + "tail",
    };
    for (const std::string& bytes : files) {
        write_host_file(s.host("round.txt"), bytes);
        ASSERT_TRUE(s.load("round.txt"));
        // save_text returns 0 on success; the later tests show -1 for a declined or failed save.
        EXPECT_EQ(save_text(editor.fileName), 0);
        EXPECT_EQ(read_host_file(s.host("round.txt")), bytes)
            << testing::PrintToString(bytes.substr(0, 40));
    }
    // Only the file itself remains, so no save leaves a temporary file behind.
    EXPECT_EQ(names_in(s.dir.path()), std::vector<std::string>{"round.txt"});
    EXPECT_TRUE(Boxes::seen().empty());
}

TEST(EditorFile, EditedLinesKeepTheFileLineEnds) {
    FileSession s;
    write_host_file(s.host("crlf.txt"), "a\r\nb\r\n");
    ASSERT_TRUE(s.load("crlf.txt"));
    press(13);
    type("new");
    press(KEY_F2);
    EXPECT_FALSE(editor.modified);
    EXPECT_EQ(read_host_file(s.host("crlf.txt")), "\r\nnewa\r\nb\r\n");
    write_host_file(s.host("lf.txt"), "a\nb");
    ASSERT_TRUE(s.load("lf.txt"));
    // A file without a final break is saved without one, and the new break is "\n".
    press(KEY_END);
    press(13);
    type("c");
    press(KEY_F2);
    EXPECT_EQ(read_host_file(s.host("lf.txt")), "a\nc\nb");
}

TEST(EditorFile, AMissingFileIsCreatedOnSaveWithLfLineEnds) {
    FileSession s;
    // Answer 27 declines the create question and the load is refused; 'y' accepts it and gives an
    // empty text with no file on disk yet.
    Boxes::answer() = 27;
    EXPECT_FALSE(s.load("new.txt"));
    EXPECT_EQ(Boxes::seen().back(), "File does not exist, Create?|" + s.path("new.txt"));
    Boxes::answer() = 'y';
    ASSERT_TRUE(s.load("new.txt"));
    EXPECT_EQ(text(), "");
    EXPECT_EQ(names_in(s.dir.path()).size(), 0u) << "created only when saved";
    EXPECT_EQ(save_text(editor.fileName), 0);
    // Saving the untouched empty text creates an empty file, and text typed into it later takes
    // "\n" breaks.
    EXPECT_EQ(read_host_file(s.host("new.txt")), "");
    type("one");
    press(13);
    type("two");
    press(KEY_F2);
    EXPECT_EQ(read_host_file(s.host("new.txt")), "one\ntwo");
}

TEST(EditorFile, FilesThatCannotBeEditedAreRefused) {
    FileSession s;
    // A directory is refused, and the box shows the system's error text and the path.
    mkdir(s.host("sub").c_str(), 0755);
    EXPECT_FALSE(s.load("sub"));
    EXPECT_EQ(Boxes::seen().back(), "Error: Is a directory|" + s.path("sub"));

    // One 70000-character line is over the 65534 limit, which refuses the whole file, and nothing
    // read before it is kept.
    write_host_file(s.host("long.txt"), "short\n" + std::string(70000, 'x') + "\nend\n");
    EXPECT_FALSE(s.load("long.txt"));
    EXPECT_EQ(Boxes::seen().back(),
              "Lines longer than 65534 characters cannot be edited|" + s.path("long.txt"));
    EXPECT_EQ(editor.lineTable, nullptr) << "nothing is held after a refusal";

    // A line of exactly MAX_READ_LINE characters still loads whole.
    write_host_file(s.host("limit.txt"), std::string(MAX_READ_LINE, 'y') + "\n");
    ASSERT_TRUE(s.load("limit.txt"));
    EXPECT_EQ(strlen(line_text(0)), size_t(MAX_READ_LINE));
}

TEST(EditorFile, NulBytesAreOnlyDroppedWhenTheUserAgrees) {
    FileSession s;
    std::string bytes("a\0b\n", 4);
    write_host_file(s.host("nul.bin"), bytes);
    ASSERT_TRUE(s.load("nul.bin"));
    // Declining the NUL question makes save_text return -1 and leaves the file on disk with its
    // NUL.
    Boxes::answer() = 27;
    EXPECT_EQ(save_text(editor.fileName), -1);
    EXPECT_EQ(Boxes::seen().back(),
              "The file held NUL bytes, which were left out|Save it without them?");
    EXPECT_EQ(read_host_file(s.host("nul.bin")), bytes);
    Boxes::answer() = 'y';
    EXPECT_EQ(save_text(editor.fileName), 0);
    EXPECT_EQ(read_host_file(s.host("nul.bin")), "a\nb\n");
    // A save after the agreed one asks nothing.
    size_t asked = Boxes::seen().size();
    EXPECT_EQ(save_text(editor.fileName), 0);
    EXPECT_EQ(Boxes::seen().size(), asked) << "asked once: the file holds no NUL any more";
}

TEST(EditorFile, SavingKeepsPermissionsAttributesAndLinks) {
    FileSession s;
    write_host_file(s.host("f.txt"), "old\n");
    chmod(s.host("f.txt").c_str(), 0640);
    // The attribute is checked only where setxattr succeeded, since some file systems refuse user
    // attributes.
    bool xattrs = setxattr(s.host("f.txt").c_str(), "user.dk.test", "v1", 2, 0) == 0;
    symlink("f.txt", s.host("link").c_str());
    // Loading through the symlink means the save must write through to f.txt while the link stays
    // a link.
    ASSERT_TRUE(s.load("link"));
    type("new ");
    press(KEY_F2);
    EXPECT_FALSE(editor.modified);
    struct stat st;
    ASSERT_EQ(lstat(s.host("link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    EXPECT_EQ(read_host_file(s.host("f.txt")), "new old\n");
    ASSERT_EQ(stat(s.host("f.txt").c_str(), &st), 0);
    // The new file keeps mode 0640, and afterwards the directory holds only f.txt and the link.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (xattrs) {
        char value[8] = {};
        EXPECT_EQ(getxattr(s.host("f.txt").c_str(), "user.dk.test", value, sizeof value), 2);
        EXPECT_STREQ(value, "v1");
    }
    EXPECT_EQ(names_in(s.dir.path()), (std::vector<std::string>{"f.txt", "link"}));
}

TEST(EditorFile, AFailedSaveSaysSoAndKeepsTheText) {
    FileSession s;
    write_host_file(s.host("f.txt"), "text\n");
    ASSERT_TRUE(s.load("f.txt"));
    type("x");
    // With fileName under a directory that does not exist, the save fails. modified stays set, the
    // box names the path, and the real file keeps its old text.
    std::string elsewhere = s.path("missing") + "\\f.txt";
    snprintf(editor.fileName, sizeof editor.fileName, "%s", elsewhere.c_str());
    press(KEY_F2);
    EXPECT_TRUE(editor.modified);
    EXPECT_EQ(Boxes::seen().back(), "Error: No such file or directory|" + elsewhere);
    EXPECT_EQ(read_host_file(s.host("f.txt")), "text\n");
}

TEST(EditorFile, AFullPoolDoesNotKeepAFileFromLoadingAndIsLeftAsItWas) {
    FileSession s;
    std::string bytes;
    for (int i = 0; i < 4000; i++)
        bytes += "a line of some length to fill the pool quickly\n";
    write_host_file(s.host("big.txt"), bytes);
    // Used bytes summed over all pool blocks; the same sum afterwards shows that the load, release
    // and frees left the pool as it was.
    size_t usedBefore = 0;
    for (const PoolBlockInfo& b : pool_blocks(program_pool()))
        usedBefore += b.used;
    // Fill the pool but for about 200 KB: room for the working line, not for
    // the text, which is kept outside the pool.
    void* room = pool_alloc(200000);
    ASSERT_NE(room, nullptr);
    // Each size is allocated until it fails, from 1 MB down to 64 bytes, so the rest of the pool
    // is taken in ever smaller pieces.
    std::vector<void*> fillers;
    for (size_t size : {size_t(1) << 20, size_t(16384), size_t(1024), size_t(64)})
        while (void* p = pool_alloc(size))
            fillers.push_back(p);
    // Freeing the reservation leaves about 200 KB free in the pool.
    pool_free(room);
    // 4000 lines of 47 bytes make 188000 bytes, and the final "\n" leaves an empty 4001st line.
    EXPECT_TRUE(s.load("big.txt"));
    EXPECT_TRUE(Boxes::seen().empty());
    EXPECT_EQ(editor.lineCount, 4001);
    release_text();
    EXPECT_EQ(editor.lineTable, nullptr);
    for (void* p : fillers)
        pool_free(p);
    size_t usedAfter = 0;
    for (const PoolBlockInfo& b : pool_blocks(program_pool()))
        usedAfter += b.used;
    EXPECT_EQ(usedAfter, usedBefore);
    const char* why = nullptr;
    // On failure, pool_check points why at a reason string.
    EXPECT_TRUE(pool_check(program_pool(), &why)) << why;
    // With the pool free again the same file loads.
    ASSERT_TRUE(s.load("big.txt"));
    EXPECT_EQ(editor.lineCount, 4001);
}

TEST(EditorFile, ASaveOnAFullDiskLeavesTheOriginal) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // The child process does the unshare and the tmpfs mount, so only its own mount view changes;
    // the parent reads just the exit status.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A private mount namespace with a 64 KB file system.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=64k") != 0)
            _exit(77);
        set_drive_table({{'C', "/", false}});
        std::string host = dir / "f.txt";
        std::string original;
        // 200 numbered lines are a few kilobytes and fit easily in the 64 KB file system.
        for (int i = 0; i < 200; i++)
            original += "original line " + std::to_string(i) + "\r\n";
        {
            std::ofstream out(host, std::ios::binary);
            out << original;
        }
        std::vector<std::string> boxes;
        // The hook lambda captures nothing, so it reaches boxes through a static pointer; it
        // answers 'y' to every box.
        static std::vector<std::string>* seen = &boxes;
        message_box_hook = [](const char* a, const char* b, int) {
            seen->push_back(std::string(a) + "|" + b);
            return int('y');
        };
        std::string path = program_path(host);
        reset_session(path.c_str());
        FileHandle file;
        // Setup failures exit with 10 or 11, which the parent's last check catches.
        if (open_edit_file(editor.fileName, file) != 1 || !load_text(editor.fileName, file))
            _exit(10);
        // About 200 KB more text than the file system holds.
        std::vector<std::string> chunk(2000, std::string(100, 'z'));
        std::vector<const char*> ptrs;
        for (const std::string& c : chunk)
            ptrs.push_back(c.c_str());
        if (!set_clip_lines(clipLines, ptrs.data(), int32_t(ptrs.size()))) _exit(11);
        paste_clip();
        int rc = save_text(editor.fileName);
        // Each failed expectation sets its own bit of the exit status, and the parent reads the
        // bits apart below.
        int result = 0;
        if (rc != -1) result |= 1;
        if (read_host_file(host) != original) result |= 2;
        if (names_in(dir.path()) != std::vector<std::string>{"f.txt"}) result |= 4;
        if (boxes.empty() || boxes.back() != "Error: Couldn't write to|" + path) result |= 8;
        // _exit ends the child without running the destructors or atexit handlers it copied from
        // the test process.
        umount(dir.path().c_str());
        _exit(result);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit 77 from the child means the mounts were not allowed.
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "mounting a tmpfs in a private mount namespace is not permitted here";
    int r = WEXITSTATUS(status);
    EXPECT_EQ(r & 1, 0) << "the save must report failure";
    EXPECT_EQ(r & 2, 0) << "the original must be untouched";
    EXPECT_EQ(r & 4, 0) << "no temporary file may be left";
    EXPECT_EQ(r & 8, 0) << "the user must be told";
    EXPECT_LT(r, 10) << "setting up the text failed";
}
