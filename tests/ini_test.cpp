/*
 * Checks the ini settings reader and writer through their effect on the global settings,
 * associations and storedPaths records. Each IniTest gets a fresh temporary directory whose bin/dk
 * stands as the program path, so the default ini is bin/dk.ini, and SetUp and TearDown bring the
 * globals back to defaults by loading a file that does not exist. load_text writes a text as that
 * ini and does a full read of it. Later tests save with save_settings_to or save_settings and read
 * the bytes back, so both directions of the format are pinned down.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "config/ini.h"
#include "config/settings.h"
#include "core/base/pool.h"
#include "platform/drives.h"

namespace fs = std::filesystem;

namespace {

// A path that cannot be opened gives an empty string, since no characters reach the stream.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Binary mode writes "\r" and "\n" exactly as given, which the line-end cases in DamagedFiles
// depend on.
void write_file(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Each test gets its own directory with bin/ (the program's) and a config dir.
class IniTest : public ::testing::Test {
  protected:
    // The random number and the test name keep directories apart across runs and tests; cfg/ is
    // not created here, so ConfigDirWhenProgramDirIsNotWritable sees a config directory that the
    // save itself must make.
    void SetUp() override {
        std::random_device rd;
        dir = fs::temp_directory_path() /
              ("dk_ini_" + std::to_string(rd()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir / "bin");
        program = (dir / "bin" / "dk").string();
        config = (dir / "cfg" / "dk").string();
        ini = (dir / "bin" / "dk.ini").string();
        set_settings_location(program.c_str(), nullptr, config.c_str());
        set_settings_save_hook(nullptr);
        // Reading a missing file resets every setting to its default (DefaultsWithoutFile shows
        // this), so no test sees values left by another.
        load_settings_from((dir / "none.ini").string(), false);
    }
    void TearDown() override {
        // The location and the hook are cleared before the reset, so nothing set by a test reaches
        // the next one.
        set_settings_location(nullptr, nullptr, nullptr);
        set_settings_save_hook(nullptr);
        load_settings_from((dir / "none.ini").string(), false);
        fs::remove_all(dir);
    }
    // Reads text as the ini file (a full read).
    SettingsLoadResult load_text(const std::string& text, int rows = 25, int columns = 80) {
        // rows and columns are the current screen size, against which the read decides whether a
        // video mode change is wanted.
        write_file(ini, text);
        return load_settings_from(ini, false, rows, columns);
    }

    fs::path dir;
    std::string program, config, ini;
};

// The exact directive block settings_text gives for defaults, in name order; %MANUAL% stands where
// the program-derived manual path goes, and the trailing blanks after "start /f" and after the
// colours are part of the expected text.
const char* const default_directive_lines =
    "autosave=off\nbackground=start /f \nclock=off\ncodepage=0\nconfirmations=0\neditor=\n"
    "editor2=e\nfullscreen=on\nmanual=%MANUAL%\nhidden=off\nleft=\nright=\nleftfilter=*\n"
    "rightfilter=*\nleftsort=name\nrightsort=name\nleftstyle=full\nrightstyle=full\n"
    "leftshowing=on\nrightshowing=on\nlefttype=files\nrighttype=files\nlines=0\nmouspeed=8\n"
    "numlock=off\npathprompt=on\npmclip=on\nsaver=0\nscrolldelay=0\nstickyalt=on\n"
    "tagdirs=off\ntimemode=12\ntreedir=\nuse132=off\nviewer=\nviewer2=list\n"
    "colours=27 48 30 62 26 32 7 112 79 48 3 63 48 15 14 7 27 48 \n";

TEST_F(IniTest, DefaultsWithoutFile) {
    // A missing file is not an error: fileRead stays false and no message is produced.
    SettingsLoadResult r = load_settings_from((dir / "missing.ini").string(), false);
    EXPECT_FALSE(r.fileRead);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_FALSE(r.changeVideoMode);
    EXPECT_FALSE(settings.autosave);
    EXPECT_STREQ(settings.background, "start /f ");
    EXPECT_STREQ(settings.editor2, "e");
    EXPECT_STREQ(settings.viewer2, "list");
    EXPECT_STREQ(settings.leftfilter, "*");
    std::string manual;
    // The manual default is the program path with ".inf", turned into drive form, so it begins
    // with "C:\".
    ASSERT_TRUE(to_program_path(program + ".inf", manual));
    EXPECT_EQ(manual.substr(0, 3), "C:\\");
    EXPECT_EQ(settings.manual, manual);
    EXPECT_TRUE(settings.fullscreen && settings.leftshowing && settings.rightshowing);
    EXPECT_TRUE(settings.pathprompt && settings.pmclip && settings.stickyalt);
    EXPECT_EQ(settings.timemode, 12);
    EXPECT_EQ(settings.mouspeed, 8);
    EXPECT_EQ(0, std::memcmp(settings.colours, default_colours, COLOUR_SLOT_COUNT));
    EXPECT_EQ(settings.colours[COLOUR_ERRORS], 0x4F);
    EXPECT_EQ(settings.colours[COLOUR_CLOCK], 0x30);
    EXPECT_STREQ(colour_slot_names[COLOUR_MENU_QUICK_KEY], "Menu Quick Key");
    EXPECT_EQ(associations.count, 0);
    for (char* p : storedPaths.slot)
        EXPECT_EQ(p, nullptr);
    // The file written for the defaults: empty line, 37 directives, empty line.
    std::string expected = "\n" + std::string(default_directive_lines) + "\n";
    // 8 is the length of "%MANUAL%".
    expected.replace(expected.find("%MANUAL%"), 8, manual);
    EXPECT_EQ(settings_text(), expected);
}

// One single-line ini: holds checks the global records after the read, and what labels a failure.
struct LineCase {
    const char* text;
    std::function<bool()> holds;
    const char* what;
};

// Each case is read alone by a full read, so values and associations from the previous case are
// reset first; that is why "leftsort=bogus" and "timemode=24h" can expect the defaults 0 and 12.
TEST_F(IniTest, DirectiveValues) {
    const LineCase cases[] = {
        {"AutoSave=ON", [] { return settings.autosave; }, "names and on ignore case"},
        {"pathprompt=yes", [] { return !settings.pathprompt; }, "anything but on is off"},
        {"clock = on ", [] { return settings.clock; }, "blanks around name and value"},
        {"subshell=off", [] { return !settings.subshell; }, "a host setting"},
        {"timemode=24", [] { return settings.timemode == 24; }, "24"},
        {"timemode=12h", [] { return settings.timemode == 12; }, "12h"},
        {"timemode=24h", [] { return settings.timemode == 12; }, "24h is not 24"},
        {"leftsort=RSize", [] { return settings.leftsort == 8; }, "sort name"},
        {"leftsort=bogus", [] { return settings.leftsort == 0; }, "unknown name"},
        {"rightstyle=TREE", [] { return settings.rightstyle == 3; }, "style"},
        {"lefttype=info", [] { return settings.lefttype == 1; }, "type"},
        {"left=c:\\work", [] { return !std::strcmp(settings.left, "C:\\work"); }, "colon in value"},
        {"right=d:", [] { return !std::strcmp(settings.right, "D:"); }, "right upper-cased"},
        {"EDITOR2 = vi -x", [] { return !std::strcmp(settings.editor2, "vi -x"); }, "string"},
        {"background=  cmd /c  ", [] { return !std::strcmp(settings.background, "cmd /c"); },
         "trim"},
        {"treedir=", [] { return !std::strcmp(settings.treedir, ""); }, "empty string"},
        {"lines=99999", [] { return settings.lines == 32767; }, "huge number"},
        {"lines=-99999", [] { return settings.lines == -32768; }, "huge negative"},
        {"codepage=850abc", [] { return settings.codepage == 850; }, "leading integer"},
        {"saver=abc", [] { return settings.saver == 0; }, "no digits"},
        {"scrolldelay=+15", [] { return settings.scrolldelay == 15; }, "sign"},
        {"confirmations=31", [] { return settings.confirmations == 31; }, "bits"},
        {"mouspeed=0", [] { return settings.mouspeed == 8; }, "mouspeed 0"},
        {"mouspeed=1001", [] { return settings.mouspeed == 8; }, "mouspeed 1001"},
        {"mouspeed=1000", [] { return settings.mouspeed == 1000; }, "mouspeed 1000"},
        {"mouspeed=-3", [] { return settings.mouspeed == 8; }, "mouspeed negative"},
        {"colours=1 2",
         [] {
             // Colours fill from slot 0; the 16 slots after the two given keep their defaults.
             return settings.colours[0] == 1 && settings.colours[1] == 2 &&
                    !std::memcmp(settings.colours + 2, default_colours + 2, 16);
         },
         "two colours"},
        {"colours=200 -1 x 5",
         [] {
             // Values are kept to seven bits: 200 becomes 72 (200 - 128) and -1 becomes 127;
             // reading stops at "x", so slot 2 and later keep their defaults.
             return settings.colours[0] == 72 && settings.colours[1] == 127 &&
                    settings.colours[2] == default_colours[2];
         },
         "masked, stops at text"},
        {"colours=99999999999999999999 1",
         [] { return settings.colours[0] == 127 && settings.colours[1] == 1; }, "huge colour"},
        {"colours=1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19",
         [] { return settings.colours[17] == 18; }, "18 at most"},
        {"d3=c:\\os2",
         [] { return storedPaths.slot[3] && !std::strcmp(storedPaths.slot[3], "C:\\os2"); },
         "stored path"},
        {"D0 = e:\\",
         [] { return storedPaths.slot[0] && !std::strcmp(storedPaths.slot[0], "E:\\"); },
         "stored path name ignores case"},
        {"*.txt: e",
         [] {
             // The pattern is the text before the colon and the command the text after it, with
             // the blank after the colon dropped.
             return associations.count == 1 &&
                    !std::strcmp(associations.items[0].pattern, "*.txt") &&
                    !std::strcmp(associations.items[0].command, "e");
         },
         "association"},
        {"*.c:cc -c !f: x",
         [] {
             // Only the first colon splits, so "!f:" stays in the command.
             return associations.count == 1 &&
                    !std::strcmp(associations.items[0].command, "cc -c !f: x");
         },
         "association splits at the first colon"},
        {"just some words", [] { return associations.count == 0; }, "plain line ignored"},
    };
    // No case may produce a message: a plain line without "=" or a colon is ignored quietly.
    for (const LineCase& c : cases) {
        SettingsLoadResult r = load_text(std::string(c.text) + "\n");
        EXPECT_TRUE(c.holds()) << c.what << ": " << c.text;
        EXPECT_TRUE(r.messages.empty()) << c.text;
    }
}

TEST_F(IniTest, LongBadDirectiveIsCutInItsMiddle) {
    // A damaged file: one line of thousands of characters before an "=".
    std::string garbage = "GARBAGE" + std::string(3000, 'x') + "TAIL";
    SettingsLoadResult r = load_text("clock=on\n\n" + garbage + "=1\nhidden=on\n");
    ASSERT_EQ(r.messages.size(), 1u);
    const std::string& m = r.messages[0];
    EXPECT_LE(int(m.size()), INI_MESSAGE_WIDTH);
    EXPECT_EQ(m.rfind("Bad directive (GARBAGE", 0), 0u) << m;
    EXPECT_NE(m.find("x...x"), std::string::npos) << m;
    EXPECT_EQ(m.substr(m.size() - 23), "TAIL) in dk.ini, line 3") << m;
}

// Line by line: foo is unknown, plain text is skipped, d3 gets a value without a drive, d12 is not
// a slot and "=x" has no name; the blank line still counts towards lineCount.
TEST_F(IniTest, BadDirectivesNameTheLine) {
    SettingsLoadResult r =
        load_text("foo=1\n\nplain text\nclock=on\nd3=os2\nd12=c:\\\n=x\nhidden=on\n");
    EXPECT_TRUE(r.fileRead);
    EXPECT_EQ(r.lineCount, 8);
    EXPECT_EQ(r.badDirectives, 4);
    ASSERT_EQ(r.messages.size(), 4u);
    EXPECT_EQ(r.messages[0], "Bad directive (foo) in dk.ini, line 1");
    EXPECT_EQ(r.messages[1], "Bad directive (d3) in dk.ini, line 5");
    EXPECT_EQ(r.messages[2], "Bad directive (d12) in dk.ini, line 6");
    EXPECT_EQ(r.messages[3], "Bad directive () in dk.ini, line 7");
    EXPECT_TRUE(settings.clock);
    EXPECT_TRUE(settings.hidden); // the rest of the file is still read
    // The rejected d3 value leaves its slot empty.
    EXPECT_EQ(storedPaths.slot[3], nullptr);
}

// Messages name dk.ini whatever path was read.
TEST_F(IniTest, AnIniNamedElsewhereStillSaysDkIni) {
    std::string other = (dir / "other.cfg").string();
    write_file(other, "nosuch=1\n");
    SettingsLoadResult r = load_settings_from(other, false);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0], "Bad directive (nosuch) in dk.ini, line 1");
}

// One damaged file and the counts its full read must give.
struct DamagedCase {
    const char* what;
    std::string text;
    int lines;    // lines counted
    int bad;      // bad directive lines
    bool clockOn; // clock=on placed in the text was applied
};

// Two lines longer than any kept line are read without a report, so in "overlong directive name"
// the one bad directive is zz=1. "\n\r" counts as one line end, a lone "\r" ends a line too, and a
// lone ":" is not reported.
TEST_F(IniTest, DamagedFiles) {
    std::string longLine(10000, 'x');
    const char binaryBytes[] = "\x00\x01\xff=\xfe\x00\x02\nclock=on\n";
    std::string binary(binaryBytes, sizeof binaryBytes - 1);
    std::string manyBad;
    for (int i = 0; i < 300; ++i)
        manyBad += "k" + std::to_string(i) + "=v\n";
    const DamagedCase cases[] = {
        {"binary bytes with NULs", binary, 2, 1, true},
        {"overlong line without =", longLine + "=1\nclock=on\n", 2, 0, true},
        {"overlong directive name", longLine + std::string(10, 'y') + "=1\nclock=on\nzz=1\n", 3, 1,
         true},
        {"missing =", "clock on\nhidden on\n", 2, 0, false},
        {"CR LF line ends", "clock=on\r\nhidden=on\r\n", 2, 0, true},
        {"LF CR line ends", "clock=on\n\rhidden=on\n\r", 2, 0, true},
        {"CR line ends", "hidden=on\rclock=on\r", 2, 0, true},
        {"no final line end", "hidden=on\nclock=on", 2, 0, true},
        {"empty file", "", 0, 0, false},
        {"only blank lines", "\n\n\n", 3, 0, false},
        {"many bad directives", manyBad + "clock=on\n", 301, 300, true},
        {"equals only", "=\n==\nclock=on\n", 3, 2, true},
        {"colon only", ":\nclock=on\n", 2, 0, true},
    };
    for (const DamagedCase& c : cases) {
        SettingsLoadResult r = load_text(c.text);
        EXPECT_TRUE(r.fileRead) << c.what;
        EXPECT_EQ(r.lineCount, c.lines) << c.what;
        EXPECT_EQ(r.badDirectives, c.bad) << c.what;
        // badDirectives counts every bad line while messages stop at INI_MESSAGES_MAX, so 300 bad
        // lines give the capped number of messages.
        EXPECT_EQ(int(r.messages.size()), std::min(c.bad, INI_MESSAGES_MAX)) << c.what;
        EXPECT_EQ(settings.clock, c.clockOn) << c.what;
        // The bound shows that no message carries a whole 10000-character line.
        for (const std::string& m : r.messages)
            EXPECT_LT(m.size(), 4200u) << c.what;
    }
}

// The expected length is INI_LINE_MAX less the five characters of "left=", and the next line is
// still read.
TEST_F(IniTest, OverlongValueKeepsItsStart) {
    std::string value = "C:\\" + std::string(6000, 'a');
    load_text("left=" + value + "\nclock=on\n");
    EXPECT_EQ(std::strlen(settings.left), size_t(INI_LINE_MAX - 5));
    EXPECT_TRUE(settings.clock);
}

// Of 105 lines only the first MAX_ASSOCIATIONS are kept, in file order; "file.42" matches "*.42"
// and "file.200" matches nothing kept.
TEST_F(IniTest, AtMostHundredAssociations) {
    std::string text;
    for (int i = 0; i < 105; ++i)
        text += "*." + std::to_string(i) + ": run " + std::to_string(i) + "\n";
    load_text(text);
    ASSERT_EQ(associations.count, MAX_ASSOCIATIONS);
    EXPECT_STREQ(associations.items[0].pattern, "*.0");
    EXPECT_STREQ(associations.items[99].command, "run 99");
    const Association* a = find_association(associations, "file.42");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->command, "run 42");
    EXPECT_EQ(find_association(associations, "file.200"), nullptr);
}

// A read with true replaces only the associations: clock stays on and bogus=1 gives no message; a
// read that fails keeps the old list.
TEST_F(IniTest, AssociationReReadLeavesDirectives) {
    load_text("clock=on\n*.txt: e\n");
    write_file(ini, "clock=off\nbogus=1\n*.doc: view\n*.c: e\n");
    SettingsLoadResult r = load_settings_from(ini, true);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_TRUE(settings.clock);
    ASSERT_EQ(associations.count, 2);
    EXPECT_STREQ(associations.items[0].pattern, "*.doc");
    // A file that cannot be read keeps the list.
    load_settings_from((dir / "gone.ini").string(), true);
    EXPECT_EQ(associations.count, 2);
}

// Puts a value other than the default into every field.
void set_everything() {
    settings.autosave = true;
    set_setting_string(settings.background, "detach");
    settings.clock = true;
    settings.codepage = 850;
    settings.confirmations = 21;
    set_setting_string(settings.editor, "vim");
    set_setting_string(settings.editor2, "nano");
    settings.fullscreen = false;
    set_setting_string(settings.manual, "/usr/share/dk/dk.1");
    settings.hidden = true;
    set_setting_string(settings.left, "C:\\home");
    set_setting_string(settings.right, "D:\\data dir");
    set_setting_string(settings.leftfilter, "*.c *.h !*.o");
    set_setting_string(settings.rightfilter, "a=b: c");
    settings.leftsort = 3;
    settings.rightsort = 8;
    settings.leftstyle = 2;
    settings.rightstyle = 3;
    settings.leftshowing = false;
    settings.rightshowing = false;
    settings.lefttype = 1;
    settings.righttype = 1;
    settings.lines = 50;
    settings.mouspeed = 12;
    settings.numlock = true;
    settings.pathprompt = false;
    settings.pmclip = false;
    settings.saver = 5;
    settings.scrolldelay = -7;
    settings.stickyalt = false;
    settings.tagdirs = true;
    settings.timemode = 24;
    set_setting_string(settings.treedir, "C:\\trees");
    settings.use132 = true;
    set_setting_string(settings.viewer, "less");
    set_setting_string(settings.viewer2, "more");
    for (int i = 0; i < COLOUR_SLOT_COUNT; ++i)
        settings.colours[i] = uint8_t(i * 7);
    add_association(associations, "*.txt", "e !f");
    add_association(associations, "[a-c]*.doc", "view !f: !p");
    set_stored_path(storedPaths, 0, "C:\\");
    set_stored_path(storedPaths, 9, "E:\\deep\\path");
}

// Saves, overwrites the records with defaults, reads the file back and compares the whole settings
// text. The file starts with the associations, then a blank line and the directives, with the
// stored paths after a further blank line.
TEST_F(IniTest, RoundTripGivesTheSameSettings) {
    set_everything();
    Settings before = settings;
    std::string beforeText = settings_text();
    ASSERT_TRUE(save_settings_to(ini));
    std::string firstFile = read_file(ini);
    // Scribble over the record, then read the file back.
    load_settings_from((dir / "none.ini").string(), false);
    ASSERT_NE(settings_text(), beforeText);
    SettingsLoadResult r = load_settings_from(ini, false);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(settings_text(), beforeText);
    EXPECT_EQ(settings.codepage, before.codepage);
    EXPECT_EQ(settings.scrolldelay, -7);
    EXPECT_EQ(settings.rightsort, 8);
    EXPECT_STREQ(settings.rightfilter, "a=b: c");
    EXPECT_EQ(0, std::memcmp(settings.colours, before.colours, COLOUR_SLOT_COUNT));
    ASSERT_EQ(associations.count, 2);
    EXPECT_STREQ(associations.items[1].command, "view !f: !p");
    ASSERT_NE(storedPaths.slot[9], nullptr);
    EXPECT_STREQ(storedPaths.slot[9], "E:\\deep\\path");
    // A slot never set stays empty after the read.
    EXPECT_EQ(storedPaths.slot[5], nullptr);
    // Saving again without changes gives the same bytes.
    ASSERT_TRUE(save_settings_to(ini));
    // The second save must give the first file's bytes, so saving after reading is stable.
    EXPECT_EQ(read_file(ini), firstFile);
    EXPECT_EQ(firstFile.rfind("*.txt: e !f\n[a-c]*.doc: view !f: !p\n\nautosave=on\n", 0), 0u);
    EXPECT_NE(firstFile.find("\n\nd0=C:\\\nd9=E:\\deep\\path\n"), std::string::npos);
}

// subshell is left out of the text at its default of on and written only as off, which is then
// read back.
TEST_F(IniTest, HostSettingIsWrittenOnlyOffItsDefault) {
    ASSERT_TRUE(settings.subshell);
    EXPECT_EQ(settings_text().find("subshell"), std::string::npos);
    settings.subshell = false;
    ASSERT_TRUE(save_settings_to(ini));
    EXPECT_NE(read_file(ini).find("\nsubshell=off\n"), std::string::npos);
    settings.subshell = true;
    load_settings_from(ini, false);
    EXPECT_FALSE(settings.subshell);
}

// Saving defaults, reading and saving again differs only where the value trim removes a trailing
// blank; 10 is the length of "start /f \n".
TEST_F(IniTest, DefaultsRoundTrip) {
    ASSERT_TRUE(save_settings_to(ini));
    std::string first = read_file(ini);
    load_settings_from(ini, false);
    // The blank after "start /f" does not survive the trim of the value.
    EXPECT_STREQ(settings.background, "start /f");
    ASSERT_TRUE(save_settings_to(ini));
    std::string second = read_file(ini);
    std::string expected = first;
    expected.replace(expected.find("start /f \n"), 10, "start /f\n");
    EXPECT_EQ(second, expected);
}

TEST_F(IniTest, LineBreaksInValuesCannotMakeLines) {
    // Each value gets a line break: after the save and read, the editor's break has become a blank
    // inside its one line, and the stored path with a break is not restored.
    set_setting_string(settings.editor, "vi\nautosave=on");
    add_association(associations, "*.x", "run\r\nclock=on");
    set_stored_path(storedPaths, 4, "C:\\odd\nname");
    ASSERT_TRUE(save_settings_to(ini));
    SettingsLoadResult r = load_settings_from(ini, false);
    // The association line holds "=" now, so it reads as one bad directive, not as "clock=on".
    EXPECT_EQ(r.badDirectives, 1);
    EXPECT_FALSE(settings.autosave);
    EXPECT_FALSE(settings.clock);
    EXPECT_STREQ(settings.editor, "vi autosave=on");
    EXPECT_EQ(storedPaths.slot[4], nullptr);
}

// The save keeps the associations found in the file on disk, including one added after the read,
// while the directives come from memory.
TEST_F(IniTest, SaveKeepsAssociationsEditedInTheFile) {
    load_text("*.txt: e\nclock=on\n");
    // The user edits the file ("Edit Associations") while the program runs.
    write_file(ini, "*.txt: e\n*.md: glow\nclock=off\n");
    settings.hidden = true;
    ASSERT_TRUE(save_settings_to(ini));
    std::string text = read_file(ini);
    EXPECT_EQ(text.rfind("*.txt: e\n*.md: glow\n\nautosave=off\n", 0), 0u) << text;
    EXPECT_NE(text.find("clock=on\n"), std::string::npos); // the program's settings win
    EXPECT_NE(text.find("hidden=on\n"), std::string::npos);
}

// Global, so the hook lambda needs no capture.
Settings* hookSaw = nullptr;

// The hook runs during the save on the live settings record, and what it changes is what gets
// written; leftstyle 2 is written as "wide".
TEST_F(IniTest, SaveHookTakesPanelState) {
    set_settings_save_hook([](Settings& s) {
        hookSaw = &s;
        s.leftstyle = 2;
        s.rightshowing = false;
    });
    ASSERT_TRUE(save_settings_to(ini));
    EXPECT_EQ(hookSaw, &settings);
    std::string text = read_file(ini);
    EXPECT_NE(text.find("leftstyle=wide\n"), std::string::npos);
    EXPECT_NE(text.find("rightshowing=off\n"), std::string::npos);
}

// Both failures return false and leave the paths as they were.
TEST_F(IniTest, FailedSaveLeavesNothingBehind) {
    // The directory holding the file is a regular file: nothing can be written.
    write_file(dir / "plain", "x");
    EXPECT_FALSE(save_settings_to((dir / "plain" / "dk.ini").string()));
    EXPECT_EQ(read_file(dir / "plain"), "x");
    // The ini path is a directory: it is not replaced, and no temporary file stays.
    fs::create_directories(dir / "isdir");
    EXPECT_FALSE(save_settings_to((dir / "isdir").string()));
    EXPECT_TRUE(fs::is_directory(dir / "isdir"));
    // No entry with ".isdir" in its name may be left in the directory.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".isdir"), std::string::npos) << e.path();
}

// The replaced file keeps its 0640 permissions, and bin/ holds only dk.ini afterwards.
TEST_F(IniTest, SaveReplacesThroughTemporaryFile) {
    write_file(ini, "clock=on\n");
    fs::permissions(ini, fs::perms(0640));
    load_settings_from(ini, false);
    ASSERT_TRUE(save_settings_to(ini));
    EXPECT_EQ(fs::status(ini).permissions() & fs::perms::all, fs::perms(0640));
    int entries = 0;
    for (const auto& e : fs::directory_iterator(dir / "bin")) {
        ++entries;
        EXPECT_EQ(e.path().filename(), "dk.ini");
    }
    EXPECT_EQ(entries, 1);
}

// Saving through a symbolic link leaves the link in place and writes the file it points to.
TEST_F(IniTest, SaveThroughLinkUpdatesTarget) {
    fs::create_directories(dir / "dotfiles");
    fs::path target = dir / "dotfiles" / "dk.ini";
    write_file(target, "clock=on\n");
    fs::create_symlink(target, ini);
    load_settings_from(ini, false);
    settings.hidden = true;
    ASSERT_TRUE(save_settings_to(ini));
    EXPECT_TRUE(fs::is_symlink(ini));
    EXPECT_NE(read_file(target).find("hidden=on\n"), std::string::npos);
}

// With no name given, reading, writing and the last path used are all bin/dk.ini beside the
// program.
TEST_F(IniTest, FileBesideTheProgram) {
    EXPECT_EQ(settings_file_path(false), ini);
    EXPECT_EQ(settings_file_path(true), ini);
    EXPECT_EQ(settings_last_path(), ini);
    settings.clock = true;
    ASSERT_TRUE(save_settings());
    load_settings(false);
    EXPECT_TRUE(settings.clock);
}

// The program's directory does not exist, so the config directory is used; the save creates it,
// since SetUp never did.
TEST_F(IniTest, ConfigDirWhenProgramDirIsNotWritable) {
    std::string missingProgram = (dir / "nodir" / "dk").string();
    set_settings_location(missingProgram.c_str(), nullptr, config.c_str());
    std::string expected = config + "/dk.ini";
    EXPECT_EQ(settings_file_path(false), expected);
    settings.hidden = true;
    ASSERT_TRUE(save_settings());
    EXPECT_TRUE(fs::exists(expected));
    load_settings(false);
    EXPECT_TRUE(settings.hidden);
}

// A named ini is read and written in place of the one beside the program, which is never created.
TEST_F(IniTest, IniNamedOnTheCommandLine) {
    std::string named = (dir / "mine.ini").string();
    write_file(named, "clock=on\n");
    set_settings_location(program.c_str(), named.c_str(), config.c_str());
    load_settings(false);
    EXPECT_TRUE(settings.clock);
    EXPECT_EQ(settings_last_path(), named);
    settings.hidden = true;
    ASSERT_TRUE(save_settings());
    EXPECT_NE(read_file(named).find("hidden=on\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(ini));
    // A switch is no ini name.
    set_settings_location(program.c_str(), "/E", config.c_str());
    EXPECT_EQ(settings_file_path(false), ini);
    // A name that cannot be read falls back to the default for reading.
    std::string absent = (dir / "absent.ini").string();
    set_settings_location(program.c_str(), absent.c_str(), config.c_str());
    EXPECT_EQ(settings_file_path(false), ini);
    EXPECT_EQ(settings_file_path(true), absent);
}

// An argument is a switch when it starts with "/" and has no further "/", so a lone "/" is one and
// any path is not; null is not a switch.
TEST(SwitchArgument, SlashAndNoFurtherSlash) {
    const std::pair<const char*, bool> cases[] = {
        {"/E", true},        {"/v", true},      {"/x", true},
        {"/", true},         {"dk.ini", false}, {"/home/ann/dk.ini", false},
        {"./dk.ini", false}, {"", false},
    };
    for (const auto& [arg, expected] : cases)
        EXPECT_EQ(is_switch_argument(arg), expected) << arg;
    EXPECT_FALSE(is_switch_argument(nullptr));
}

// Only an extension on the last path part is replaced, so the dot in "a.b" stays and a bare name
// gives a bare ini name.
TEST_F(IniTest, ProgramNameGivesIniName) {
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/dk/dk", "/opt/dk/dk.ini"},
        {"/opt/dk/dk.exe", "/opt/dk/dk.ini"},
        {"/opt/a.b/dk", "/opt/a.b/dk.ini"},
        {"dk", "dk.ini"},
    };
    for (const auto& [prog, expected] : cases) {
        set_settings_program_path(prog);
        EXPECT_EQ(program_file_path(".ini"), expected);
    }
}

// A change is asked for when the ini wants more rows or 132 columns that the screen lacks; lines
// of 0 or below keep the current rows, and a 43 by 200 screen asks for no change even though
// wantedColumns reads 132.
TEST_F(IniTest, VideoModeRequest) {
    struct Case {
        const char* text;
        int rows, columns;
        bool change;
        int wantRows, wantColumns;
    } cases[] = {
        {"lines=0\n", 25, 80, false, 25, 80},
        {"lines=50\n", 25, 80, true, 50, 80},
        {"lines=50\n", 50, 80, false, 50, 80},
        {"use132=on\n", 25, 80, true, 25, 132},
        {"use132=on\n", 25, 132, false, 25, 132},
        {"use132=on\nlines=43\n", 43, 200, false, 43, 132},
        {"lines=-5\n", 30, 100, false, 30, 100},
    };
    for (const Case& c : cases) {
        SettingsLoadResult r = load_text(c.text, c.rows, c.columns);
        EXPECT_EQ(r.changeVideoMode, c.change) << c.text << c.rows;
        EXPECT_EQ(r.wantedRows, c.wantRows) << c.text;
        EXPECT_EQ(r.wantedColumns, c.wantColumns) << c.text;
    }
}

// Strings read from the file must lie inside the committed part of the program pool, and the pool
// must pass its own check afterwards.
TEST_F(IniTest, StringsStayInThePool) {
    load_text("editor=vim\n*.a: b\nd1=C:\\x\n");
    const Pool& pool = program_pool();
    for (const char* p :
         {settings.editor, settings.manual, associations.items[0].command, storedPaths.slot[1]}) {
        EXPECT_GE(p, pool.base);
        EXPECT_LT(p, pool.base + pool.committed);
    }
    EXPECT_TRUE(pool_check(pool));
}

} // namespace

// settings_text writes sort modes by name; 9 has no name of its own and is written like 4.
TEST_F(IniTest, SortModesAreWrittenByTheirNames) {
    struct Case {
        int32_t mode;
        const char* line;
    } cases[] = {{0, "leftsort=name\n"},
                 {4, "leftsort=unsorted\n"},
                 {8, "leftsort=rsize\n"},
                 {9, "leftsort=unsorted\n"}}; // reversed unsorted stays unsorted
    for (const Case& c : cases) {
        settings.leftsort = c.mode;
        EXPECT_NE(settings_text().find(c.line), std::string::npos) << c.mode;
    }
}
