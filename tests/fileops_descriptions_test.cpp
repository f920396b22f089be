// descript.ion lines and the files kept in step with copies and deletions.
#include "fileops/descriptions.h"
#include "fileops_fixture.h"

using namespace fixture;

namespace {

TEST(DescriptionLine, Parsing) {
    struct Case {
        std::string line;
        bool ok;
        std::string name, text;
    };
    // A name ends at the first blank or tab, leading blanks are skipped, and the text keeps its
    // line end. A quoted name may hold blanks. An unclosed quote stays part of a plain name. A
    // name alone gives empty text. A line of only blanks or only a line end gives false.
    const Case cases[] = {
        {"readme.txt Read me first\r\n", true, "readme.txt", "Read me first\r\n"},
        {"   indented   text with  blanks\n", true, "indented", "text with  blanks\n"},
        {"\"my file.txt\" quoted name\r\n", true, "my file.txt", "quoted name\r\n"},
        {"\"unclosed name\r\n", true, "\"unclosed", "name\r\n"},
        {"lonely", true, "lonely", ""},
        {"tab\tseparated\r\n", true, "tab", "separated\r\n"},
        {"   \r\n", false, "", ""},
        {"\r\n", false, "", ""},
    };
    for (const Case& c : cases) {
        std::string name, text;
        EXPECT_EQ(parse_description_line(c.line, name, text), c.ok) << c.line;
        // Outputs are not checked when parsing fails.
        if (!c.ok) continue;
        EXPECT_EQ(name, c.name) << c.line;
        EXPECT_EQ(text, c.text) << c.line;
    }
}

TEST(DescriptionLine, Formatting) {
    EXPECT_EQ(format_description_line("a.txt", "text\r\n"), "a.txt text\r\n");
    EXPECT_EQ(format_description_line("my file", "text\r\n"), "\"my file\" text\r\n");
    // Text without a line end gets CRLF added, and a name with a blank is quoted.
    EXPECT_EQ(format_description_line("last", "no end"), "last no end\r\n");
    // Found by fuzzing: a TAB or CR in a name ended it when the line was read back.
    for (const std::string name : {"tab\there", "cr\rthere", "vt\vthere"}) {
        std::string line = format_description_line(name, "text\r\n"), parsed, text;
        EXPECT_EQ(line, "\"" + name + "\" text\r\n");
        ASSERT_TRUE(parse_description_line(line, parsed, text));
        EXPECT_EQ(parsed, name);
        EXPECT_EQ(text, "text\r\n");
    }
}

using DescriptionFiles = TempDirTest;

TEST_F(DescriptionFiles, CopyQuotesANameWithABlankAndHidesTheFile) {
    mkdir((tmp / "src").c_str(), 0755);
    mkdir((tmp / "dst").c_str(), 0755);
    write_file(tmp / "src/descript.ion", "other x\r\n\"my file.txt\" the spaced one\r\n");
    write_file(tmp / "dst/descript.ion", "kept line\r\n");
    DescriptionFile d = open_descriptions(P("src"));
    ASSERT_TRUE(d.open);
    // The line for my file.txt is appended after dst's existing line with its name quoted, and
    // src's descriptions file is left as it was.
    copy_description(P("src/my file.txt"), P("dst/my file.txt"), &d);
    EXPECT_EQ(read_file(tmp / "dst/descript.ion"),
              "kept line\r\n\"my file.txt\" the spaced one\r\n");
    EXPECT_EQ(read_file(tmp / "src/descript.ion"), "other x\r\n\"my file.txt\" the spaced one\r\n");
    // The attribute check runs only where user xattrs work. Of the three bits, only hidden may be
    // set.
    if (has_user_xattrs(tmp.path())) {
        FileInfo info;
        ASSERT_EQ(query_path_info(P("dst/descript.ion"), info), 0);
        EXPECT_EQ(info.attributes & (ATTR_HIDDEN | ATTR_READONLY | ATTR_SYSTEM), ATTR_HIDDEN);
    }
}

TEST_F(DescriptionFiles, NamesMatchExactlyFirstThenInAnyCase) {
    // On the host README and readme are two files, each with its own line.
    write_file(tmp / "descript.ion", "README upper\r\nreadme second\r\nz last");
    DescriptionFile d = open_descriptions(program(tmp.path()));
    // "readme" matches its own line exactly although README comes first, so the copy takes the
    // text "second".
    copy_description(P("readme"), P("copy"), &d);
    // A last line without its line end gets one before the new line.
    EXPECT_EQ(read_file(tmp / "descript.ion"),
              "README upper\r\nreadme second\r\nz last\r\ncopy second\r\n");
    // "Z" has no exact match and falls back to the case-insensitive "z last".
    copy_description(P("Z"), P("copy2"), &d);
    EXPECT_EQ(read_file(tmp / "descript.ion"),
              "README upper\r\nreadme second\r\nz last\r\ncopy second\r\ncopy2 last\r\n");
    // "ReadMe" matches nothing exactly, so the first case-insensitive match, the README line, is
    // removed. The call returns 0 because lines remain.
    EXPECT_EQ(remove_description(P("ReadMe"), &d), 0);
    EXPECT_EQ(read_file(tmp / "descript.ion"),
              "readme second\r\nz last\r\ncopy second\r\ncopy2 last\r\n");
}

TEST_F(DescriptionFiles, HostNamesAreStoredWithTheirOwnBytes) {
    // A backslash and a tab in a name; a line break cannot be held by a line.
    write_file(tmp / "descript.ion", "\"a\\b\tc\" odd one\r\n");
    DescriptionFile d = open_descriptions(program(tmp.path()));
    // Program paths carry a host backslash as "/".
    std::string dir = program(tmp.path()) + "\\";
    // The slash in "x/y z" becomes a backslash in the stored name, which is quoted because of its
    // blank.
    copy_description(dir + "a/b\tc", dir + "x/y z", &d);
    EXPECT_EQ(read_file(tmp / "descript.ion"), "\"a\\b\tc\" odd one\r\n\"x\\y z\" odd one\r\n");
    // A target name with a line break adds no line, so the file stays unchanged.
    copy_description(dir + "a/b\tc", dir + "line\nbreak", &d);
    EXPECT_EQ(read_file(tmp / "descript.ion"), "\"a\\b\tc\" odd one\r\n\"x\\y z\" odd one\r\n");
}

TEST_F(DescriptionFiles, NoStreamNoCopyAndMissingFileIsQuiet) {
    write_file(tmp / "descript.ion", "a text\r\n");
    // A null stream copies nothing.
    copy_description(P("a"), P("b"), nullptr);
    EXPECT_EQ(read_file(tmp / "descript.ion"), "a text\r\n");
    // A directory that does not exist gives a stream with open false, and copying or removing
    // through it changes nothing.
    DescriptionFile none = open_descriptions(P("nowhere"));
    EXPECT_FALSE(none.open);
    copy_description(P("nowhere/a"), P("b"), &none);
    EXPECT_EQ(remove_description(P("nowhere/a"), nullptr), 0);
    EXPECT_EQ(read_file(tmp / "descript.ion"), "a text\r\n");
}

TEST_F(DescriptionFiles, RemovingTheLastLineDeletesTheFileAndClosesTheStream) {
    write_file(tmp / "descript.ion", "only line\r\n");
    DescriptionFile d = open_descriptions(program(tmp.path()));
    DescriptionFile* stream = &d;
    // Moving rewrites the line under the new name and keeps the same stream.
    move_description(P("only"), P("renamed"), stream);
    // The line moved: removal emptied nothing, the file holds the new line.
    EXPECT_EQ(read_file(tmp / "descript.ion"), "renamed line\r\n");
    EXPECT_EQ(stream, &d);
    // Removing the only line returns 1, deletes descript.ion and closes d.
    EXPECT_EQ(remove_description(P("renamed"), stream), 1);
    EXPECT_FALSE(exists(tmp / "descript.ion"));
    EXPECT_FALSE(d.open);
}

} // namespace
