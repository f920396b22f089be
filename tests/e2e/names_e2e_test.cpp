// Names as the host has them: each command of the real dk acts on exactly the
// entry under the cursor, whatever bytes its name holds, and on nothing else.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

using namespace e2e;

namespace {

// Every regular file below dir (relative path -> content).
void snapshot(const std::string& dir, const std::string& rel,
              std::map<std::string, std::string>& out) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        std::string full = dir + "/" + n;
        struct stat st;
        if (lstat(full.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            snapshot(full, rel + n + "/", out);
        else
            out[rel + n] = file_text(full);
    }
    closedir(d);
}

std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> out;
    snapshot(dir, "", out);
    return out;
}

// Names that a second reading as a path, a pattern, an option or a control
// would turn into another file or another command.
const std::vector<std::string>& hostile_names() {
    static const std::vector<std::string> names = {
        "a\\..\\..\\x",
        "..\\x",
        "\\",
        "-rf",
        "*",
        "?",
        "new\nline",
        "tab\there",
        "\x01"
        "ctl",
        "\xff",
        std::string(255, 'n'),
        "a\\..\\..\\secret.txt",
        "$(touch pwned)",
        "'q\"",
    };
    return names;
}

// root/x and root/secret.txt are what a misread name would reach; case k
// lives alone in root/c<k> with the content "HOSTILE k".
struct Fixture {
    TempHome home;
    Term t;
    std::string root, dir, name;
    std::map<std::string, std::string> before;

    explicit Fixture(size_t k) {
        root = home.work;
        name = hostile_names()[k];
        put_file(root + "/x", "VICTIM x\n");
        put_file(root + "/secret.txt", "VICTIM secret\n");
        mkdir((root + "/dst").c_str(), 0755);
        dir = root + "/c" + std::to_string(k);
        mkdir(dir.c_str(), 0755);
        put_file(dir + "/" + name, content(k));
        before = snapshot(root);
        // Dot names are hidden files: show them.
        std::string ini = home.root + "/dk.ini";
        put_file(ini, "hidden=on\n");
        StartOptions o;
        o.argv = {DK_BINARY, ini};
        o.home = &home;
        o.cwd = dir;
        o.env = {{"DK_DRIVES", ""}};
        start(t, o);
    }
    static std::string content(size_t k) { return "HOSTILE " + std::to_string(k) + "\n"; }
    std::string rel(const std::string& n) const { return dir.substr(root.size() + 1) + "/" + n; }

    // Puts the cursor on the only file (below "..").
    bool on_the_file() {
        if (!wait_text(t, "10Quit")) return false;
        send_key(t, Key::Down);
        return wait_quiet(t, 150);
    }

    // Every file but those named is as it was; those named are as given ("<missing>": gone).
    void expect_only(const std::map<std::string, std::string>& changed) {
        std::map<std::string, std::string> want = before;
        for (const auto& [path, text] : changed) {
            if (text == "<missing>")
                want.erase(path);
            else
                want[path] = text;
        }
        std::map<std::string, std::string> now = snapshot(root);
        // Files dk keeps for itself are no business of this test.
        for (auto it = now.begin(); it != now.end();)
            it =
                it->first.find("descript.ion") != std::string::npos ? now.erase(it) : std::next(it);
        EXPECT_EQ(now, want);
    }
};

class HostileNames : public testing::TestWithParam<size_t> {};

TEST_P(HostileNames, ViewEditAndCtrlFReadTheListedFile) {
    size_t k = GetParam();
    Fixture f(k);
    ASSERT_TRUE(f.on_the_file());
    std::string shown = "HOSTILE " + std::to_string(k);
    send_key(f.t, Key::F3);
    ASSERT_TRUE(wait_text(f.t, shown)) << screen_dump(f.t);
    send_key(f.t, Key::Esc);
    ASSERT_TRUE(wait_text(f.t, "10Quit"));
    send_key(f.t, Key::F4);
    ASSERT_TRUE(wait_text(f.t, shown)) << screen_dump(f.t);
    send_key(f.t, Key::Esc);
    ASSERT_TRUE(wait_text(f.t, "10Quit"));
    // Through a real shell: the inserted path is one word whatever it holds.
    send_text(f.t, "cp ");
    send(f.t, ctrl('f'));
    send_text(f.t, " ../dst/copied");
    send_key(f.t, Key::Enter);
    ASSERT_TRUE(wait_for(
        f.t, [&] { return file_exists(f.root + "/dst/copied"); }, 5000, "shell copy"));
    f.expect_only({{"dst/copied", Fixture::content(k)}});
}

TEST_P(HostileNames, CopyToATypedHostPathCopiesTheListedFile) {
    size_t k = GetParam();
    Fixture f(k);
    ASSERT_TRUE(f.on_the_file());
    send_key(f.t, Key::F5);
    ASSERT_TRUE(wait_text(f.t, "to"));
    // The first key typed replaces the offered destination.
    send_text(f.t, f.root + "/dst/");
    send_key(f.t, Key::Enter);
    std::string target = f.root + "/dst/" + f.name;
    ASSERT_TRUE(wait_for(
        f.t, [&] { return file_exists(target); }, 5000, "copy made"))
        << screen_dump(f.t);
    wait_quiet(f.t, 200);
    f.expect_only({{"dst/" + f.name, Fixture::content(k)}});
}

TEST_P(HostileNames, RenameMovesTheListedFile) {
    size_t k = GetParam();
    Fixture f(k);
    ASSERT_TRUE(f.on_the_file());
    send_key(f.t, Key::F6);
    ASSERT_TRUE(wait_text(f.t, "Move/Rename"));
    send_text(f.t, "renamed");
    send_key(f.t, Key::Enter);
    ASSERT_TRUE(wait_for(
        f.t, [&] { return file_exists(f.dir + "/renamed"); }, 5000, "renamed"))
        << screen_dump(f.t);
    wait_quiet(f.t, 200);
    f.expect_only({{f.rel(f.name), "<missing>"}, {f.rel("renamed"), Fixture::content(k)}});
}

TEST_P(HostileNames, DeleteRemovesOnlyTheListedFile) {
    size_t k = GetParam();
    Fixture f(k);
    ASSERT_TRUE(f.on_the_file());
    send_key(f.t, Key::F8);
    ASSERT_TRUE(wait_text(f.t, "Do you wish to delete"));
    send_key(f.t, Key::Enter);
    ASSERT_TRUE(wait_for(
        f.t, [&] { return !file_exists(f.dir + "/" + f.name); }, 5000, "deleted"))
        << screen_dump(f.t);
    wait_quiet(f.t, 200);
    f.expect_only({{f.rel(f.name), "<missing>"}});
}

INSTANTIATE_TEST_SUITE_P(Each, HostileNames, testing::Range(size_t(0), hostile_names().size()));

// A directory far beyond the old 4,096 entries: every entry is listed,
// tagged and copied.
TEST(BigDirectory, EveryEntryIsListedTaggedAndCopied) {
    TempHome home;
    std::string src = home.work + "/src", dst = home.work + "/dst";
    mkdir(src.c_str(), 0755);
    mkdir(dst.c_str(), 0755);
    const int n = 20000;
    for (int i = 0; i < n; i++) {
        char name[32];
        snprintf(name, sizeof name, "f%05d", i);
        put_file(src + "/" + name, "");
    }
    Term t;
    StartOptions o;
    o.argv = {DK_BINARY};
    o.home = &home;
    o.cwd = src;
    o.env = {{"DK_DRIVES", ""}};
    ASSERT_TRUE(start(t, o));
    ASSERT_TRUE(wait_text(t, "10Quit", 20000));
    send_key(t, Key::End);
    ASSERT_TRUE(wait_text(t, "f19999", 10000)) << screen_dump(t);
    send(t, "\x1bOj"); // the grey "*" tags every file
    ASSERT_TRUE(wait_text(t, "in 20000 selected files", 10000)) << screen_dump(t);
    send_key(t, Key::F5);
    ASSERT_TRUE(wait_text(t, "Copy 20000 files to", 10000)) << screen_dump(t);
    send_text(t, dst);
    send_key(t, Key::Enter);
    auto count = [&] {
        int c = 0;
        if (DIR* d = opendir(dst.c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] == 'f') c++;
            closedir(d);
        }
        return c;
    };
    ASSERT_TRUE(wait_for(
        t, [&] { return count() == n; }, 120000, "20,000 copies"))
        << count();
}

} // namespace
