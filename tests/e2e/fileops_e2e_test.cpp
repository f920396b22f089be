// The file commands of the real dk in a pseudo-terminal: copy, move/rename,
// make directory, delete with the "YES" question, directory sizes.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/harness.h"

using namespace e2e;

namespace {

// Writes the text in binary mode, so "\r\n" line ends reach the disk unchanged. The stream is a
// temporary, so the file is closed before the call returns.
void make_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Returns the file's bytes, or "<missing>" when it cannot be opened. An absent file therefore
// fails an equality check instead of looking like an empty one.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// lstat rather than stat, so a dangling symlink still counts as existing.
bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Entries in the work folder: "..", alpha (holding inner.txt), beta, descript.ion,
// readme.txt, zeta.c.
struct Dk {
    // Declared before t, so t is destroyed first and the program is killed before the temporary
    // folders are removed.
    TempHome home;
    Term t;
    Dk() {
        mkdir((home.work + "/alpha").c_str(), 0755);
        mkdir((home.work + "/beta").c_str(), 0755);
        make_file(home.work + "/alpha/inner.txt", "inside\n");
        make_file(home.work + "/readme.txt", "hello\n");
        make_file(home.work + "/zeta.c", "int x;\n");
        // One CRLF-ended description line for readme.txt. The copy and rename tests check that
        // this line follows the file.
        make_file(home.work + "/descript.ion", "readme.txt Read this first\r\n");
        StartOptions o;
        o.argv = {DK_BINARY};
        o.home = &home;
        // start drops every inherited DK_ variable and then applies this list, so DK_DRIVES is
        // always present and empty here.
        o.env = {{"DK_DRIVES", ""}};
        start(t, o);
    }
    std::string path(const std::string& rel) const { return home.work + "/" + rel; }
};

// Down n times from "..", waiting for the screen to settle.
void cursor_to(Dk& dk, int n) {
    for (int i = 0; i < n; i++)
        send_key(dk.t, Key::Down);
    wait_quiet(dk.t, 150);
}

TEST(FileCommands, CopyToATypedDirectoryCarriesTheDescription) {
    Dk dk;
    ASSERT_TRUE(wait_text(dk.t, "10Quit"));
    cursor_to(dk, 4);
    send_key(dk.t, Key::F5);
    ASSERT_TRUE(wait_text(dk.t, "Copy \"readme.txt\" to"));
    EXPECT_TRUE(screen_contains(dk.t, "[ F10-Tree ]"));
    send_text(dk.t, "beta");
    send_key(dk.t, Key::Enter);
    // The copy runs inside the program, so the file is polled for up to 5 s rather than read once.
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return slurp(dk.path("beta/readme.txt")) == "hello\n"; }, 5000, "copy made"));
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return !screen_contains(dk.t, "to"); }, 3000, "dialog gone"));
    EXPECT_EQ(slurp(dk.path("readme.txt")), "hello\n");
    // The description line lands in the target folder's own descript.ion, byte for byte, with the
    // CRLF kept.
    EXPECT_EQ(slurp(dk.path("beta/descript.ion")), "readme.txt Read this first\r\n");
}

TEST(FileCommands, CopyOntoItselfIsRefused) {
    Dk dk;
    ASSERT_TRUE(wait_text(dk.t, "10Quit"));
    cursor_to(dk, 4);
    send_key(dk.t, Key::F5);
    ASSERT_TRUE(wait_text(dk.t, "Copy \"readme.txt\" to"));
    send_key(dk.t, Key::Enter); // the other panel shows the same folder
    ASSERT_TRUE(wait_text(dk.t, "File cannot overwrite itself"));
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(wait_for(dk.t, [&] { return !screen_contains(dk.t, "cannot overwrite"); }));
    // After the refusal, the source still holds its original text.
    EXPECT_EQ(slurp(dk.path("readme.txt")), "hello\n");
}

TEST(FileCommands, RenameMovesTheDescriptionLine) {
    Dk dk;
    ASSERT_TRUE(wait_text(dk.t, "10Quit"));
    cursor_to(dk, 4);
    send_key(dk.t, Key::F6);
    ASSERT_TRUE(wait_text(dk.t, "Move/Rename \"readme.txt\" to"));
    send_text(dk.t, "notes.txt");
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return exists(dk.path("notes.txt")); }, 5000, "renamed"));
    // The old name must be gone, not merely joined by a new one.
    EXPECT_FALSE(exists(dk.path("readme.txt")));
    // The description file is written when the command ends.
    EXPECT_TRUE(wait_for(
        dk.t, [&] { return slurp(dk.path("descript.ion")) == "notes.txt Read this first\r\n"; },
        5000, "description moved"))
        << slurp(dk.path("descript.ion"));
}

TEST(FileCommands, MakeDirectoryPutsTheCursorOnIt) {
    Dk dk;
    ASSERT_TRUE(wait_text(dk.t, "10Quit"));
    // Pressed while the cursor is still on "..".
    send_key(dk.t, Key::F7);
    ASSERT_TRUE(wait_text(dk.t, "Create the directory"));
    send_text(dk.t, "gamma");
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return exists(dk.path("gamma")); }, 5000, "created"));
    // The cursor bar (Directory High) stands on the new entry.
    ASSERT_TRUE(wait_for(
        dk.t,
        [&] {
            // Rows 1 to 19 are searched. Only the first row holding "gamma" decides, by its column
            // 1 attribute. cell_attr packs background*16 + foreground.
            for (int r = 1; r < 20; r++)
                if (row_text(dk.t, r).find("gamma") != std::string::npos)
                    return cell_attr(dk.t, r, 1) == 0x20;
            return false;
        },
        3000, "cursor on gamma"));
    send_key(dk.t, Key::F7);
    ASSERT_TRUE(wait_text(dk.t, "Create the directory"));
    send_text(dk.t, "gamma");
    send_key(dk.t, Key::Enter);
    // A second F7 with the same name must be refused with a message and not fail silently.
    ASSERT_TRUE(wait_text(dk.t, "Directory already exists"));
}

TEST(FileCommands, DeletingANonEmptyDirectoryWantsCapitalYes) {
    Dk dk;
    ASSERT_TRUE(wait_text(dk.t, "10Quit"));
    cursor_to(dk, 1);
    // The first pass types lowercase "yes", which must leave the tree in place. The second pass
    // types "YES", which deletes it.
    for (const char* typed : {"yes", "YES"}) {
        send_key(dk.t, Key::F8);
        ASSERT_TRUE(wait_text(dk.t, "Do you wish to delete"));
        send_key(dk.t, Key::Enter);
        ASSERT_TRUE(wait_text(dk.t, "Delete tree?"));
        EXPECT_TRUE(screen_contains(dk.t, "is not empty"));
        EXPECT_TRUE(screen_contains(dk.t, "Type \"YES\""));
        send_text(dk.t, typed);
        send_key(dk.t, Key::Enter);
        ASSERT_TRUE(wait_for(dk.t, [&] { return !screen_contains(dk.t, "Delete tree?"); }));
        // Gives the program time to act on a wrong answer before the check that inner.txt
        // survived.
        wait_quiet(dk.t, 200);
        if (std::string(typed) == "yes") {
            EXPECT_TRUE(exists(dk.path("alpha/inner.txt")));
        }
    }
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return !exists(dk.path("alpha")); }, 5000, "tree deleted"));
    // Only the directory under the cursor goes; its sibling stays.
    EXPECT_TRUE(exists(dk.path("beta")));
}

TEST(FileCommands, DirectorySizeReplacesTheSubdirMarker) {
    Dk dk;
    ASSERT_TRUE(wait_text(dk.t, "10Quit"));
    // Added after start-up. 12345 bytes plus inner.txt's 7 ("inside\n") make the 12352 that the
    // alpha row must show.
    make_file(dk.path("alpha/more.bin"), std::string(12345, 'm'));
    cursor_to(dk, 1);
    send(dk.t, ctrl('q'));
    ASSERT_TRUE(wait_for(
        dk.t,
        [&] {
            for (int r = 1; r < 20; r++) {
                std::string row = row_text(dk.t, r);
                // The first row naming alpha decides: it must carry the total in place of the
                // SUBDIR marker.
                if (row.find("alpha") != std::string::npos)
                    return row.find("12352") != std::string::npos;
            }
            return false;
        },
        3000, "alpha shows 12352 bytes"));
}

TEST(FileCommands, TaggedFilesPromptAndWildcardTargets) {
    Dk dk;
    ASSERT_TRUE(wait_text(dk.t, "10Quit"));
    cursor_to(dk, 4);
    send_key(dk.t, Key::Ins); // tags readme.txt, moves down
    send_key(dk.t, Key::F5);
    // With one tagged file the prompt counts files: "1 file" followed by two spaces.
    ASSERT_TRUE(wait_text(dk.t, "Copy 1 file  to"));
    send_key(dk.t, Key::Esc);
    ASSERT_TRUE(wait_for(dk.t, [&] { return !screen_contains(dk.t, "Copy 1 file"); }));
    send_key(dk.t, Key::Ins); // tags zeta.c
    send_key(dk.t, Key::F5);
    ASSERT_TRUE(wait_text(dk.t, "Copy 2 files to"));
    // The mask keeps each name and replaces its extension. readme.txt becomes readme.bak and
    // zeta.c becomes zeta.bak, both inside beta.
    send_text(dk.t, "beta\\*.bak");
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(wait_for(
        dk.t,
        [&] {
            return slurp(dk.path("beta/readme.bak")) == "hello\n" &&
                   slurp(dk.path("beta/zeta.bak")) == "int x;\n";
        },
        5000, "both copies"));
    send_key(dk.t, Key::F5); // the tags went with the copies: the cursor entry is offered
    ASSERT_TRUE(wait_text(dk.t, "Copy \""));
    send_key(dk.t, Key::Esc);
}

TEST(FileCommands, EscDuringALargeCopyLeavesNoPartialFile) {
    Dk dk;
    ASSERT_TRUE(wait_text(dk.t, "10Quit"));
    {
        // Room set aside but not written: no holes, so every byte is copied
        // (a sparse file would be copied at once).
        int fd = open(dk.path("zz.big").c_str(), O_WRONLY | O_CREAT, 0644);
        // posix_fallocate on a fresh empty file, open with O_WRONLY only.
        ASSERT_GE(fd, 0);
        // 1 << 30 bytes is 1 GiB, large enough that the copy is normally still running when Esc
        // arrives.
        ASSERT_EQ(posix_fallocate(fd, 0, 1LL << 30), 0);
        close(fd);
    }
    // Ctrl+R rereads the folder, so zz.big, created after start-up, appears in the panel.
    send(dk.t, ctrl('r'));
    ASSERT_TRUE(wait_text(dk.t, "zz.big"));
    // End goes to the last entry, which is zz.big because it sorts after zeta.c.
    send_key(dk.t, Key::End);
    send_key(dk.t, Key::F5);
    ASSERT_TRUE(wait_text(dk.t, "Copy \"zz.big\" to"));
    send_text(dk.t, "beta");
    send_key(dk.t, Key::Enter);
    // Esc is sent only once the progress box is on screen, so it interrupts a running copy.
    ASSERT_TRUE(wait_text(dk.t, "Copying"));
    send_key(dk.t, Key::Esc);
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return !screen_contains(dk.t, "Copying"); }, 20000));
    wait_quiet(dk.t, 200);
    struct stat st;
    // A full-size target means the copy finished first, and the test cannot tell anything about
    // cancelling.
    if (stat(dk.path("beta/zz.big").c_str(), &st) == 0 && st.st_size == (1LL << 30))
        GTEST_SKIP() << "the copy was done before Esc arrived";
    EXPECT_FALSE(exists(dk.path("beta/zz.big")));
    DIR* d = opendir(dk.path("beta").c_str());
    ASSERT_NE(d, nullptr);
    // Names starting with '.' are not counted, which leaves out "." and "..". Any other entry is
    // what the interrupted copy left behind.
    int entries = 0;
    while (dirent* e = readdir(d))
        entries += e->d_name[0] != '.';
    closedir(d);
    EXPECT_EQ(entries, 0) << "a partial file was left";
    // The source must keep all 1 << 30 bytes.
    ASSERT_EQ(stat(dk.path("zz.big").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 1LL << 30);
}

} // namespace

TEST(FileCommands, TheOverwriteQuestionShowsBothFiles) {
    Dk dk;
    // The older target is written before the program is waited for, so it is already there when
    // the copy starts.
    make_file(dk.path("beta/readme.txt"), "an older and longer text\n");
    ASSERT_TRUE(wait_text(dk.t, "10Quit"));
    cursor_to(dk, 4);
    send_key(dk.t, Key::F5);
    ASSERT_TRUE(wait_text(dk.t, "Copy \"readme.txt\" to"));
    send_text(dk.t, "beta");
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(wait_text(dk.t, "File already exists, Overwrite?"));
    ASSERT_TRUE(wait_text(dk.t, "[ All ]")); // the last row of the question
    EXPECT_TRUE(screen_contains(dk.t, "New:"));
    // " 6 bytes  " is "hello\n" and " 25 bytes  " is "an older and longer text\n". The surrounding
    // spaces keep 6 from matching inside a longer number.
    EXPECT_TRUE(screen_contains(dk.t, " 6 bytes  "));
    EXPECT_TRUE(screen_contains(dk.t, "Existing:"));
    EXPECT_TRUE(screen_contains(dk.t, " 25 bytes  "));
    // 's' answers the question. The check below shows that the existing file kept its text.
    send_text(dk.t, "s");
    ASSERT_TRUE(wait_for(
        dk.t, [&] { return !screen_contains(dk.t, "Existing:"); }, 5000, "the question gone"));
    EXPECT_EQ(slurp(dk.path("beta/readme.txt")), "an older and longer text\n");
}
