// Placeholders checked through a real shell, the command of a file, "cd"
// arguments, the command line's Enter, user menu items over tagged files,
// the "start" prefix, host stand-ins for old programs and the vcd result.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/history.h"
#include "commands/run.h"
#include "commands/user_menu.h"
#include "commands/user_menu_window.h"
#include "commands/vcd.h"
#include "config/settings.h"
#include "panels/directory.h"
#include "panels/navigate.h"
#include "panels/panel.h"
#include "panels/sort.h"
#include "platform/drives.h"
#include "tests/platform_test_util.h"
#include "ui/window.h"

namespace {

// The captureless lambda that SetUp installs as message_box_hook cannot reach the fixture, so
// SetUp points this at the fixture's shownBoxes before installing it.
std::vector<std::string>* boxes = nullptr;

// Converts a host path to the program's drive form. A failed conversion is recorded as a test
// failure naming the host path, and whatever p holds is still returned so the test can go on.
std::string program_path(const std::string& host) {
    std::string p;
    EXPECT_TRUE(to_program_path(host, p)) << host;
    return p;
}

// Reads the whole file in binary, so comparisons see exactly the bytes a command wrote, trailing
// newline included.
std::string read_host_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What /bin/sh writes on standard output for a command.
std::string shell_output(const std::string& command) {
    // popen hands the command to /bin/sh. Only standard output is collected; the exit status from
    // pclose is dropped.
    FILE* f = popen(command.c_str(), "r");
    // A marker no expected row contains, so a failed popen fails the comparison instead of
    // crashing.
    if (!f) return "<popen failed>";
    std::string out;
    char buf[4096];
    size_t n;
    // Reads in 4096-byte chunks until fread returns 0. Appending exactly n bytes keeps partial
    // chunks and any byte values intact.
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    pclose(f);
    return out;
}

// Both panels on directories of a temporary tree; C: is the host root.
struct CommandsFixture : ::testing::Test {
    // Given the environment variables this fixture's tests change with setenv, such as HOME and
    // VISUAL.
    PlatformState state{{"HOME", "VISUAL", "EDITOR", "PAGER", "TMP", "TEMP"}};
    TempDir tmp;
    std::vector<std::string> shownBoxes;
    std::string left, right; // host directories of the panels

    void SetUp() override {
        set_drive_table({Drive{'C', "/", false}});
        allocate_panels();
        // Panel directories with a blank, an apostrophe and "$HOME" in their names. Any
        // placeholder that puts a panel path into a command must quote them so the shell neither
        // splits them nor expands the variable.
        left = tmp / "left dir";
        right = tmp / "it's $HOME";
        mkdir(left.c_str(), 0755);
        mkdir(right.c_str(), 0755);
        // Both panels start from the same known state: entries freed, no window so nothing is
        // drawn, no tags, depth -1, name sort, filter "*", and the path set to the program form of
        // left or right.
        for (int i = 0; i < 2; i++) {
            Panel& p = panels[i];
            free_entries(p);
            p.showing = false;
            p.window = nullptr;
            p.taggedCount = 0;
            p.taggedBytes = 0;
            p.notReady = false;
            p.cursorRow = p.top = 0;
            p.depth = -1;
            p.sort = SORT_NAME;
            p.style = STYLE_FULL;
            p.type = TYPE_FILES;
            set_filter(p, "*");
            snprintf(p.path, sizeof p.path, "%s", program_path(i == 0 ? left : right).c_str());
        }
        settings.hidden = true;
        settings.clock = false;
        settings.pathprompt = true;
        activePanel = 0;
        // Associations and history are emptied so CommandOfAFile sees only its own patterns and
        // history_count starts at zero.
        clear_associations(associations);
        clear_history();
        boxes = &shownBoxes;
        // Each box is recorded as its two texts joined by '|', and every question is answered 'y'.
        message_box_hook = [](const char* a, const char* b, int) {
            boxes->push_back(std::string(a) + "|" + b);
            return int('y');
        };
    }
    // The hook is removed so a box shown after this test does not write through boxes into a
    // destroyed fixture.
    void TearDown() override {
        message_box_hook = nullptr;
        clear_associations(associations);
    }
    // The mode decides what find_program_for sees: 0755 makes a file count as a program, 0644 does
    // not.
    void make(const std::string& host, const std::string& text = "x", mode_t mode = 0644) {
        write_host_file(host, text);
        chmod(host.c_str(), mode);
    }
    // Expands a copy of the template for panel 0 with name as the file, and returns the result.
    // Through tagged it also returns expand_command's count, e.g. 1 for "zip -m archive !t".
    std::string expand(const std::string& templ, const std::string& name, bool noAppend = false,
                       int* tagged = nullptr) {
        std::string c = templ;
        int t = expand_command(c, name.c_str(), panels, 0, noAppend);
        if (tagged) *tagged = t;
        return c;
    }
};

using ExpandTest = CommandsFixture;

// Names that would change a command if they were put in unquoted.
const char* const hostileNames[] = {
    "plain.txt", "two words",    "it's",      "say \"hi\"", "$HOME",         "`id`",
    "$(id)",     "a;echo pwned", "new\nline", "tab\there",  "-rf",           "back\\slash",
    "star*",     "bang!t",       "pipe|amp&", "<in>",       "~user",         "\xe9t\xe9.txt",
    "#hash",     "{a,b}",        "=ls",       "%self",      "a\x1b]2;t\x07",
};

// Each name is expanded into printf commands and run by /bin/sh. A row passes only if the shell
// received the name as one argument with its own bytes. A name starting with '-' is expected back
// as "./-rf", so printf cannot take it as an option.
TEST_F(ExpandTest, HostileNamesReachTheCommandAsTheirOwnBytes) {
    for (const char* name : hostileNames) {
        SCOPED_TRACE(::testing::PrintToString(std::string(name)));
        std::string n = name;
        std::string asArg = n[0] == '-' ? "./" + n : n;
        struct Row {
            const char* templ;
            std::string expected;
        } rows[] = {
            {"printf [%s] !f", "[" + left + "/" + n + "]"},
            {"printf [%s] !", "[" + asArg + "]"},
            {"printf [%s]", "[" + asArg + "]"},
            {"printf [%s] !t", "[" + asArg + "]"},
            {"printf [%s][%s] !p !s", "[" + left + "][" + left + "/]"},
            {"printf [%s][%s] !P !S", "[" + right + "][" + right + "/]"},
            {"printf [%s][%s] !!x !nend", "[!x][end]"},
            {"printf [%s] !S!t", "[" + right + "/" + asArg + "]"},
        };
        // The rows cover !f as a full path, a bare or "!" template getting the name appended, !t,
        // !p and !s for the active panel's path without and with a slash, and !P and !S for the
        // other panel. They also check !! as a literal "!", !n as nothing, and !S!t joined into
        // one word.
        for (const Row& row : rows) {
            SCOPED_TRACE(row.templ);
            // The expanded command is printed on failure so the quoting can be read directly.
            std::string command = expand(row.templ, n);
            EXPECT_EQ(shell_output(command), row.expected) << command;
        }
    }
}

// The rows check the literal expanded text and the count returned. Quoting appears only when a
// name needs it, e.g. "my file" becomes 'my file'. An unknown letter such as !q is expected to
// leave the name appended followed by "q".
TEST_F(ExpandTest, TemplatesAsTyped) {
    struct Row {
        const char* templ;
        const char* name;
        bool noAppend;
        std::string expected;
        int tagged;
    } rows[] = {
        {"e", "readme.txt", false, "e readme.txt", 0},
        {"e !", "readme.txt", false, "e readme.txt", 0},
        {"e !f", "readme.txt", false, "e '" + left + "/readme.txt'", 0},
        {"", "readme.txt", false, "readme.txt", 0},
        {"view!f x", "a.txt", false, "view!f x a.txt", 0},      // the program name is left alone
        {"zip -m archive", "a.txt", true, "zip -m archive", 0}, // no-append
        {"zip -m archive !t", "a.txt", true, "zip -m archive a.txt", 1},
        {"echo !!", "a.txt", false, "echo !", 0},
        {"echo !n", "a.txt", false, "echo ", 0},
        {"echo !q", "a.txt", false, "echo a.txtq", 0},
        {"echo !", "my file", false, "echo 'my file'", 0},
        {"echo !", "-x", false, "echo ./-x", 0},
        {"echo !", "", false, "echo ", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.templ);
        // Starts at -1 so a row where the count is never written fails visibly.
        int tagged = -1;
        EXPECT_EQ(expand(row.templ, row.name, row.noAppend, &tagged), row.expected);
        EXPECT_EQ(tagged, row.tagged);
    }
}

// A name already in drive form maps to its host path, e.g. C:\etc\hostname to /etc/hostname,
// quoted only when it holds a blank.
TEST_F(ExpandTest, FullProgramPathsStandForThemselves) {
    EXPECT_EQ(expand("cat !f", "C:\\etc\\hostname"), "cat /etc/hostname");
    EXPECT_EQ(expand("cat !", "C:\\etc\\host name"), "cat '/etc/host name'");
}

TEST_F(ExpandTest, NamesAreNamesInThePanelsDirectory) {
    // Program names carry a host backslash as "/": never a path of their own.
    EXPECT_EQ(expand("cat !f", "/etc/hostname"), "cat '" + left + "/\\etc\\hostname'");
    // Each '/' in a name becomes '\', so "a/../../x" stays one name in the panel's directory
    // instead of climbing out of it.
    EXPECT_EQ(expand("cat !", "a/../../x"), "cat 'a\\..\\..\\x'");
    // "C:x" has no backslash after the colon, so it is left as a plain name.
    EXPECT_EQ(expand("cat !", "C:x"), "cat C:x");
}

// Associations come first. Next, a file with execute permission or an .exe or .bat name runs as
// "./name", quoted as needed, even when the file does not exist. Otherwise the result is -1.
TEST_F(ExpandTest, CommandOfAFile) {
    add_association(associations, "*.txt", "e !");
    add_association(associations, "*.c", "cc -o out !f");
    make(left + "/tool", "#!/bin/sh\n", 0755);
    make(left + "/plain", "x");
    std::string c;
    struct Row {
        const char* name;
        int rc;
        std::string command;
    } rows[] = {
        {"readme.txt", 0, "e readme.txt"},
        {"main.c", 0, "cc -o out '" + left + "/main.c'"},
        {"tool", 0, "./tool"},           // execute permission
        {"setup.exe", 0, "./setup.exe"}, // the old program patterns
        {"my prog.exe", 0, "./'my prog.exe'"},
        {"-x.bat", 0, "./-x.bat"},
        {"plain", -1, ""},
        {"missing.dat", -1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared before each call so a failing lookup is seen to leave the command empty.
        c.clear();
        EXPECT_EQ(find_program_for(row.name, c, panels, 0), row.rc);
        EXPECT_EQ(c, row.command);
    }
}

using CdTest = CommandsFixture;

// From C:\a\b, ".." climbs one level, "..." and "." stay, and extra ".." stop at C:\. Quotes and
// surrounding blanks are removed, forward slashes become backslashes, and "~" expands from HOME.
TEST_F(CdTest, ArgumentsResolveFromThePanelsPath) {
    Panel p;
    snprintf(p.path, sizeof p.path, "C:\\a\\b");
    // HOME points under the temporary tree. The expected "~" results are its program form, which
    // need not exist.
    setenv("HOME", (tmp.path() + "/home").c_str(), 1);
    std::string tmpProgram = program_path(tmp.path());
    struct Row {
        std::string arg;
        std::string expected;
    } rows[] = {
        {"..", "C:\\a"},
        {"\\", "C:\\"},
        {"..\\other", "C:\\a\\other"},
        {"sub", "C:\\a\\b\\sub"},
        {"sub/x", "C:\\a\\b\\sub\\x"},
        {"  sub  ", "C:\\a\\b\\sub"},
        {".", "C:\\a\\b"},
        {"...", "C:\\a\\b"},
        {"..\\..\\..\\..", "C:\\"},
        {"\\temp", "C:\\temp"},
        {"\"my dir\"", "C:\\a\\b\\my dir"},
        {"/etc", "C:\\etc"},
        {"/etc/../usr//lib/", "C:\\usr\\lib"},
        {"/", "C:\\"},
        {"~", tmpProgram + "\\home"},
        {"~/src", tmpProgram + "\\home\\src"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arg);
        EXPECT_EQ(resolve_cd(row.arg.c_str(), p), row.expected);
    }
    // At the root ".." stays at C:\, and a plain name is taken from the root.
    snprintf(p.path, sizeof p.path, "C:\\");
    EXPECT_EQ(resolve_cd("..", p), "C:\\");
    EXPECT_EQ(resolve_cd("x", p), "C:\\x");
    // No row here may show a message box.
    EXPECT_TRUE(shownBoxes.empty());
}

// Drive D maps to tmp/d, and the panel is on D:\sub. In drive style, "/" and "/sub" stay on D.
// "/etc" goes to C:\etc because D has no etc and the host does. A backslash-led "\etc" stays on
// the current drive in both styles.
TEST_F(CdTest, ALeadingSlashIsTheCurrentDrivesRootUnlessOnlyTheHostHasThePath) {
    mkdir((tmp.path() + "/d").c_str(), 0755);
    mkdir((tmp.path() + "/d/sub").c_str(), 0755);
    set_drive_table({Drive{'C', "/", false}, Drive{'D', tmp.path() + "/d", false}});
    Panel p;
    snprintf(p.path, sizeof p.path, "D:\\sub");
    settings.pathstyle = PATH_STYLE_DRIVE;
    EXPECT_EQ(resolve_cd("/", p), "D:\\");
    EXPECT_EQ(resolve_cd("/sub", p), "D:\\sub");
    EXPECT_EQ(resolve_cd("/etc", p), "C:\\etc");
    EXPECT_EQ(resolve_cd("\\etc", p), "D:\\etc");
    // In the host form a leading slash is the host's root, exactly.
    settings.pathstyle = PATH_STYLE_HOST;
    EXPECT_EQ(resolve_cd("/", p), "C:\\");
    EXPECT_EQ(resolve_cd("/etc", p), "C:\\etc");
    EXPECT_EQ(resolve_cd((tmp.path() + "/d/sub").c_str(), p), "D:\\sub");
    // In host style, backslashes inside a host path are kept as name characters, not separators.
    EXPECT_EQ(resolve_cd("/tmp/a\\..\\b", p), "C:\\tmp\\a/../b");
    EXPECT_EQ(resolve_cd("\\etc", p), "D:\\etc");
    EXPECT_TRUE(shownBoxes.empty());
}

// "c:" alone gives the drive's current directory as query_current_directory reports it. An unknown
// drive leaves the panel's path and shows exactly one box.
TEST_F(CdTest, DriveArguments) {
    Panel p;
    snprintf(p.path, sizeof p.path, "C:\\a");
    std::string current;
    ASSERT_EQ(query_current_directory('C', current), 0);
    EXPECT_EQ(resolve_cd("c:", p), current);
    EXPECT_EQ(resolve_cd("c:\\x", p), "C:\\x");
    EXPECT_EQ(resolve_cd("q:\\x", p), "C:\\a");
    ASSERT_EQ(shownBoxes.size(), 1u);
    EXPECT_EQ(shownBoxes[0], "Error reading drive q:|");
}

// "cd" changes the panel's path, rereads its listing and moves the process's working directory.
// Uppercase "CD" and "cd\" without a blank are also accepted.
TEST_F(CdTest, RunCommandChangesThePanelAndTheProcess) {
    mkdir((left + "/sub").c_str(), 0755);
    make(left + "/sub/inside.txt");
    run_command("cd sub", panels, 0, "");
    EXPECT_EQ(std::string(panels[0].path), program_path(left + "/sub"));
    // A freshly read directory lists ".." first, so inside.txt is entry 1.
    ASSERT_EQ(panels[0].count, 2); // ".." and inside.txt
    EXPECT_STREQ(panels[0].entries[1]->name, "inside.txt");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::string(cwd), left + "/sub");
    run_command("CD ..", panels, 0, "");
    EXPECT_EQ(std::string(panels[0].path), program_path(left));
    run_command("cd " + right, panels, 0, "");
    EXPECT_EQ(std::string(panels[0].path), program_path(right));
    run_command("cd\\", panels, 0, "");
    EXPECT_EQ(std::string(panels[0].path), "C:\\");
    EXPECT_EQ(panels[0].depth, -1);
}

// A pair of panels other than the program's own: the commands given it read
// and move it alone.
TEST_F(CdTest, CommandsActOnThePanelsTheyAreGiven) {
    std::string a = tmp / "a", b = tmp / "b";
    mkdir(a.c_str(), 0755);
    mkdir(b.c_str(), 0755);
    mkdir((a + "/sub").c_str(), 0755);
    make(b + "/tool", "#!/bin/sh\n", 0755);
    // A separate panel pair with room for 16 entries, each read from a or b, to prove the commands
    // use the panels passed in rather than the global ones.
    Panel* own = new Panel[2];
    pair_panels(own);
    for (int i = 0; i < 2; i++) {
        ASSERT_TRUE(reserve_entries(own[i], 16));
        set_filter(own[i], "*");
        snprintf(own[i].path, sizeof own[i].path, "%s", program_path(i == 0 ? a : b).c_str());
        read_directory(own[i]);
    }
    std::string c = "ls !p !P";
    // With panel 1 active, !p is b's path and !P is a's.
    expand_command(c, "", own, 1, true);
    EXPECT_EQ(c, "ls " + shell_word(b) + " " + shell_word(a));
    // The program file is known from the listing of the panel given.
    EXPECT_EQ(find_program_for("tool", c, own, 1), 0);
    EXPECT_EQ(c, "./tool");
    std::string log = tmp / "log";
    UserMenuItem item;
    item.commands = {"printf '<%s>' !s >> " + shell_word(log)};
    run_menu_item(item, own, 1);
    EXPECT_EQ(read_host_file(log), "<" + b + "/>");
    // cd acts on own[0], while the global panels keep the paths SetUp gave them.
    run_command("cd sub", own, 0, "");
    EXPECT_EQ(std::string(own[0].path), program_path(a + "/sub"));
    EXPECT_EQ(std::string(panels[0].path), program_path(left));
    EXPECT_EQ(std::string(panels[1].path), program_path(right));
    // Entries, the filter and the entry arrays are released here because these panels are outside
    // allocate_panels.
    for (int i = 0; i < 2; i++) {
        free_entries(own[i]);
        set_filter(own[i], "");
        delete[] own[i].entries;
    }
    delete[] own;
}

using EnterTest = CommandsFixture;

// With an empty line, Enter acts on the cursor entry. A file with no association and no program
// gives 0, and a directory gives 1 and is entered. Once the panel is not showing, the result is 0.
TEST_F(EnterTest, EmptyLineActsOnTheEntry) {
    mkdir((left + "/sub").c_str(), 0755);
    make(left + "/zz.txt");
    read_directory(panels[0]);
    panels[0].showing = true; // no window: nothing is drawn
    int active = 0;
    char line[600] = "";
    place_cursor_on_name(panels[0], "zz.txt");
    EXPECT_EQ(enter_command(panels, active, line, false), 0); // no association, no program
    place_cursor_on_name(panels[0], "sub");
    EXPECT_EQ(enter_command(panels, active, line, false), 1);
    EXPECT_EQ(std::string(panels[0].path), program_path(left + "/sub"));
    panels[0].showing = false;
    EXPECT_EQ(enter_command(panels, active, line, false), 0);
}

// A typed line returns 2, runs in the panel's directory set just before, and becomes history entry
// 0.
TEST_F(EnterTest, TypedCommandRunsInTheProcessorAndIsRemembered) {
    ASSERT_EQ(set_current_directory(panels[0].path), 0);
    int active = 0;
    char line[600] = "echo hi > out.txt";
    EXPECT_EQ(enter_command(panels, active, line, false), 2);
    EXPECT_EQ(read_host_file(left + "/out.txt"), "hi\n");
    ASSERT_EQ(history_count(), 1);
    EXPECT_STREQ(history_entry(0), "echo hi > out.txt");
    // A long line of 512 characters runs whole.
    std::string longLine = "echo " + std::string(490, 'y') + " > long.txt";
    longLine.resize(512, ' ');
    snprintf(line, sizeof line, "%s", longLine.c_str());
    EXPECT_EQ(enter_command(panels, active, line, false), 2);
    EXPECT_EQ(read_host_file(left + "/long.txt"), std::string(490, 'y') + "\n");
    EXPECT_TRUE(shownBoxes.empty());
}

// The shell kills itself with SIGSEGV. The outcome reports it as started and signalled, and the
// next command's exit code 3 shows the runner still works.
TEST_F(EnterTest, ProgramEndedBySignalLeavesTheRunnerWorking) {
    ASSERT_EQ(set_current_directory(panels[0].path), 0);
    CommandOutcome o = run_in_terminal("kill -SEGV $$", panels, 0, "");
    EXPECT_TRUE(o.started);
    EXPECT_EQ(o.signal, SIGSEGV);
    o = run_in_terminal("exit 3", panels, 0, "echo");
    EXPECT_EQ(o.exitCode, 3);
}

// The stub runner reports error 2 without starting anything.
TEST_F(EnterTest, MissingCommandProcessorIsReported) {
    command_runner = [](const std::string&) {
        RunResult r;
        r.error = 2;
        return r;
    };
    CommandOutcome o = run_in_terminal("true", panels, 0, "");
    // The real runner is restored before the ASSERT below, which would otherwise return early and
    // leave the stub in place for later tests.
    command_runner = run_and_wait;
    EXPECT_FALSE(o.started);
    ASSERT_EQ(shownBoxes.size(), 1u);
    // The first 33 characters are the box title plus the '|' separator.
    EXPECT_EQ(shownBoxes[0].substr(0, 33), "Cannot run the command processor|");
    EXPECT_NE(shownBoxes[0].find("(error 2)"), std::string::npos);
}

// VISUAL is a printf appending to log. The "e" setting runs it with the name quoted, and a setting
// with !f gets the full path.
TEST_F(EnterTest, ViewerSettingRunsTheUsersProgramForTheFile) {
    std::string log = tmp / "log";
    setenv("VISUAL", ("printf '<%s>' >> " + shell_word(log)).c_str(), 1);
    run_with_setting("e", "a b.txt", "", panels, 0);
    run_with_setting(("printf [%s] !f >> " + shell_word(log)).c_str(), "c", "", panels, 0);
    EXPECT_EQ(read_host_file(log), "<a b.txt>[" + left + "/c]");
}

using MenuRunTest = CommandsFixture;

// The !t line runs once per tagged file in listing order. Leading blanks and tabs are dropped, and
// the second line, with no !t, runs once after them.
TEST_F(MenuRunTest, TaggedPlaceholderRunsOncePerTaggedFile) {
    for (const char* n : {"a.txt", "b c.txt", "it's;x", "untagged"})
        make(left + "/" + n);
    read_directory(panels[0]);
    // Every entry except ".." and "untagged" is tagged, giving three.
    for (int k = 0; k < panels[0].count; k++)
        if (strcmp(panels[0].entries[k]->name, "untagged") != 0 &&
            strcmp(panels[0].entries[k]->name, "..") != 0)
            set_tag(panels[0], k, 1);
    ASSERT_EQ(panels[0].taggedCount, 3);
    std::string log = tmp / "log";
    UserMenuItem item;
    item.commands = {"  printf '<%s>' !t >> " + shell_word(log),
                     "\tprintf '|' >> " + shell_word(log)};
    run_menu_item(item, panels, 0);
    EXPECT_EQ(read_host_file(log), "<a.txt><b c.txt><it's;x>|");
}

// With no tags, !t stands for the file under the cursor and the line runs once.
TEST_F(MenuRunTest, WithoutTagsTheLineRunsOnceForTheCursorFile) {
    make(left + "/only.txt");
    read_directory(panels[0]);
    place_cursor_on_name(panels[0], "only.txt");
    std::string log = tmp / "log";
    UserMenuItem item;
    item.commands = {" printf '<%s>' !t >> " + shell_word(log)};
    run_menu_item(item, panels, 0);
    EXPECT_EQ(read_host_file(log), "<only.txt>");
}

// A cd line moves panel 0, and later lines run there, so "cd deeper" resolves from temp. pwd then
// writes into temp/deeper, and the empty last line is skipped.
TEST_F(MenuRunTest, CdLinesMoveThePanelAndTheLinesAfterThem) {
    mkdir((tmp / "temp").c_str(), 0755);
    mkdir((tmp / "temp/deeper").c_str(), 0755);
    UserMenuItem item;
    item.commands = {" cd " + tmp.path() + "/temp", " cd deeper", " pwd > where.txt", ""};
    run_menu_item(item, panels, 0);
    EXPECT_EQ(read_host_file(tmp / "temp/deeper/where.txt"), tmp / "temp/deeper" + "\n");
    EXPECT_EQ(std::string(panels[0].path), program_path(tmp / "temp/deeper"));
    EXPECT_EQ(panels[0].depth, -1);
}

// "start" is matched in any case after leading blanks, and the switches after it are skipped. A
// path such as "/bin/ls" or "/usr" stays in the rest. Words that only begin with "start" do not
// match.
TEST(StartPrefix, SwitchesAreSkipped) {
    struct Row {
        const char* command;
        bool isStart;
        const char* rest;
    } rows[] = {
        {"start /f  dir", true, "dir"},
        {"START /B /WIN prog arg", true, "prog arg"},
        {"start /f /bin/ls -l", true, "/bin/ls -l"},
        {"start /f /usr", true, "/usr"},
        {"  start x", true, "x"},
        {"start", true, ""},
        {"startx", false, ""},
        {"echo start", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        std::string rest;
        EXPECT_EQ(split_start_prefix(row.command, rest), row.isStart);
        // rest is compared only when a prefix was found.
        if (row.isStart) {
            EXPECT_EQ(rest, row.rest);
        }
    }
}

// "e" or "E" becomes VISUAL, else EDITOR, else vi; "list" becomes PAGER, else less. The rest of
// the line is kept. Other words, including "edit" and "lister", pass unchanged.
TEST(HostPrograms, OldEditorAndViewerNames) {
    PlatformState state({"VISUAL", "EDITOR", "PAGER"});
    unsetenv("VISUAL");
    unsetenv("EDITOR");
    unsetenv("PAGER");
    EXPECT_EQ(host_program_for("e readme.txt"), "vi readme.txt");
    EXPECT_EQ(host_program_for("list readme.txt"), "less readme.txt");
    setenv("EDITOR", "nano", 1);
    EXPECT_EQ(host_program_for("E 'a b'"), "nano 'a b'");
    setenv("VISUAL", "code -w", 1);
    EXPECT_EQ(host_program_for("e x"), "code -w x");
    setenv("PAGER", "most", 1);
    EXPECT_EQ(host_program_for("list x"), "most x");
    EXPECT_EQ(host_program_for("edit x"), "edit x");
    EXPECT_EQ(host_program_for("lister x"), "lister x");
}

// A page "dk.1" beside the given file is opened with "man -l", whether given dk.inf or dk.1.
// Without it the stem "dk" is looked up, and a bare name such as "ls" goes straight to man.
TEST(Manual, ManPageBesideTheProgram) {
    TempDir dir;
    write_host_file(dir / "dk.1", ".TH DK 1\n");
    set_drive_table({Drive{'C', "/", false}});
    EXPECT_EQ(manual_command(dir / "dk.inf"), "man -l " + dir / "dk.1");
    EXPECT_EQ(manual_command(dir / "dk.1"), "man -l " + dir / "dk.1");
    EXPECT_EQ(manual_command(dir / "gone.inf"), "man dk");
    EXPECT_EQ(manual_command("ls"), "man ls");
    // The drive table is emptied again after this test.
    set_drive_table({});
}

// A path written by vcd_result_text reads back unchanged, quotes included. An empty choice or one
// containing a newline reads back as -1.
TEST(VcdResult, WrittenAndReadBack) {
    struct Row {
        std::string chosen;
        int found;
        std::string path;
    } rows[] = {
        {"C:\\home\\ann", 1, "C:\\home\\ann"},
        {"D:\\", 1, "D:\\"},
        {"C:\\say \"hi\"\\x", 1, "C:\\say \"hi\"\\x"},
        {"", -1, ""},
        {"C:\\new\nline", -1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.chosen);
        std::string path;
        EXPECT_EQ(parse_vcd_result(vcd_result_text(row.chosen), path), row.found);
        if (row.found >= 0) {
            EXPECT_EQ(path, row.path);
        }
    }
    std::string path;
    // The drive letter is upper-cased, CRLF line ends are accepted, and the quoted second line
    // gives the rest of the path.
    EXPECT_EQ(parse_vcd_result("e:\r\n\"\\x\"\r\n", path), 1);
    EXPECT_EQ(path, "E:\\x");
    // Without a quoted second line the result is 0 with only the drive's root; a lone newline
    // gives -1.
    EXPECT_EQ(parse_vcd_result("E:\\ chosen\nno quote\n", path), 0);
    EXPECT_EQ(path, "E:\\");
    EXPECT_EQ(parse_vcd_result("\n", path), -1);
}

} // namespace
