// Deleting files, links and trees: questions, answers for all, links never
// followed, names that a program path cannot carry.
#include <algorithm>

#include "config/settings.h"
#include "fileops/engine.h"
#include "fileops_fixture.h"

using namespace fixture;

namespace {

// Each test runs inside a delete command on script, with the global confirmation settings cleared
// to 0, so only the tests that set them see their effect.
struct DeleteTest : TempDirTest {
    ScriptedUi script;
    int savedConfirmations = 0;
    void SetUp() override {
        EngineTest::SetUp();
        begin_delete_command(script.ui);
        // settings is global, so its confirmations value is saved here and put back in TearDown
        // for later tests.
        savedConfirmations = settings.confirmations;
        settings.confirmations = 0;
    }
    void TearDown() override {
        settings.confirmations = int16_t(savedConfirmations);
        EngineTest::TearDown();
    }
};

TEST_F(DeleteTest, FileAndItsDescriptionLine) {
    write_file(tmp / "a", "a");
    write_file(tmp / "b", "b");
    // The first line has leading blanks and an upper-case A, yet it is the line removed when file
    // a goes.
    write_file(tmp / "descript.ion", "  A first\r\nb second\r\n");
    // delete_file returns 1 when the file is gone.
    EXPECT_EQ(delete_file(P("a"), DELETE_SINGLE, script.ui), 1);
    EXPECT_EQ(read_file(tmp / "descript.ion"), "b second\r\n");
    EXPECT_EQ(delete_file(P("b"), DELETE_SINGLE, script.ui), 1);
    // The only described file gone: so is the description file.
    EXPECT_TRUE(names_in(tmp.path()).empty());
    // Each deletion is shown with its path, in the order the deletions happened.
    EXPECT_EQ(script.deleting, (std::vector<std::string>{P("a"), P("b")}));
}

TEST_F(DeleteTest, ReadOnlyQuestionAnswers) {
    struct Case {
        std::vector<int> answers;
        int result;
        bool gone, all;
    };
    // 'y' and 'a' delete and return 1, and 'a' also sets deleteReadOnly. 's' and 'n' keep the file
    // and return 0. Esc (27) returns -1. '?' is not an answer, so the question comes again.
    const Case cases[] = {
        {{'y'}, 1, true, false},  {{'a'}, 1, true, true},   {{'s'}, 0, false, false},
        {{'n'}, 0, false, false}, {{27}, -1, false, false}, {{'?', 'y'}, 1, true, false},
    };
    for (const Case& c : cases) {
        ScriptedUi ui;
        write_file(tmp / "ro", "ro", 0444);
        ui.answers["File is Read Only, Delete anyway?"] = c.answers;
        EXPECT_EQ(delete_file(P("ro"), DELETE_BATCH, ui.ui), c.result);
        EXPECT_EQ(!exists(tmp / "ro"), c.gone);
        EXPECT_EQ(ui.ui.all.deleteReadOnly, c.all);
        EXPECT_EQ(ui.count("File is Read Only, Delete anyway?"), int(c.answers.size()));
        // The file is made writable and removed so that the next case starts without it, even
        // after a skip.
        chmod((tmp / "ro").c_str(), 0644);
        unlink((tmp / "ro").c_str());
    }
    // After All, later read-only files go without a question.
    script.ui.all.deleteReadOnly = true;
    write_file(tmp / "ro2", "ro", 0444);
    EXPECT_EQ(delete_file(P("ro2"), DELETE_BATCH, script.ui), 1);
    EXPECT_TRUE(script.asked.empty());
}

TEST_F(DeleteTest, LinksAreRemovedNeverWhatTheyPointTo) {
    mkdir((tmp / "target").c_str(), 0755);
    write_file(tmp / "target/precious", "keep");
    mkdir((tmp / "tree").c_str(), 0755);
    symlink((tmp / "target").c_str(), (tmp / "tree/dirlink").c_str());
    symlink((tmp / "target/precious").c_str(), (tmp / "tree/filelink").c_str());
    symlink((tmp / "target").c_str(), (tmp / "toplink").c_str());
    write_file(tmp / "tree/.hidden", "h");
    mkdir((tmp / "tree/sub").c_str(), 0755);
    write_file(tmp / "tree/sub/x", "x");
    // A link to a directory chosen itself: only the link goes.
    EXPECT_EQ(delete_directory(P("toplink"), script.ui), 1);
    EXPECT_FALSE(exists(tmp / "toplink"));
    EXPECT_EQ(script.treeQuestions, 0);
    // A tree holding links: they go, their targets stay.
    EXPECT_EQ(delete_directory(P("tree"), script.ui), 1);
    EXPECT_EQ(script.treeQuestions, 1);
    EXPECT_FALSE(exists(tmp / "tree"));
    EXPECT_EQ(read_file(tmp / "target/precious"), "keep");
}

TEST_F(DeleteTest, TreeQuestionAndItsSettings) {
    auto make = [&] {
        mkdir((tmp / "t").c_str(), 0755);
        mkdir((tmp / "t/s").c_str(), 0755);
        write_file(tmp / "t/s/f", "f");
    };
    make();
    script.treeAnswer = 'n';
    // Answering 'n' to the tree question returns -1 and deletes nothing.
    EXPECT_EQ(delete_directory(P("t"), script.ui), -1);
    EXPECT_TRUE(exists(tmp / "t/s/f"));
    script.treeAnswer = 'a';
    EXPECT_EQ(delete_directory(P("t"), script.ui), 1);
    EXPECT_TRUE(script.ui.all.deleteTree);
    make();
    // treeQuestions stays at 2 because the flag set by 'a' covers this second tree.
    EXPECT_EQ(delete_directory(P("t"), script.ui), 1); // All: not asked again
    EXPECT_EQ(script.treeQuestions, 2);
    script.ui.all.deleteTree = false;
    // With the flag cleared, this confirmation setting alone keeps the question away: the count
    // stays at 2 and the tree goes.
    settings.confirmations = CONFIRM_OFF_DELETE_NONEMPTY;
    make();
    EXPECT_EQ(delete_directory(P("t"), script.ui), 1);
    EXPECT_EQ(script.treeQuestions, 2);
    EXPECT_FALSE(exists(tmp / "t"));
}

TEST_F(DeleteTest, EscStopsTheTreeAndLeavesTheRest) {
    mkdir((tmp / "t").c_str(), 0755);
    for (int i = 0; i < 50; i++)
        write_file(tmp / ("t/f" + std::to_string(i)), "x");
    int polls = 0;
    // stop turns true after ten polls, so deletion ends partway. It returns 0 and leaves between
    // 31 and 49 of the 50 files. The bounds are loose enough not to depend on how many polls each
    // file takes.
    script.stop = [&] { return ++polls > 10; };
    EXPECT_EQ(delete_directory(P("t"), script.ui), 0);
    size_t left = names_in(tmp / "t").size();
    EXPECT_GT(left, 30u);
    EXPECT_LT(left, 50u);
}

TEST_F(DeleteTest, ReadOnlyFilesInATreeAreAskedAbout) {
    struct Case {
        int answer;
        int questions;
        std::vector<std::string> left; // in t, after the deletion
    } cases[] = {
        {'s', 2, {"ro", "s"}}, // both skipped: they and their directories stay
        {'a', 1, {}},          // All: the second goes without a question
    };
    for (const Case& c : cases) {
        ScriptedUi ui;
        // deleteTree is set so that the only questions counted are the read-only ones.
        ui.ui.all.deleteTree = true;
        mkdir((tmp / "t").c_str(), 0755);
        mkdir((tmp / "t/s").c_str(), 0755);
        write_file(tmp / "t/plain", "p");
        write_file(tmp / "t/ro", "r", 0444);
        write_file(tmp / "t/s/ro2", "r", 0444);
        write_file(tmp / "t/s/plain2", "p");
        ui.answers["File is Read Only, Delete anyway?"] = {c.answer};
        EXPECT_EQ(delete_directory(P("t"), ui.ui), c.left.empty() ? 1 : 0);
        EXPECT_EQ(ui.count("File is Read Only, Delete anyway?"), c.questions);
        if (c.left.empty()) {
            EXPECT_FALSE(exists(tmp / "t"));
        } else {
            EXPECT_EQ(names_in(tmp / "t"), c.left);
            EXPECT_EQ(names_in(tmp / "t/s"), std::vector<std::string>{"ro2"});
        }
        // Every file was shown while it went, with its program path.
        for (const char* name : {"t\\plain", "t\\s\\plain2"})
            EXPECT_NE(std::find(ui.deleting.begin(), ui.deleting.end(), P(name)), ui.deleting.end())
                << name;
        // The cleanup restores write permission and then removes whatever the case left of t.
        std::system(("chmod -R u+w '" + (tmp / "t") + "' 2>/dev/null; rm -rf '" + (tmp / "t") + "'")
                        .c_str());
    }
}

TEST_F(DeleteTest, NamesWithABackslashAreDeletedWhereTheyAre) {
    // "a\..\..\victim" in a listing would lead outside the tree if it were parsed again.
    write_file(tmp / "victim", "must stay");
    mkdir((tmp / "t").c_str(), 0755);
    // On the host a backslash is an ordinary name character, so these names hold "..\\" pieces
    // without being parent references.
    mkdir((tmp / "t/..\\sub").c_str(), 0755);
    write_file(tmp / "t/..\\sub/..\\..\\victim", "odd name");
    write_file(tmp / "t/a\\..\\..\\victim", "odd name");
    write_file(tmp / "t/plain", "p");
    // Each entry is deleted by the name it has in its own directory. As a result victim is
    // untouched, the whole tree goes, and no "Invalid name" box appears.
    EXPECT_EQ(delete_directory(P("t"), script.ui), 1);
    EXPECT_EQ(read_file(tmp / "victim"), "must stay");
    EXPECT_FALSE(exists(tmp / "t"));
    EXPECT_EQ(script.count("Invalid name"), 0);
}

TEST_F(DeleteTest, DirectoryMessages) {
    // A missing directory returns 0 with its own message.
    EXPECT_EQ(delete_directory(P("missing"), script.ui), 0);
    ASSERT_EQ(script.asked.size(), 1u);
    EXPECT_EQ(script.asked[0].line1, "Directory does not exist, cannot delete");
    mkdir((tmp / "here").c_str(), 0755);
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // With the current directory inside here, deletion is refused with "Directory in use" and
    // returns 0. The old directory is restored before any further check.
    ASSERT_EQ(chdir((tmp / "here").c_str()), 0);
    EXPECT_EQ(delete_directory(P("here"), script.ui), 0);
    EXPECT_EQ(chdir(cwd), 0);
    ASSERT_EQ(script.asked.size(), 2u);
    EXPECT_EQ(script.asked[1].line1, "Directory in use, cannot delete");
    EXPECT_TRUE(exists(tmp / "here"));
    // ".." also returns 0.
    EXPECT_EQ(delete_directory(P(".."), script.ui), 0);
}

TEST_F(DeleteTest, OtherErrorsOfferRetrySkipCancel) {
    write_file(tmp / "f", "f");
    if (std::system(("chattr +i '" + (tmp / "f") + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "chattr +i is not permitted here";
    int tries = 0;
    // Two retries and then a skip make three boxes in all. The file stays, so delete_file returns
    // 0.
    script.answers["Access Denied"] = {'r', 'r', 's'};
    script.onAsk = [&](const Asked&) { tries++; };
    EXPECT_EQ(delete_file(P("f"), DELETE_SINGLE, script.ui), 0);
    EXPECT_EQ(tries, 3);
    script.answers["Access Denied"] = {'r'};
    // Clearing the immutable flag while the box is up lets the retry succeed and return 1.
    script.onAsk = [&](const Asked&) { std::system(("chattr -i '" + (tmp / "f") + "'").c_str()); };
    EXPECT_EQ(delete_file(P("f"), DELETE_SINGLE, script.ui), 1);
    EXPECT_FALSE(exists(tmp / "f"));
}

} // namespace
