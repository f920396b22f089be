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

namespace {

struct Tmp {
    std::string dir;
    Tmp() {
        char t[] = "/tmp/dkdeskXXXXXX";
        dir = mkdtemp(t);
        set_drive_table({Drive{'C', "/", false}});
    }
    ~Tmp() {
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0) ADD_FAILURE();
    }
    std::string program(const std::string& host) {
        std::string p = "C:";
        for (char c : host) p += c == '/' ? '\\' : c;
        return p;
    }
};

std::string slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

} // namespace

TEST(DesktopObjects, Titles) {
    EXPECT_EQ(object_title("editor.exe"), "Editor");
    EXPECT_EQ(object_title("notes.txt"), "Notes");
    EXPECT_EQ(object_title("archive.tar.gz"), "Archive.tar");
    EXPECT_EQ(object_title("README"), "README");
    EXPECT_TRUE(is_program_file("RUN.CMD", false));
    EXPECT_TRUE(is_program_file("script", true));
    EXPECT_FALSE(is_program_file("notes.txt", false));
}

TEST(DesktopObjects, LauncherIsValidAndQuotesHostileNames) {
    Tmp t;
    std::string desk = t.dir + "/Desktop";
    std::string tools = t.dir + "/to ols$`x";
    mkdir(tools.c_str(), 0755);
    std::string prog = tools + "/edi\"tor.exe";
    std::ofstream(prog) << "#!/bin/sh\n";
    ASSERT_EQ(make_object(t.program(prog), false, false, desk), 0);
    std::string launcher = desk + "/Edi\"tor.desktop";
    std::string text = slurp(launcher);
    EXPECT_NE(text.find("Name=Edi\"tor\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Path=" + tools + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Exec=\"" ), std::string::npos) << text;
    if (system("command -v desktop-file-validate >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "desktop-file-validate is not installed";
    std::string cmd = "desktop-file-validate '" + launcher + "' 2>&1";
    FILE* f = popen(cmd.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buf[4096];
    std::string out;
    while (fgets(buf, sizeof buf, f)) out += buf;
    int rc = pclose(f);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(out.find("error"), std::string::npos) << out;
}

TEST(DesktopObjects, ShadowIsALinkAndExistingObjectsAreKept) {
    Tmp t;
    std::string desk = t.dir + "/Desktop";
    std::string notes = t.dir + "/notes.txt";
    std::ofstream(notes) << "n";
    ASSERT_EQ(make_object(t.program(notes), false, false, desk), 0);
    char target[512] = {};
    ASSERT_GT(readlink((desk + "/notes.txt").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), notes);
    // A second object of the same name leaves the first as it is.
    std::string other = t.dir + "/sub";
    mkdir(other.c_str(), 0755);
    std::ofstream(other + "/notes.txt") << "m";
    EXPECT_NE(make_object(t.program(other + "/notes.txt"), false, false, desk), 0);
    char again[512] = {};
    ASSERT_GT(readlink((desk + "/notes.txt").c_str(), again, sizeof again - 1), 0);
    EXPECT_EQ(std::string(again), notes);
}
