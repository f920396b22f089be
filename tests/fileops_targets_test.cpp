// Wildcard edits of names and the target of one item.
#include "fileops/targets.h"
#include "fileops_fixture.h"

using namespace fixture;

namespace {

TEST(EditName, Table) {
    struct Case {
        const char* source;
        const char* pattern;
        const char* expected;
    };
    const Case cases[] = {
        {"a.txt", "*.bak", "a.bak"},
        {"b.c", "*.bak", "b.bak"},
        {"README", "*.bak", "README.bak"},
        {"archive.tar.gz", "*.*", "archive.tar.gz"},
        {"archive.tar.gz", "*.zip", "archive.zip"},
        {"report.doc", "*", "report.doc"},
        {"report.doc", "?????.*", "repor.doc"},
        {"abc.txt", "x?c.*", "xbc.txt"},
        {"data.csv", "new_*", "new_.csv"},
        {"file.txt", "*.", "file"},
        {"a.b", "??????.?", "a.b"},
        {"Name.TXT", "*.txt", "Name.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(edit_name(c.source, c.pattern), c.expected) << c.source << " with " << c.pattern;
    EXPECT_LE(edit_name("x", std::string(400, 'y')).size(), 300u);
}

using ResolveTarget = TempDirTest;

TEST_F(ResolveTarget, Table) {
    mkdir((tmp / "dir").c_str(), 0755);
    mkdir((tmp / "docs").c_str(), 0755);
    write_file(tmp / "file", "");
    struct Case {
        std::string source, text, expected;
    };
    const Case cases[] = {
        {P("a.txt"), P("dir"), P("dir\\a.txt")}, // an existing directory takes the name
        {P("a.txt"), P("dir\\"), P("dir\\a.txt")},
        {P("a.txt"), P("new\\"), P("new\\a.txt")},      // a trailing slash means a directory
        {P("a.txt"), P("newname"), P("newname")},       // otherwise a new name
        {P("a.txt"), P("file"), P("file")},             // an existing file is the target itself
        {P("a.txt"), P("dir\\*.bak"), P("dir\\a.bak")}, // wildcard edit of the name
        {P("docs"), P("docs"), P("docs")},              // the source itself
        {P("sub\\docs"), P("docs"), P("docs")},         // same last name: the directory given
        {P("a.txt"), "C:\\", "C:\\a.txt"},              // a root
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolve_target(c.source, c.text), c.expected) << c.text;
    EXPECT_TRUE(has_wildcard_component("C:\\x\\*.c"));
    EXPECT_FALSE(has_wildcard_component("C:\\x*\\y"));
}

} // namespace
