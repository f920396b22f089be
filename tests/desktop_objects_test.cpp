// Desktop objects: titles, launcher files valid for desktop-file-validate, shadows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "fileops/desktop_objects.h"
#include "platform/drives.h"
#include "tests/menu_test_files.h"

using testfiles::names_in;
using testfiles::slurp;

namespace {

// Fixture giving each test a fresh temporary directory and a drive table holding only drive C at
// host path "/", so that program() can name any host file. The destructor deletes the directory
// with rm -rf and records a test failure if that command fails.
struct Tmp {
    std::string dir;
    Tmp() {
        // mkdtemp rewrites the six X's in place, so the template must be a writable array rather
        // than a pointer to a literal.
        char t[] = "/tmp/dkdeskXXXXXX";
        dir = mkdtemp(t);
        set_drive_table({Drive{'C', "/", false}});
    }
    ~Tmp() {
        // The single quotes keep the path as one shell word; the generated directory name holds no
        // quote, while hostile names created inside it are removed along with it.
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0) ADD_FAILURE();
    }
    // Turns a host path into the drive-letter form that make_object takes: "C:" followed by the
    // path with every '/' flipped to '\\'. For example "/tmp/dkdeskAb12Cd/notes.txt" becomes
    // "C:\\tmp\\dkdeskAb12Cd\\notes.txt", which names the same file only because the constructor
    // put drive C at "/".
    std::string program(const std::string& host) {
        std::string p = "C:";
        for (char c : host)
            p += c == '/' ? '\\' : c;
        return p;
    }
};

} // namespace

// Only the last extension is dropped and the first letter is raised: "archive.tar.gz" gives
// "Archive.tar", while a name with no dot keeps its case. A ".CMD" extension in capitals is a
// program, as is an extensionless file passed with the executable flag; ".txt" without the flag is
// not.
TEST(DesktopObjects, Titles) {
    EXPECT_EQ(object_title("editor.exe"), "Editor");
    EXPECT_EQ(object_title("notes.txt"), "Notes");
    EXPECT_EQ(object_title("archive.tar.gz"), "Archive.tar");
    EXPECT_EQ(object_title("README"), "README");
    EXPECT_TRUE(is_program_file("RUN.CMD", false));
    EXPECT_TRUE(is_program_file("script", true));
    EXPECT_FALSE(is_program_file("notes.txt", false));
}

// The directory holds a space, '$' and a backtick and the program name holds a double quote, so
// the launcher's Exec line must quote them. Name= keeps the quote as is and Path= gives the raw
// directory. Those checks run before the validator step, which is skipped rather than failed when
// the tool is missing.
TEST(DesktopObjects, LauncherIsValidAndQuotesHostileNames) {
    Tmp t;
    std::string desk = t.dir + "/Desktop";
    std::string tools = t.dir + "/to ols$`x";
    mkdir(tools.c_str(), 0755);
    std::string prog = tools + "/edi\"tor.exe";
    std::ofstream(prog) << "#!/bin/sh\n";
    // The executable flag is false here; the ".exe" extension alone makes the file a program, so a
    // launcher rather than a shadow is expected. The Desktop directory is never created by the
    // test.
    ASSERT_EQ(make_object(t.program(prog), false, false, desk), 0);
    std::string launcher = desk + "/Edi\"tor.desktop";
    std::string text = slurp(launcher);
    EXPECT_NE(text.find("Name=Edi\"tor\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Path=" + tools + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Exec=\""), std::string::npos) << text;
    if (system("command -v desktop-file-validate >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "desktop-file-validate is not installed";
    std::string cmd = "desktop-file-validate '" + launcher + "' 2>&1";
    FILE* f = popen(cmd.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buf[4096];
    std::string out;
    while (fgets(buf, sizeof buf, f))
        out += buf;
    // pclose gives the child's wait status; any nonzero value fails the test and prints the
    // captured output.
    int rc = pclose(f);
    EXPECT_EQ(rc, 0) << out;
    // Output mentioning "error" fails the test even when the exit status is zero.
    EXPECT_EQ(out.find("error"), std::string::npos) << out;
}

// A file that is not a program gets a symbolic link named by its title ("notes.txt" becomes
// "Notes") and pointing at the host path. Making an object for a different file with the same
// title must fail and leave the first link pointing where it did.
TEST(DesktopObjects, ShadowIsALinkTitledAsTheObjectAndExistingObjectsAreKept) {
    Tmp t;
    std::string desk = t.dir + "/Desktop";
    std::string notes = t.dir + "/notes.txt";
    std::ofstream(notes) << "n";
    ASSERT_EQ(make_object(t.program(notes), false, false, desk), 0);
    char target[512] = {};
    // readlink does not write a terminating NUL; the zero-filled buffer and the size minus one
    // keep the last byte as the terminator.
    ASSERT_GT(readlink((desk + "/Notes").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), notes);
    // A second object of the same name leaves the first as it is.
    std::string other = t.dir + "/sub";
    mkdir(other.c_str(), 0755);
    std::ofstream(other + "/notes.txt") << "m";
    EXPECT_NE(make_object(t.program(other + "/notes.txt"), false, false, desk), 0);
    char again[512] = {};
    ASSERT_GT(readlink((desk + "/Notes").c_str(), again, sizeof again - 1), 0);
    EXPECT_EQ(std::string(again), notes);
}

// ---- More launchers, and the Make Object command on a panel.

#include "fileops/commands.h"
#include "panels/directory.h"
#include "panels/navigate.h"
#include "panels/sort.h"
#include "platform/errors.h"
#include "tests/menu_test_screen.h"

namespace {

// desktop-file-validate's verdict: empty when valid, else its output.
std::string validate(const std::string& launcher) {
    std::string cmd = "desktop-file-validate '" + launcher + "' 2>&1";
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return "cannot run desktop-file-validate";
    char buf[4096];
    std::string out;
    while (fgets(buf, sizeof buf, f))
        out += buf;
    int rc = pclose(f);
    // A failing run with no output still returns a non-empty verdict, because an empty string
    // means valid.
    if (rc != 0 && out.empty()) out = "exit status " + std::to_string(rc);
    return rc == 0 && out.find("error") == std::string::npos ? "" : out;
}

bool have_validator() {
    return system("command -v desktop-file-validate >/dev/null 2>&1") == 0;
}

} // namespace

// Each row gives a file name, whether it is made executable, and the launcher file name expected
// on the desktop.
TEST(DesktopObjects, LaunchersForProgramFilesAreValid) {
    if (!have_validator()) GTEST_SKIP() << "desktop-file-validate is not installed";
    Tmp t;
    std::string desk = t.dir + "/Desktop";
    struct Row {
        std::string name;
        bool executable;
        std::string launcher;
    } table[] = {
        {"runme", true, "Runme.desktop"}, // an executable without a program extension
        {"tool.sh", true, "Tool.desktop"},
        {"my tool.exe", false, "My tool.desktop"},
        {"a%b.cmd", false, "A%b.desktop"},
        {"x$y`z.bat", false, "X$y`z.desktop"},
        {"\xC3\xBCnicode.exe", false, "\xC3\xBCnicode.desktop"},
        {"tab\tname.exe", false, "Tab?name.desktop"},
    };
    for (const Row& r : table) {
        std::string host = t.dir + "/" + r.name;
        std::ofstream(host) << "#!/bin/sh\n";
        // chmod sets the exact mode, whatever the umask gave the file when ofstream created it.
        chmod(host.c_str(), r.executable ? 0755 : 0644);
        ASSERT_EQ(make_object(t.program(host), r.executable, false, desk), 0) << r.name;
        // For the tab row the file on disk keeps the real tab, while the table's
        // "Tab?name.desktop" supplies the expected title "Tab?name" for the Name= line, so the
        // file name and the title are checked separately.
        std::string launcher =
            desk + "/" +
            (r.name.find('\t') != std::string::npos ? "Tab\tname.desktop" : r.launcher);
        std::string text = slurp(launcher);
        ASSERT_FALSE(text.empty()) << r.name;
        EXPECT_EQ(validate(launcher), "") << r.name << "\n" << text;
        // Path= must be the directory holding the program, which is t.dir for every row.
        EXPECT_NE(text.find("Path=" + t.dir + "\n"), std::string::npos) << text;
        // Drops the 8 characters of ".desktop": "My tool.desktop" gives the title "My tool".
        std::string title = r.launcher.substr(0, r.launcher.size() - 8);
        EXPECT_NE(text.find("Name=" + title + "\n"), std::string::npos) << text;
    }
}

// A launcher name already taken by a file with other content makes make_object fail, and the file
// keeps its bytes. A plain file under a shadow's name is treated the same way.
TEST(DesktopObjects, ExistingObjectsAreNeverOverwritten) {
    Tmp t;
    std::string desk = t.dir + "/Desktop";
    mkdir(desk.c_str(), 0755);
    std::ofstream(desk + "/Editor.desktop") << "keep me\n";
    std::string prog = t.dir + "/editor.exe";
    std::ofstream(prog) << "x";
    EXPECT_NE(make_object(t.program(prog), false, false, desk), 0);
    EXPECT_EQ(slurp(desk + "/Editor.desktop"), "keep me\n");
    // A shadow's name taken by a plain file: left alone too.
    std::ofstream(desk + "/Notes") << "mine";
    std::ofstream(t.dir + "/notes.txt") << "other";
    EXPECT_NE(make_object(t.program(t.dir + "/notes.txt"), false, false, desk), 0);
    EXPECT_EQ(slurp(desk + "/Notes"), "mine");
}

// A directory gets a shadow even when it is flagged executable and its name ends in ".exe"; the
// title "Tools" still loses the extension. A path with an invalid UTF-8 byte, or with a control
// character, yields ERR_INVALID_NAME. The final listing proves that neither failure left anything
// in the desktop directory.
TEST(DesktopObjects, DirectoriesGetShadowsAndUnnamableProgramsNothing) {
    Tmp t;
    std::string desk = t.dir + "/Desktop";
    std::string sub = t.dir + "/tools.exe"; // a directory, whatever its name
    mkdir(sub.c_str(), 0755);
    ASSERT_EQ(make_object(t.program(sub), true, true, desk), 0);
    char target[512] = {};
    ASSERT_GT(readlink((desk + "/Tools").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), sub);
    // A program whose path is not UTF-8 cannot stand in a launcher.
    std::string bad = t.dir + "/bad\xFF.exe";
    std::ofstream(bad) << "x";
    EXPECT_EQ(make_object(t.program(bad), false, false, desk), ERR_INVALID_NAME);
    std::string control = t.dir + "/ctl\x01.exe";
    std::ofstream(control) << "x";
    EXPECT_EQ(make_object(t.program(control), false, false, desk), ERR_INVALID_NAME);
    EXPECT_EQ(names_in(desk), std::vector<std::string>{"Tools"});
}

// XDG_DESKTOP_DIR chooses where the command puts objects. Panel 0 is shared global state, so its
// type, style, sort, tags, cursor, filter and path are all set before the directory is read. Each
// script call queues the steps that answer the dialog opened by the next desktop_objects call.
TEST(DesktopObjects, MakeObjectCommandForTaggedEntries) {
    using namespace uitest;
    Tmp t;
    Screen screen;
    std::string desk = t.dir + "/Desk";
    setenv("XDG_DESKTOP_DIR", desk.c_str(), 1);
    std::ofstream(t.dir + "/run.cmd") << "x";
    std::ofstream(t.dir + "/notes.txt") << "x";
    std::ofstream(t.dir + "/other.txt") << "x";
    Panel& p = panels[0];
    free_entries(p);
    p.type = TYPE_FILES;
    p.style = STYLE_FULL;
    p.sort = SORT_NAME;
    p.taggedCount = 0;
    p.cursorRow = p.top = 0;
    set_filter(p, "*");
    // The panel path uses the drive-letter form, in the same way as make_object's argument.
    snprintf(p.path, sizeof p.path, "%s", t.program(t.dir).c_str());
    read_directory(p);
    open_panel(0);
    auto tag = [&](const char* name) {
        for (int i = 0; i < p.count; i++)
            if (strcmp(p.entries[i]->name, name) == 0) set_tag(p, i, 1);
    };
    tag("run.cmd");
    tag("notes.txt");
    ASSERT_EQ(p.taggedCount, 2);
    // Cancel: nothing made, the tags stay.
    script({[] {
        // With two entries tagged the dialog counts them; Esc (27) cancels, so nothing is made and
        // both tags stay.
        EXPECT_NE(row_text(6).find("Make 2 objects"), std::string::npos);
        key(27);
    }});
    desktop_objects(panels, 0);
    EXPECT_TRUE(names_in(desk).empty());
    EXPECT_EQ(p.taggedCount, 2);
    // "y": both made, both untagged.
    script({[] { key('y'); }});
    desktop_objects(panels, 0);
    // "run.cmd" is a program and gets a launcher; "notes.txt" gets a shadow. Both tags are cleared
    // after success.
    EXPECT_EQ(names_in(desk), (std::vector<std::string>{"Notes", "Run.desktop"}));
    EXPECT_EQ(p.taggedCount, 0);
    // Without tags the entry under the cursor; Enter on OK.
    for (int i = 0; i < p.count; i++)
        if (strcmp(p.entries[i]->name, "other.txt") == 0) p.cursorRow = i;
    script({[] {
        EXPECT_NE(row_text(6).find("Make an object for"), std::string::npos);
        EXPECT_NE(row_text(7).find("other.txt"), std::string::npos);
        // With no tags the entry under the cursor is used and the dialog names it; Enter (13)
        // accepts the default button.
        key(13);
    }});
    desktop_objects(panels, 0);
    EXPECT_EQ(names_in(desk), (std::vector<std::string>{"Notes", "Other", "Run.desktop"}));
    close_panel(0);
    // Unset so that later tests do not inherit this desktop directory.
    unsetenv("XDG_DESKTOP_DIR");
}
