// The installed program: dk from a staged `cmake --install` finds its help and
// menu files in share/dk and runs as it does from the build tree. Runs when
// DK_STAGED_PREFIX names the staged prefix (scripts/install_test.sh sets it).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "tests/e2e/harness.h"

using namespace e2e;

namespace {

TEST(Installed, RunsWithItsDataFromShare) {
    const char* prefix = std::getenv("DK_STAGED_PREFIX");
    if (!prefix || !*prefix) GTEST_SKIP() << "no staged installation (scripts/install_test.sh)";
    std::string p = prefix;
    for (const char* f :
         {"/bin/dk", "/share/dk/dk.hlp", "/share/dk/dk.mnu", "/share/man/man1/dk.1"})
        EXPECT_TRUE(file_exists(p + f)) << f;
    TempHome home;
    StartOptions o;
    o.argv = {p + "/bin/dk"};
    o.home = &home;
    Term t;
    ASSERT_TRUE(start(t, o));
    ASSERT_TRUE(wait_text(t, "10Quit"));
    send_key(t, Key::F1); // the help file from share/dk
    ASSERT_TRUE(wait_text(t, "Esc")) << screen_dump(t);
    EXPECT_FALSE(screen_contains(t, "not found")) << screen_dump(t);
    send_key(t, Key::Esc);
    send_key(t, Key::F2); // the user menu from share/dk
    ASSERT_TRUE(wait_text(t, "Archive the tagged files")) << screen_dump(t);
    send_key(t, Key::Esc);
    send_key(t, Key::F10);
    ASSERT_TRUE(wait_text(t, "Are you sure"));
    send_key(t, Key::Enter);
    EXPECT_EQ(wait_exit(t), 0);
}

} // namespace
