// Archives as directories: Enter on an archive mounts it read-only and goes
// in, files are copied out as from any directory, ".." at its root comes back
// out and unmounts it; a damaged archive is refused with nothing left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/harness.h"

using namespace e2e;

namespace {

bool engine_present() {
    return access("/dev/fuse", F_OK) == 0 &&
           std::system("command -v archivemount >/dev/null 2>&1") == 0;
}

struct ArchiveDk {
    TempHome home;
    Term t;
    std::string runtime;
    explicit ArchiveDk(const std::string& archiveCommand) {
        runtime = home.root + "/run";
        mkdir(runtime.c_str(), 0700);
        std::string src = home.root + "/src";
        mkdir(src.c_str(), 0755);
        mkdir((src + "/inner").c_str(), 0755);
        put_file(src + "/inner/deep.txt", "deep text\n");
        put_file(src + "/top.txt", "top text\n");
        std::string command = archiveCommand;
        size_t out = command.find("OUT");
        if (out != std::string::npos) command.replace(out, 3, "'" + home.work + "'");
        std::string cmd = "cd '" + src + "' && " + command + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        StartOptions o;
        o.argv = {DK_BINARY};
        o.home = &home;
        o.env = {{"DK_DRIVES", ""}, {"XDG_RUNTIME_DIR", runtime}};
        start(t, o);
    }
};

struct Kind {
    const char* name;
    const char* command; // run in the source tree, writing into the work folder
};

class Archives : public testing::TestWithParam<Kind> {};

TEST_P(Archives, EnterCopyOutAndLeave) {
    if (!engine_present()) GTEST_SKIP() << "no archivemount or FUSE";
    const Kind& k = GetParam();
    ArchiveDk dk(k.command);
    ASSERT_TRUE(wait_text(dk.t, k.name));
    send_key(dk.t, Key::Down); // the archive, below ".."
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(wait_text(dk.t, "top.txt")) << screen_dump(dk.t);
    EXPECT_EQ(mounts_under(dk.runtime), 1);
    // The title names the archive as the directory.
    EXPECT_NE(row_text(dk.t, 0).find(k.name), std::string::npos) << screen_dump(dk.t);
    // Into inner, copy deep.txt to the other panel (the work folder).
    send_key(dk.t, Key::Down);
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(wait_text(dk.t, "deep.txt")) << screen_dump(dk.t);
    send_key(dk.t, Key::Down);
    send_key(dk.t, Key::F5);
    ASSERT_TRUE(wait_text(dk.t, "Copy"));
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(wait_for(dk.t, [&] {
        return file_text(dk.home.work + "/deep.txt") == "deep text\n";
    })) << screen_dump(dk.t);
    // Up twice: out of inner, then out of the archive, which is unmounted.
    send_key(dk.t, Key::Home);
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(wait_text(dk.t, "top.txt"));
    send_key(dk.t, Key::Home);
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(wait_for(dk.t, [&] { return mounts_under(dk.runtime) == 0; })) << screen_dump(dk.t);
    EXPECT_TRUE(wait_text(dk.t, k.name));
    EXPECT_EQ(entries_in(dk.runtime + "/dk"), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Archives,
                         testing::Values(Kind{"pack.tar.gz", "tar czf OUT/pack.tar.gz ."},
                                         Kind{"pack.tar.xz", "tar cJf OUT/pack.tar.xz ."},
                                         Kind{"pack.tar.zst", "tar --zstd -cf OUT/pack.tar.zst ."},
                                         Kind{"pack.zip", "zip -qr OUT/pack.zip ."},
                                         Kind{"pack.7z", "7z a OUT/pack.7z ."},
                                         Kind{"pack.iso",
                                              "xorriso -as mkisofs -R -J -o OUT/pack.iso ."}),
                         [](const testing::TestParamInfo<Kind>& i) {
                             std::string n = i.param.name;
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST(Archives, ADamagedArchiveIsRefusedAndLeavesNothing) {
    if (!engine_present()) GTEST_SKIP() << "no archivemount or FUSE";
    ArchiveDk dk("true");
    put_file(dk.home.work + "/broken.tar.gz", "this is not an archive at all");
    send_key(dk.t, Key::Home);
    ASSERT_TRUE(wait_text(dk.t, "broken.tar.gz"));
    send_key(dk.t, Key::Down);
    send_key(dk.t, Key::Enter);
    ASSERT_TRUE(wait_text(dk.t, "Cannot open the archive")) << screen_dump(dk.t);
    EXPECT_EQ(mounts_under(dk.runtime), 0);
    EXPECT_EQ(entries_in(dk.runtime + "/dk"), 0);
}

} // namespace
