// Moves: renames on one file system, checked copies across file systems,
// descriptions following the items, refusals.
#include <sys/vfs.h>

#include <algorithm>
#include <functional>
#include <map>

#include "fileops/descriptions.h"
#include "fileops/engine.h"
#include "fileops_fixture.h"

using namespace fixture;

namespace {

// The fixture for same-file-system moves: script collects every question asked and answers from a
// per-text table, and noStream is the description stream to pass when no description file is
// involved.
struct MoveTest : TempDirTest {
    ScriptedUi script;
    // A member rather than a literal because move_one gets the stream pointer as an lvalue and can
    // set it to null, as it does once the description file it moved entries out of has been
    // deleted.
    DescriptionFile* noStream = nullptr;
};

// A second file system for moves that must copy: /dev/shm when it is one.
struct CrossMoveTest : MoveTest {
    std::unique_ptr<HostDir> other;
    void SetUp() override {
        MoveTest::SetUp();
        other = on_other_file_system(tmp);
        // Without a second file system every cross-device test is reported as skipped, not failed,
        // since a move within one file system would be a plain rename and test nothing of the
        // copying path.
        if (!other)
            GTEST_SKIP() << "no second file system at /dev/shm: cross-device moves not tested";
    }
    // The counterpart of P for the second file system: a relative name there turned into the
    // program's path form.
    std::string O(const std::string& rel) { return program(*other / rel); }
};

TEST_F(MoveTest, RenameCarriesTheDescriptionToTheEnd) {
    write_file(tmp / "Readme", "r");
    write_file(tmp / "other", "o");
    write_file(tmp / "descript.ion", "Readme the first\r\nother second one\r\n");
    DescriptionFile d = open_descriptions(program(tmp.path()));
    DescriptionFile* stream = &d;
    // The entry for Readme leaves its place and is written at the end under the new name, so the
    // other entry now comes first; the CRLF line ends are kept.
    EXPECT_EQ(move_one(P("Readme"), P("notes"), 1, 1, nullptr, stream, script.ui), 0);
    EXPECT_EQ(read_file(tmp / "notes"), "r");
    EXPECT_FALSE(exists(tmp / "Readme"));
    EXPECT_EQ(read_file(tmp / "descript.ion"), "other second one\r\nnotes the first\r\n");
    // A rename to a free name asks nothing.
    EXPECT_TRUE(script.asked.empty());
}

// On a case-sensitive file system Readme and README are two names, so this checks that the rename
// replaces the name and leaves exactly one entry.
TEST_F(MoveTest, LetterCaseRename) {
    write_file(tmp / "Readme", "r");
    DescriptionFile* stream = nullptr;
    EXPECT_EQ(move_one(P("Readme"), P("README"), 1, 1, nullptr, stream, script.ui), 0);
    EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"README"});
    EXPECT_TRUE(script.asked.empty());
}

TEST_F(MoveTest, OntoItselfAndIntoItselfAreRefused) {
    write_file(tmp / "f", "keep");
    mkdir((tmp / "d").c_str(), 0755);
    write_file(tmp / "d/x", "x");
    // The hard link shares the inode of f, so it counts as the same file although its name
    // differs.
    link((tmp / "f").c_str(), (tmp / "hard").c_str());
    struct Case {
        std::string source, target, message;
    };
    const Case cases[] = {
        {P("f"), P("f"), "File cannot overwrite itself"},
        {P("f"), P("hard"), "File cannot overwrite itself"},
        {P("d"), P("d"), "File cannot overwrite itself"},
        {P("d"), P("d/sub"), "Error 250:"}, // the error box of its code
    };
    for (const Case& c : cases) {
        ScriptedUi ui;
        // Overwriting is already allowed for all, so each refusal below comes before any overwrite
        // question and cannot be answered away.
        ui.ui.all.overwrite = true;
        EXPECT_NE(move_one(c.source, c.target, 1, 1, nullptr, noStream, ui.ui), 0) << c.target;
        // Exactly one question per case: the refusal itself.
        ASSERT_EQ(ui.asked.size(), 1u) << c.target;
        EXPECT_EQ(ui.asked[0].line1, c.message);
    }
    // No case touched any file: both names of the hard-linked data and the directory's contents
    // are as before.
    EXPECT_EQ(read_file(tmp / "f"), "keep");
    EXPECT_EQ(read_file(tmp / "hard"), "keep");
    EXPECT_EQ(names_in(tmp / "d"), std::vector<std::string>{"x"});
}

TEST_F(MoveTest, ExistingTargetIsAskedAbout) {
    write_file(tmp / "a", "new");
    write_file(tmp / "b", "old");
    script.answers["File already exists, Overwrite?"] = {'s'};
    // Answering 's' skips the item; the skip is reported as ERR_ACCESS_DENIED and neither file
    // changes.
    EXPECT_EQ(move_one(P("a"), P("b"), 1, 1, nullptr, noStream, script.ui), ERR_ACCESS_DENIED);
    EXPECT_EQ(read_file(tmp / "a"), "new");
    EXPECT_EQ(read_file(tmp / "b"), "old");
    script.answers["File already exists, Overwrite?"] = {'y'};
    EXPECT_EQ(move_one(P("a"), P("b"), 1, 1, nullptr, noStream, script.ui), 0);
    // Answering 'y' replaces b, and a is gone because it was moved, not copied.
    EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"b"});
    EXPECT_EQ(read_file(tmp / "b"), "new");
}

TEST_F(CrossMoveTest, FileIsCopiedCheckedThenRemoved) {
    std::string data(300000, 'm');
    write_file(tmp / "f", data, 0600);
    // The extended attribute is only set and checked when both file systems accept user
    // attributes.
    bool xattrs = has_user_xattrs(tmp.path()) && has_user_xattrs(other->path());
    if (xattrs) setxattr((tmp / "f").c_str(), "user.keep", "yes", 3, 0);
    write_file(tmp / "descript.ion", "f moved file\r\n");
    DescriptionFile d = open_descriptions(program(tmp.path()));
    DescriptionFile* stream = &d;
    // The braced values are the bytes done and the total; done must reach the full size after the
    // move.
    CopyProgress progress{0, data.size()};
    EXPECT_EQ(move_one(P("f"), O("f"), 1, 1, &progress, stream, script.ui), 0);
    EXPECT_EQ(read_file(*other / "f"), data);
    EXPECT_FALSE(exists(tmp / "f"));
    EXPECT_EQ(progress.done, data.size());
    // The description went with it; the emptied file was deleted.
    EXPECT_EQ(read_file(*other / "descript.ion"), "f moved file\r\n");
    EXPECT_FALSE(exists(tmp / "descript.ion"));
    // The stream pointer is cleared because the source descript.ion became empty and was deleted.
    EXPECT_EQ(stream, nullptr);
    struct stat st;
    ASSERT_EQ(stat((*other / "f").c_str(), &st), 0);
    // The permission bits 0600 are carried to the copy.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    if (xattrs) {
        EXPECT_EQ(xattr(*other / "f", "user.keep"), "yes");
    }
}

TEST_F(CrossMoveTest, TreeMovesWithoutTheTreeQuestion) {
    mkdir((tmp / "t").c_str(), 0755);
    mkdir((tmp / "t/s").c_str(), 0755);
    write_file(tmp / "t/1", "one");
    write_file(tmp / "t/.h", "hidden");
    write_file(tmp / "t/s/2", "two", 0444);
    symlink("/etc", (tmp / "t/etc-link").c_str());
    std::string before = describe_tree(tmp / "t");
    begin_copy_command(script.ui);
    // The read-only original is only removed when the user agrees.
    script.answers["File is Read Only, Delete anyway?"] = {'y'};
    EXPECT_EQ(move_one(P("t"), O("t"), 1, 1, nullptr, noStream, script.ui), 0);
    EXPECT_EQ(describe_tree(*other / "t"), before);
    EXPECT_FALSE(exists(tmp / "t"));
    // A move copies the whole tree without the question a copy command asks about trees.
    EXPECT_EQ(script.treeQuestions, 0);
    ASSERT_EQ(script.asked.size(), 1u);
    // The only question is the read-only one, naming the file in the program's backslash path
    // form.
    EXPECT_EQ(script.asked[0].line2, P("t\\s\\2"));
    // The symbolic link was copied as a link and its removal did not follow it into /etc.
    EXPECT_TRUE(exists("/etc/hostname") || exists("/etc/passwd")); // the link's target untouched
}

TEST_F(CrossMoveTest, SourceChangedDuringTheCopyStays) {
    std::string data(500000, 'c');
    write_file(tmp / "grow", data);
    bool appended = false;
    script.onProgress = [&](const CopyProgress& p) {
        // The flag makes only the first progress call after some bytes were copied append, so the
        // source differs from what was copied.
        if (!appended && p.done > 0) {
            appended = true;
            int fd = open((tmp / "grow").c_str(), O_WRONLY | O_APPEND);
            ASSERT_EQ(write(fd, "tail", 4), 4);
            close(fd);
        }
    };
    CopyProgress progress{0, data.size()};
    // A changed source makes the move return 1 and keep the original, now holding the data plus
    // the appended tail.
    EXPECT_EQ(move_one(P("grow"), O("grow"), 1, 1, &progress, noStream, script.ui), 1);
    EXPECT_EQ(read_file(tmp / "grow"), data + "tail");
    EXPECT_EQ(script.count("File changed while it was moved, the original stays"), 1);
}

TEST_F(CrossMoveTest, NothingIsLostWhenTheSourceGrowsDuringATreeMove) {
    mkdir((tmp / "t").c_str(), 0755);
    for (int i = 0; i < 20; i++)
        write_file(tmp / ("t/f" + std::to_string(i)), std::string(1000, char('a' + i)));
    int calls = 0;
    script.onProgress = [&](const CopyProgress&) {
        // On the 30th progress call a new file appears in the source directory while the tree is
        // being moved.
        if (++calls == 30) write_file(tmp / "t/late", "arrived late");
    };
    int rc = move_one(P("t"), O("t"), 1, 1, nullptr, noStream, script.ui);
    // Every file, including the one that arrived meanwhile, is whole somewhere.
    for (int i = 0; i < 20; i++) {
        std::string name = "t/f" + std::to_string(i);
        std::string want(1000, char('a' + i));
        // Each file must be whole in the source or in the target; whether the move kept or removed
        // it does not matter here.
        EXPECT_TRUE(read_file(tmp / name) == want || read_file(*other / name) == want) << name;
    }
    EXPECT_TRUE(read_file(tmp / "t/late") == "arrived late" ||
                read_file(*other / "t/late") == "arrived late");
    // Either the late file was left behind, giving 1 and a single message, or everything was
    // moved, giving 0.
    if (rc == 1) {
        EXPECT_EQ(script.count("Not everything was moved, the rest stays in"), 1);
    } else {
        EXPECT_EQ(rc, 0);
    }
}

TEST_F(CrossMoveTest, ExistingTargetReplacedOnlyAfterTheCopy) {
    write_file(tmp / "a", "fresh");
    write_file(*other / "a", "stale");
    script.answers["File already exists, Overwrite?"] = {'y'};
    bool sawOld = false;
    script.onProgress = [&](const CopyProgress& p) {
        // Checked on each progress call after some bytes were copied, so the last check is the
        // latest state seen during the copy.
        if (p.done > 0) sawOld = read_file(*other / "a") == "stale";
    };
    // A total of 5, the length of "fresh".
    CopyProgress progress{0, 5};
    EXPECT_EQ(move_one(P("a"), O("a"), 1, 1, &progress, noStream, script.ui), 0);
    EXPECT_TRUE(sawOld) << "the old target must stay until the new one is complete";
    EXPECT_EQ(read_file(*other / "a"), "fresh");
    EXPECT_FALSE(exists(tmp / "a"));
}

// Called for every name the engine is about to delete (set by a test).
std::function<void(const std::string&)> beforeDeleting;

TEST_F(CrossMoveTest, SourcesGoOnlyWhenTheirCopiesAreWholeUnderTheirNames) {
    mkdir((tmp / "t").c_str(), 0755);
    mkdir((tmp / "t/s").c_str(), 0755);
    std::map<std::string, std::string> files = {
        {"f", std::string(400000, 'f')},
        {"t/1", std::string(300000, '1')},
        {"t/s/2", "two"},
    };
    for (const auto& [rel, data] : files)
        write_file(tmp / rel, data);
    std::vector<std::string> checked;
    // Runs before each deletion: the copy under its final name must already hold all the data, and
    // no name containing dk-part may be left in the target directory.
    beforeDeleting = [&](const std::string& name) {
        // Strips the P("") prefix and turns backslashes into slashes, so t\s\2 becomes the map key
        // t/s/2.
        std::string rel = name.substr(P("").size());
        std::replace(rel.begin(), rel.end(), '\\', '/');
        auto it = files.find(rel);
        // Names not in the map, such as the directories, are not checked.
        if (it == files.end()) return;
        EXPECT_EQ(read_file(*other / rel), it->second)
            << rel << " removed before its copy was whole";
        std::string target = *other / rel;
        for (const std::string& n : names_in(target.substr(0, target.rfind('/'))))
            EXPECT_EQ(n.find("dk-part"), std::string::npos) << n;
        checked.push_back(rel);
    };
    script.ui.show_deleting = [](void*, const std::string& name, int mode) {
        // Calls with mode DELETE_CLOSE are left out of the check.
        if (mode != DELETE_CLOSE && beforeDeleting) beforeDeleting(name);
    };
    for (const char* item : {"f", "t"}) {
        CopyProgress progress{0, 0};
        EXPECT_EQ(move_one(P(item), O(item), 1, 1, &progress, noStream, script.ui), 0) << item;
        EXPECT_FALSE(exists(tmp / item)) << item;
    }
    // Reset before the captured locals files and checked go out of scope, so no later call reaches
    // them.
    beforeDeleting = nullptr;
    std::sort(checked.begin(), checked.end());
    // Each of the three files was checked exactly once, in sorted order.
    EXPECT_EQ(checked, (std::vector<std::string>{"f", "t/1", "t/s/2"}));
    for (const auto& [rel, data] : files)
        EXPECT_EQ(read_file(*other / rel), data) << rel;
}

} // namespace
