// The copy engine on temporary trees: data, metadata, links, special files,
// collisions, cancelling and refusals.
#include <sys/socket.h>
#include <sys/un.h>

#include "fileops/engine.h"
#include "fileops_fixture.h"

using namespace fixture;

namespace {

struct CopyTest : TempDirTest {
    ScriptedUi script;
};

TEST_F(CopyTest, FileKeepsDataModeTimesAndXattrs) {
    std::string data(200000, 'q');
    for (size_t i = 0; i < data.size(); i++)
        data[i] = char(i * 7);
    write_file(tmp / "src.bin", data, 0640);
    // Whether user.* attributes can be set depends on the filesystem that holds the temporary
    // directory, so the attribute checks run only where this probe succeeds.
    bool xattrs = has_user_xattrs(tmp.path());
    if (xattrs) {
        ASSERT_EQ(setxattr((tmp / "src.bin").c_str(), "user.colour", "blue", 4, 0), 0);
        // The value holds a NUL and is passed with an explicit length of 3, so a copy that treats
        // attribute values as C strings would shorten it.
        ASSERT_EQ(setxattr((tmp / "src.bin").c_str(), "user.bin", "\0\1\2", 3, 0), 0);
    }
    // utimensat takes the access time first and the modification time second. Distinct nanosecond
    // parts show whether the copy keeps full precision rather than whole seconds.
    struct timespec times[2] = {{1000000000, 123456789}, {1200000000, 987654321}};
    ASSERT_EQ(utimensat(AT_FDCWD, (tmp / "src.bin").c_str(), times, 0), 0);

    // done starts at 0 and total is the file size, so after a full copy done must equal
    // data.size().
    CopyProgress progress{0, data.size()};
    EXPECT_EQ(copy_one(P("src.bin"), P("dst.bin"), 1, 1, &progress, nullptr, script.ui), 0);
    struct stat d;
    ASSERT_EQ(stat((tmp / "dst.bin").c_str(), &d), 0);
    EXPECT_EQ(read_file(tmp / "dst.bin"), data);
    EXPECT_EQ(d.st_mode & 07777, 0640u);
    EXPECT_EQ(d.st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(d.st_mtim.tv_nsec, 987654321);
    EXPECT_EQ(d.st_atim.tv_sec, 1000000000);
    EXPECT_EQ(d.st_atim.tv_nsec, 123456789);
    EXPECT_EQ(progress.done, data.size());
    // The 200000 bytes give the progress callback more than two calls, as checked below. Because
    // of the i * 7 pattern, each byte depends on its offset, so a dropped, repeated or reordered
    // chunk changes the copy.
    EXPECT_GT(script.progressCalls, 2);
    // Exactly one item is begun for a single file, and an openItems of 0 shows that no begun item
    // was left open.
    ASSERT_EQ(script.items.size(), 1u);
    EXPECT_EQ(script.openItems, 0);
    if (xattrs) {
        EXPECT_EQ(xattr(tmp / "dst.bin", "user.colour"), "blue");
        EXPECT_EQ(xattr(tmp / "dst.bin", "user.bin"), std::string("\0\1\2", 3));
    } else {
        // GTEST_SKIP returns from the test body, so the data, mode and time checks above still
        // count while the result is marked skipped.
        GTEST_SKIP() << "no user xattrs on " << tmp.path() << ": extended attributes not checked";
    }
    // The sorted listing shows that no temporary file is left beside the copy.
    EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{"dst.bin", "src.bin"}));
}

TEST_F(CopyTest, ReadOnlySourceGivesReadOnlyCopy) {
    // The source is 0444, yet the copy must hold its data and end with the same read-only mode.
    write_file(tmp / "ro.txt", "fixed", 0444);
    EXPECT_EQ(copy_one(P("ro.txt"), P("copy.txt"), 1, 1, nullptr, nullptr, script.ui), 0);
    struct stat d;
    ASSERT_EQ(stat((tmp / "copy.txt").c_str(), &d), 0);
    EXPECT_EQ(d.st_mode & 07777, 0444u);
    EXPECT_EQ(read_file(tmp / "copy.txt"), "fixed");
}

// A tree with hidden files, links of every kind, a description file,
// xattrs on files and directories, and odd times.
void make_tree(const std::string& root, bool xattrs) {
    mkdir(root.c_str(), 0755);
    mkdir((root + "/sub").c_str(), 0750);
    mkdir((root + "/sub/deeper").c_str(), 0755);
    mkdir((root + "/empty").c_str(), 0700);
    write_file(root + "/a.txt", "alpha\n");
    write_file(root + "/.hidden", "secret", 0600);
    write_file(root + "/sub/b.dat", std::string(70000, 'b'));
    write_file(root + "/sub/deeper/c", "");
    // The description file is 38 bytes: 20 for the first CRLF line and 18 for the quoted one. The
    // byte total in the tree test relies on this.
    write_file(root + "/descript.ion", "a.txt first letter\r\n\"my file\" spaced\r\n");
    symlink("a.txt", (root + "/link-to-file").c_str());
    symlink("sub", (root + "/link-to-dir").c_str());
    // The target of this link does not exist, so the copy can only reproduce it as a link.
    symlink("/nonexistent/target", (root + "/dangling").c_str());
    if (xattrs) {
        setxattr((root + "/a.txt").c_str(), "user.k", "v", 1, 0);
        setxattr((root + "/sub").c_str(), "user.dir", "d", 1, 0);
    }
    struct timespec times[2] = {{1300000000, 5}, {1400000000, 999999999}};
    // Times are set last because creating an entry updates its directory's modification time. The
    // empty string stands for the root itself.
    for (const char* p : {"/a.txt", "/sub/deeper", "/sub", "/empty", ""})
        utimensat(AT_FDCWD, (root + p).c_str(), times, AT_SYMLINK_NOFOLLOW);
}

TEST_F(CopyTest, TreeIsCopiedWithLinksAsLinksAndEverythingKept) {
    bool xattrs = has_user_xattrs(tmp.path());
    make_tree(tmp / "tree", xattrs);
    // Only regular files count: 6 (a.txt) + 6 (.hidden) + 70000 (b.dat) + 0 (c) + 38
    // (descript.ion) = 70050. Links add nothing, so done reaching total also shows that no link
    // was read through.
    const uint64_t bytes = 6 + 6 + 70000 + 0 + 38; // every file below the tree
    CopyProgress progress{0, bytes};
    EXPECT_EQ(copy_one(P("tree"), P("copy"), 1, 1, &progress, nullptr, script.ui), 0);
    // The two descriptions must match in full, covering everything make_tree set up.
    EXPECT_EQ(describe_tree(tmp / "copy"), describe_tree(tmp / "tree"));
    // The link to a directory stays a link: nothing below it was copied twice.
    struct stat st;
    ASSERT_EQ(lstat((tmp / "copy/link-to-dir").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // The streamed line1 is evaluated only when the expectation fails, that is when asked is
    // non-empty, so indexing [0] there is in range.
    EXPECT_TRUE(script.asked.empty()) << script.asked[0].line1;
    EXPECT_EQ(progress.done, progress.total);
    // The skip comes after every other check, so without xattrs only the directory attribute goes
    // unchecked.
    if (!xattrs) GTEST_SKIP() << "no user xattrs on " << tmp.path() << ": only the rest checked";
    EXPECT_EQ(xattr(tmp / "copy/sub", "user.dir"), "d");
}

TEST_F(CopyTest, OverwriteQuestionAnswers) {
    // answers are the keys fed in turn to the overwrite question, result is what copy_one returns,
    // content is what dst holds afterwards, and all says whether the overwrite-all flag ends up
    // set.
    struct Case {
        std::vector<int> answers;
        int result;
        std::string content;
        bool all;
    };
    // 'y' and 'a' overwrite, and 'a' also sets the flag. 's' and 'n' both keep dst and return
    // ERR_ACCESS_DENIED. 27 (Esc) returns -1. Unknown keys re-ask, so the last case asks three
    // times.
    const Case cases[] = {
        {{'y'}, 0, "new", false},
        {{'a'}, 0, "new", true},
        {{'s'}, ERR_ACCESS_DENIED, "old", false},
        {{'n'}, ERR_ACCESS_DENIED, "old", false},
        {{27}, -1, "old", false},
        {{'x', 'q', 'y'}, 0, "new", false}, // other answers ask again
    };
    for (const Case& c : cases) {
        // A new ScriptedUi per case keeps the flag set by 'a' from suppressing the question in
        // later cases.
        ScriptedUi ui;
        write_file(tmp / "src", "new");
        write_file(tmp / "dst", "old");
        ui.answers["File already exists, Overwrite?"] = c.answers;
        EXPECT_EQ(copy_one(P("src"), P("dst"), 1, 1, nullptr, nullptr, ui.ui), c.result);
        EXPECT_EQ(read_file(tmp / "dst"), c.content);
        EXPECT_EQ(ui.ui.all.overwrite, c.all);
        // The question count equals the number of scripted keys, so each key answers exactly one
        // asking.
        EXPECT_EQ(ui.count("File already exists, Overwrite?"), int(c.answers.size()));
        ASSERT_FALSE(ui.asked.empty());
        EXPECT_EQ(ui.asked[0].line2, P("dst"));
        EXPECT_EQ(ui.asked[0].kind, 2);
        // Neither overwriting nor skipping leaves a temporary file in the directory.
        EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{"dst", "src"}));
    }
    // With All given, the next item is not asked.
    write_file(tmp / "dst", "old");
    // The shared script gets the flag set directly. src still holds "new" from the loop.
    script.ui.all.overwrite = true;
    EXPECT_EQ(copy_one(P("src"), P("dst"), 1, 1, nullptr, nullptr, script.ui), 0);
    EXPECT_EQ(read_file(tmp / "dst"), "new");
    EXPECT_TRUE(script.asked.empty());
}

// "All" holds for the command that was given it: another command (another
// record) is asked again, and a command starting afresh forgets it.
TEST_F(CopyTest, AllAnswersBelongToTheirCommand) {
    write_file(tmp / "src", "new");
    ScriptedUi first;
    begin_copy_command(first.ui);
    // begin_copy_command sets deleteTree, so the tree question never comes up during a copy or
    // move.
    EXPECT_TRUE(first.ui.all.deleteTree); // a copy or move never asks the tree question
    first.answers["File already exists, Overwrite?"] = {'a'};
    // Both targets exist. The 'a' given at t1 sets the flag, so t2 is overwritten with no
    // question, which the count of 1 below confirms.
    for (const char* target : {"t1", "t2"}) {
        write_file(tmp / target, "old");
        EXPECT_EQ(copy_one(P("src"), P(target), 1, 1, nullptr, nullptr, first.ui), 0) << target;
    }
    EXPECT_EQ(first.count("File already exists, Overwrite?"), 1);
    ScriptedUi second;
    // second starts its own command with nothing scripted. The question is still asked once, and
    // the copy ends with -1, leaving t3 as it was.
    begin_copy_command(second.ui);
    write_file(tmp / "t3", "old");
    EXPECT_EQ(copy_one(P("src"), P("t3"), 1, 1, nullptr, nullptr, second.ui), -1);
    EXPECT_EQ(second.count("File already exists, Overwrite?"), 1);
    EXPECT_EQ(read_file(tmp / "t3"), "old");
    // Starting a delete command on first clears both of its flags, so none of the copy's answers
    // reach a deletion.
    begin_delete_command(first.ui);
    EXPECT_FALSE(first.ui.all.overwrite);
    EXPECT_FALSE(first.ui.all.deleteTree);
}

TEST_F(CopyTest, OverwritingAReadOnlyTargetAsksBeforeDeletingIt) {
    write_file(tmp / "src", "new");
    write_file(tmp / "dst", "old", 0444);
    script.answers["File already exists, Overwrite?"] = {'y'};
    script.answers["File is Read Only, Delete anyway?"] = {'s'};
    // Answering yes to overwrite but skip to the read-only question returns 1, unlike a skip at
    // the overwrite question (ERR_ACCESS_DENIED above). dst keeps its old data.
    EXPECT_EQ(copy_one(P("src"), P("dst"), 1, 1, nullptr, nullptr, script.ui), 1);
    EXPECT_EQ(read_file(tmp / "dst"), "old");
    EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{"dst", "src"})); // no temporary left
    // Both answers are scripted again before the second run, which then replaces the read-only
    // target.
    script.answers["File is Read Only, Delete anyway?"] = {'y'};
    script.answers["File already exists, Overwrite?"] = {'y'};
    EXPECT_EQ(copy_one(P("src"), P("dst"), 1, 1, nullptr, nullptr, script.ui), 0);
    EXPECT_EQ(read_file(tmp / "dst"), "new");
}

TEST_F(CopyTest, CopyOntoItselfIsRefusedByEveryName) {
    write_file(tmp / "f.txt", "keep me");
    mkdir((tmp / "d").c_str(), 0755);
    symlink(tmp.path().c_str(), (tmp / "alias").c_str());
    // Drive D maps onto the temporary directory, so "D:\\f.txt" reaches the source file by another
    // route.
    set_drive_table({{'C', "/", false}, {'D', tmp.path(), false}});
    const std::pair<std::string, std::string> cases[] = {
        {P("f.txt"), P("f.txt")},
        {P("f.txt"), "D:\\f.txt"},      // another drive over the same directory
        {P("f.txt"), P("alias/f.txt")}, // through a link to the directory
        {P("d"), P("d")},
    };
    for (const auto& [source, target] : cases) {
        ScriptedUi ui;
        // The refusal comes even with the overwrite-all flag set. Exactly one message is shown,
        // and it names the source, not the target.
        ui.ui.all.overwrite = true; // even with All given
        EXPECT_EQ(copy_one(source, target, 1, 1, nullptr, nullptr, ui.ui), ERR_ACCESS_DENIED)
            << target;
        ASSERT_EQ(ui.asked.size(), 1u) << target;
        EXPECT_EQ(ui.asked[0].line1, "File cannot overwrite itself");
        EXPECT_EQ(ui.asked[0].line2, source);
    }
    EXPECT_EQ(read_file(tmp / "f.txt"), "keep me");
    // No case created or removed anything, alias included.
    EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{"alias", "d", "f.txt"}));
}

TEST_F(CopyTest, DirectoryIntoItsOwnSubtreeIsRefused) {
    mkdir((tmp / "d").c_str(), 0755);
    mkdir((tmp / "d/inner").c_str(), 0755);
    write_file(tmp / "d/x", "x");
    // A target deep inside the source and one directly inside it are both refused, each with a
    // single message and a return of 1.
    for (const std::string& target : {P("d/inner/copy"), P("d/copy")}) {
        ScriptedUi ui;
        EXPECT_EQ(copy_one(P("d"), target, 1, 1, nullptr, nullptr, ui.ui), 1);
        ASSERT_EQ(ui.asked.size(), 1u);
        EXPECT_EQ(ui.asked[0].line1, "Cannot copy a directory into itself");
    }
    // d still holds only what it had and inner stays empty, so no partial copy was made before the
    // refusal.
    EXPECT_EQ(names_in(tmp / "d"), (std::vector<std::string>{"inner", "x"}));
    EXPECT_TRUE(names_in(tmp / "d/inner").empty());
}

TEST_F(CopyTest, DirectoryCollision) {
    mkdir((tmp / "a").c_str(), 0755);
    mkdir((tmp / "b").c_str(), 0755);
    write_file(tmp / "a/f", "1");
    // Copying a directory onto an existing directory returns 1 after one "Directory Collision"
    // message that names the source, and writes nothing into b.
    EXPECT_EQ(copy_one(P("a"), P("b"), 1, 1, nullptr, nullptr, script.ui), 1);
    ASSERT_EQ(script.asked.size(), 1u);
    EXPECT_EQ(script.asked[0].line1, "Directory Collision");
    EXPECT_EQ(script.asked[0].line2, P("a"));
    EXPECT_TRUE(names_in(tmp / "b").empty());
}

TEST_F(CopyTest, FifosAndSocketsAreMadeAnewNeverOpened) {
    mkdir((tmp / "t").c_str(), 0755);
    // before and zafter sort around pipe and sock, so finding them in the copy shows the walk went
    // on past the special entries on both sides.
    write_file(tmp / "t/before", "1");
    write_file(tmp / "t/zafter", "2");
    ASSERT_EQ(mkfifo((tmp / "t/pipe").c_str(), 0640), 0);
    // The bound socket leaves a socket node at sockPath. It is closed only after the copy, so the
    // node is there throughout.
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string sockPath = tmp / "t/sock";
    // snprintf bounds the path to the size of sun_path and always terminates it.
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sockPath.c_str());
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Only the FIFO gets set times, and the copy must carry its modification time down to the
    // nanosecond.
    struct timespec times[2] = {{1000000000, 5}, {1100000000, 7}};
    ASSERT_EQ(utimensat(AT_FDCWD, (tmp / "t/pipe").c_str(), times, 0), 0);
    // A FIFO opened for reading would block this test forever.
    EXPECT_EQ(copy_one(P("t"), P("u"), 1, 1, nullptr, nullptr, script.ui), 0);
    close(s);
    EXPECT_TRUE(script.asked.empty());
    EXPECT_EQ(names_in(tmp / "u"), (std::vector<std::string>{"before", "pipe", "sock", "zafter"}));
    struct stat p, k;
    ASSERT_EQ(lstat((tmp / "u/pipe").c_str(), &p), 0);
    EXPECT_TRUE(S_ISFIFO(p.st_mode));
    EXPECT_EQ(p.st_mode & 07777, 0640u);
    EXPECT_EQ(p.st_mtim.tv_sec, 1100000000);
    EXPECT_EQ(p.st_mtim.tv_nsec, 7);
    ASSERT_EQ(lstat((tmp / "u/sock").c_str(), &k), 0);
    EXPECT_TRUE(S_ISSOCK(k.st_mode));
    // An existing target is asked about as for files.
    script.answers["File already exists, Overwrite?"] = {'s'};
    // Skipping at the overwrite question for an existing FIFO target returns 5 after a single
    // question.
    EXPECT_EQ(copy_one(P("t/pipe"), P("u/pipe"), 1, 1, nullptr, nullptr, script.ui), 5);
    EXPECT_EQ(script.count("File already exists, Overwrite?"), 1);
}

TEST_F(CopyTest, CancelLeavesNoPartialFileAndTheSourceUntouched) {
    // The 1 MiB file gives the copy several stop polls before it can finish.
    std::string data(1 << 20, 'z');
    write_file(tmp / "big", data);
    struct stat before;
    stat((tmp / "big").c_str(), &before);
    int calls = 0;
    // stop answers true from the third poll on.
    script.stop = [&] { return ++calls >= 3; };
    // The first run fails on the missing out directory before any data moves, and returns 3 after
    // the "Path not found" box.
    script.answers["Path not found"] = {'y'};
    CopyProgress progress{0, data.size()};
    EXPECT_EQ(copy_one(P("big"), P("out/big"), 1, 1, &progress, nullptr, script.ui), 3)
        << "the missing directory is reported first";
    mkdir((tmp / "out").c_str(), 0755);
    // Resetting the counter makes the second run stop at its third poll again, this time in the
    // middle of the data, so it returns -1.
    calls = 0;
    EXPECT_EQ(copy_one(P("big"), P("out/big"), 1, 1, &progress, nullptr, script.ui), -1);
    // The cancelled copy leaves out empty, and the source keeps its data, inode and modification
    // time.
    EXPECT_TRUE(names_in(tmp / "out").empty());
    EXPECT_EQ(read_file(tmp / "big"), data);
    struct stat after;
    stat((tmp / "big").c_str(), &after);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(CopyTest, BreakSignalStateStopsTheCopyAndStays) {
    write_file(tmp / "big", std::string(1 << 20, 'k'));
    // The first progress report with data done sets the global operationState. stop reads the same
    // global, so the copy stops at its next poll.
    script.onProgress = [](const CopyProgress& p) {
        if (p.done > 0) operationState = OP_CANCEL_REQUESTED;
    };
    script.stop = [] { return operationState == OP_CANCEL_REQUESTED; };
    CopyProgress progress{0, 1 << 20};
    operationState = OP_RUNNING;
    // Cancelling returns -1, leaves operationState at OP_CANCEL_REQUESTED, and leaves no copy
    // behind.
    EXPECT_EQ(copy_one(P("big"), P("copy"), 1, 1, &progress, nullptr, script.ui), -1);
    EXPECT_EQ(operationState, OP_CANCEL_REQUESTED); // the loop above still sees it
    EXPECT_FALSE(exists(tmp / "copy"));
    EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"big"});
}

TEST_F(CopyTest, MissingSourceAndDestinationErrorsNameTheRightFile) {
    write_file(tmp / "f", "f");
    script.answers["File not found"] = {'y'};
    script.answers["Path not found"] = {'y'};
    // A missing source returns ERR_FILE_NOT_FOUND with a kind 1 box naming the source. A missing
    // target directory returns ERR_PATH_NOT_FOUND with a "Path not found" box.
    EXPECT_EQ(copy_one(P("nothing"), P("x"), 1, 1, nullptr, nullptr, script.ui),
              ERR_FILE_NOT_FOUND);
    EXPECT_EQ(copy_one(P("f"), P("no/dir/f"), 1, 1, nullptr, nullptr, script.ui),
              ERR_PATH_NOT_FOUND);
    ASSERT_EQ(script.asked.size(), 2u);
    EXPECT_EQ(script.asked[0].line2, P("nothing"));
    EXPECT_EQ(script.asked[0].kind, 1);
    EXPECT_EQ(script.asked[1].line1, "Path not found");
    // Cancel in the error box stops the command.
    script.answers["File not found"] = {27};
    // Esc (27) in the error box makes copy_one return -1 instead of the error code.
    EXPECT_EQ(copy_one(P("nothing"), P("x"), 1, 1, nullptr, nullptr, script.ui), -1);
}

TEST_F(CopyTest, RetryAfterTheCauseIsGoneSucceeds) {
    write_file(tmp / "f", "data");
    script.answers["Path not found"] = {'y'};
    // onAsk runs while the box is up, so the directory exists by the time the answer is given. The
    // running copy still returns 3, and only the next call succeeds.
    script.onAsk = [&](const Asked& a) {
        if (a.line1 == "Path not found") mkdir((tmp / "later").c_str(), 0755);
    };
    // "Path not found" has no Retry; the next attempt of the command works.
    EXPECT_EQ(copy_one(P("f"), P("later/f"), 1, 1, nullptr, nullptr, script.ui), 3);
    EXPECT_EQ(copy_one(P("f"), P("later/f"), 1, 1, nullptr, nullptr, script.ui), 0);
    EXPECT_EQ(read_file(tmp / "later/f"), "data");
}

TEST_F(CopyTest, ImmutableTargetFailsWithoutLosingEither) {
    write_file(tmp / "src", "new");
    write_file(tmp / "dst", "old");
    // Setting the immutable flag needs privilege. Where it is refused, the test is skipped rather
    // than failed.
    if (std::system(("chattr +i '" + (tmp / "dst") + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "chattr +i is not permitted here";
    script.answers["File already exists, Overwrite?"] = {'y'};
    script.answers["Access Denied"] = {'s'};
    int rc = copy_one(P("src"), P("dst"), 1, 1, nullptr, nullptr, script.ui);
    // The flag is cleared before any expectation runs, so the temporary directory can be removed
    // even if checks fail.
    std::system(("chattr -i '" + (tmp / "dst") + "'").c_str());
    // One "Access Denied" box answered with skip gives 1. Both files keep their contents and no
    // temporary is left.
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(script.count("Access Denied"), 1);
    EXPECT_EQ(read_file(tmp / "dst"), "old");
    EXPECT_EQ(read_file(tmp / "src"), "new");
    EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{"dst", "src"}));
}

} // namespace
