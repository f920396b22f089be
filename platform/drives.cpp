/*
 * Keeps the process's drive table and current directories in one DriveState reached through
 * state(), built lazily by build_drive_table from DK_DRIVES, the session's letters and
 * /proc/self/mountinfo. ensure_loaded builds it once; refresh rebuilds it, unless a table was
 * fixed by set_drive_table, passing the old table so mounted drives keep their letters. Program
 * paths are split into a letter and backslash components resolved against each drive's remembered
 * current directory. drive_ready checks a drive's host directory and mount, trusting a recent
 * success only while a DriveCheckHold lives; each change of the table clears that trust.
 */
#include "platform/drives.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/drives_host.h"
#include "platform/errors.h"
#include "platform/mount_table.h"

using namespace drives_host;

namespace drives_host {

// Function-local static, built on the first call.
DriveState& state() {
    static DriveState s;
    return s;
}

} // namespace drives_host

namespace {

// Held drive checks: how many holds live, and when each letter was last found ready.
struct ReadyCache {
    // Number of DriveCheckHold objects alive; the slots below are indexed by letter - 'A'.
    int holds = 0;
    std::chrono::steady_clock::time_point checked[26];
    bool valid[26] = {};
};

ReadyCache readyCache;

// How long a ready answer is trusted while held.
constexpr std::chrono::milliseconds kReadyTrusted{500};

// Only the valid flags are cleared; an old time stamp is never read without its flag.
void forget_ready_checks() {
    for (bool& v : readyCache.valid)
        v = false;
}

} // namespace

namespace drives_host {

char upper(char c) {
    return char(std::toupper(static_cast<unsigned char>(c)));
}
bool is_letter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool is_sep(char c) {
    // Only the backslash separates program path components; a forward slash is part of a name.
    return c == '\\';
}

std::string read_text_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Collapses "//", resolves "." and ".." by name; the result starts with "/".
std::string normalise_host(const std::string& path) {
    // Example: "/a//b/./c/../d" gives parts a, b, d and "/a/b/d"; ".." at the root is dropped, so
    // "/../x" gives "/x".
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (const std::string& p : parts)
        out += "/" + p;
    return out.empty() ? "/" : out;
}

bool starts_with(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// Host directory without trailing slashes; "" when not absolute.
std::string clean_dir(const std::string& dir) {
    if (dir.empty() || dir[0] != '/') return "";
    return normalise_host(dir);
}

// DK_DRIVES with the session's own letters after it.
std::string drive_map_text() {
    const char* map = std::getenv("DK_DRIVES");
    // Session letters come last as ";X=dir", and build_drive_table lets a later entry for a letter
    // replace an earlier one, so they win over DK_DRIVES.
    std::string text = map ? map : "";
    for (const Drive& d : state().session)
        text += std::string(";") + d.letter + "=" + d.hostDir;
    return text;
}

void ensure_loaded() {
    DriveState& s = state();
    if (!s.loaded) {
        // No previous table on the first build, so mounts get letters purely in path order.
        s.drives = build_drive_table(drive_map_text(), read_text_file("/proc/self/mountinfo"), {});
        s.loaded = true;
    }
}

void refresh() {
    DriveState& s = state();
    // A table set by set_drive_table is never rebuilt; otherwise letters may move, so the ready
    // cache is dropped first.
    if (s.fixed) return;
    forget_ready_checks();
    s.drives =
        build_drive_table(drive_map_text(), read_text_file("/proc/self/mountinfo"), s.drives);
    s.loaded = true;
}

const Drive* find_drive(char letter) {
    // Only ensure_loaded here, not refresh: lookups use the table as last built.
    ensure_loaded();
    letter = upper(letter);
    for (const Drive& d : state().drives)
        if (d.letter == letter) return &d;
    return nullptr;
}

// Splits a program path into drive letter and the remaining text; the
// drive is the current one when the path names none.
void split_drive(const std::string& path, char& letter, std::string& rest) {
    // "d:foo" gives 'D' and "foo"; a path without "X:" keeps all its text on the current drive.
    if (path.size() >= 2 && is_letter(path[0]) && path[1] == ':') {
        letter = upper(path[0]);
        rest = path.substr(2);
    } else {
        letter = current_drive();
        rest = path;
    }
}

// Components of a program path below its drive root, "." and ".." resolved.
int resolve_components(const std::string& path, char& letter, std::vector<std::string>& parts) {
    std::string rest;
    split_drive(path, letter, rest);
    if (!find_drive(letter)) return ERR_INVALID_DRIVE;
    parts.clear();
    std::string text;
    if (rest.empty() || !is_sep(rest[0])) {
        std::string cur = state().currentDir[letter - 'A'];
        // A relative path continues the drive's current directory minus its "X:\" prefix: current
        // "C:\work", rest "a\b" gives "work\a\b"; a current directory of "C:\" or none (size 3 or
        // less) leaves just rest.
        text = cur.size() > 3 ? cur.substr(3) + "\\" + rest : rest;
    } else {
        text = rest;
    }
    size_t i = 0;
    // Running to i == size takes the text after the last separator; ".." above the root is
    // dropped, so "a\..\..\b" gives only "b".
    while (i <= text.size()) {
        size_t j = i;
        while (j < text.size() && !is_sep(text[j]))
            j++;
        std::string part = text.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    return 0;
}

void init_current() {
    DriveState& s = state();
    // current 0 means not yet set; set_drive_table resets it so this runs again.
    if (s.current) return;
    ensure_loaded();
    s.current = 'C';
    char buf[PATH_MAX];
    std::string prog;
    if (getcwd(buf, sizeof buf) && to_program_path(buf, prog)) {
        s.current = prog[0];
        s.currentDir[prog[0] - 'A'] = prog;
    } else if (!find_drive('C') && !s.drives.empty()) {
        s.current = s.drives.front().letter;
    }
}

} // namespace drives_host

std::vector<Drive> build_drive_table(const std::string& mapText, const std::string& mountInfo,
                                     const std::vector<Drive>& previous) {
    // table holds a slot per letter; byLetter marks the slots given out, so the result keeps only
    // those.
    Drive* byLetter[26] = {};
    std::vector<Drive> table(26);
    auto put = [&](char letter, const std::string& dir, bool automatic) {
        Drive& d = table[letter - 'A'];
        d.letter = letter;
        d.hostDir = dir;
        d.automatic = automatic;
        byLetter[letter - 'A'] = &d;
    };
    // Configured letters.
    std::istringstream entries(mapText);
    std::string entry;
    bool haveC = false;
    while (std::getline(entries, entry, ';')) {
        size_t eq = entry.find('=');
        if (eq == std::string::npos) continue;
        std::string key = entry.substr(0, eq);
        // Spaces in the key are dropped (" d " gives "d"); an entry without '=', with a key that
        // is not one letter or with a directory that is not absolute is skipped.
        key.erase(std::remove(key.begin(), key.end(), ' '), key.end());
        std::string dir = clean_dir(entry.substr(eq + 1));
        if (key.size() != 1 || !is_letter(key[0]) || dir.empty()) continue;
        put(upper(key[0]), dir, false);
        if (upper(key[0]) == 'C') haveC = true;
    }
    if (!haveC) put('C', "/", false);
    // Mounted removable and network file systems.
    std::vector<std::string> mounts;
    for (const MountEntry& m : parse_mountinfo(mountInfo))
        if (is_drive_mount(m)) mounts.push_back(normalise_host(m.mountPoint));
    std::sort(mounts.begin(), mounts.end());
    mounts.erase(std::unique(mounts.begin(), mounts.end()), mounts.end());
    auto taken = [&](const std::string& dir) {
        for (Drive* d : byLetter)
            if (d && d->hostDir == dir) return true;
        return false;
    };
    // Letters given before stay with their mount points, mounted or not.
    for (const Drive& p : previous)
        if (p.automatic && !byLetter[p.letter - 'A'] && !taken(p.hostDir))
            put(p.letter, p.hostDir, true);
    // New mounts take free letters from D: on in sorted path order; a mount already held by any
    // letter is skipped, and once Z: is passed the rest get none.
    char next = 'D';
    for (const std::string& m : mounts) {
        if (taken(m)) continue;
        while (next <= 'Z' && byLetter[next - 'A'])
            next++;
        if (next > 'Z') break;
        put(next, m, true);
    }
    std::vector<Drive> out;
    for (int i = 0; i < 26; i++)
        if (byLetter[i]) out.push_back(table[i]);
    return out;
}

void set_drive_table(const std::vector<Drive>& drives) {
    DriveState& s = state();
    forget_ready_checks();
    s.current = 0;
    for (std::string& d : s.currentDir)
        d.clear();
    s.session.clear();
    // An empty table makes the next lookup load from DK_DRIVES and the mount table again.
    if (drives.empty()) {
        s.fixed = false;
        s.loaded = false;
        return;
    }
    s.drives = drives;
    std::sort(s.drives.begin(), s.drives.end(),
              [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
    s.loaded = true;
    s.fixed = true;
    // The current drive is set at once from the host working directory against the new table.
    init_current();
}

std::vector<Drive> list_drives() {
    refresh();
    return state().drives;
}

uint32_t drive_bits() {
    uint32_t bits = 0;
    // Bit letter - 'A': with C: and D: present the result is 4 | 8 = 12. list_drives refreshes
    // first, so newly mounted drives count.
    for (const Drive& d : list_drives())
        bits |= 1u << (d.letter - 'A');
    return bits;
}

bool drive_host_dir(char letter, std::string& hostDir) {
    const Drive* d = find_drive(letter);
    if (!d) return false;
    hostDir = d->hostDir;
    return true;
}

char add_session_drive(const std::string& hostDir) {
    DriveState& s = state();
    std::string dir = clean_dir(hostDir);
    // A ';' would split the entry when drive_map_text joins letters, so such a directory is
    // refused.
    if (dir.empty() || dir.find(';') != std::string::npos) return 0;
    uint32_t used = drive_bits();
    for (char letter = 'D'; letter <= 'Z'; letter++) {
        if (used & (1u << (letter - 'A'))) continue;
        Drive d;
        d.letter = letter;
        d.hostDir = dir;
        // Kept in session too, so each later refresh rebuilds the letter through drive_map_text.
        s.session.push_back(d);
        s.drives.push_back(d);
        std::sort(s.drives.begin(), s.drives.end(),
                  [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
        forget_ready_checks();
        return letter;
    }
    return 0;
}

void remove_session_drive(char letter) {
    DriveState& s = state();
    letter = upper(letter);
    auto gone = [&](const Drive& d) { return d.letter == letter; };
    s.session.erase(std::remove_if(s.session.begin(), s.session.end(), gone), s.session.end());
    s.drives.erase(std::remove_if(s.drives.begin(), s.drives.end(), gone), s.drives.end());
    // The remembered directory of the letter is dropped so a later drive under that letter starts
    // at its root.
    if (is_letter(letter)) s.currentDir[letter - 'A'].clear();
    forget_ready_checks();
}

DriveCheckHold::DriveCheckHold() {
    readyCache.holds++;
}

DriveCheckHold::~DriveCheckHold() {
    // When the last hold ends the trust is dropped, so the next operation checks every drive
    // afresh.
    if (--readyCache.holds == 0) forget_ready_checks();
}

int drive_ready(char letter) {
    const Drive* d = find_drive(letter);
    if (!d) return ERR_INVALID_DRIVE;
    int slot = d->letter - 'A';
    auto now = std::chrono::steady_clock::now();
    // A cached answer is used only while held and under 500 ms old; otherwise the slot is cleared
    // and checked again.
    if (readyCache.holds > 0 && readyCache.valid[slot] &&
        now - readyCache.checked[slot] < kReadyTrusted)
        return 0;
    readyCache.valid[slot] = false;
    struct stat st;
    if (stat(d->hostDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERR_NOT_READY;
    // An automatic drive keeps its letter after unmounting, so its directory must still be a mount
    // point.
    if (d->automatic && !is_mount_point(d->hostDir)) return ERR_NOT_READY;
    // Only successes are cached, and only while held; a failure is checked again on each call.
    if (readyCache.holds > 0) {
        readyCache.valid[slot] = true;
        readyCache.checked[slot] = now;
    }
    return 0;
}

char current_drive() {
    init_current();
    return state().current;
}

int set_current_drive(char letter) {
    init_current();
    letter = upper(letter);
    int rc = drive_ready(letter);
    if (rc) return rc;
    DriveState& s = state();
    std::string dir = s.currentDir[letter - 'A'];
    if (dir.empty()) dir = std::string(1, letter) + ":\\";
    std::string host;
    // The host working directory follows the drive's remembered directory, so relative host calls
    // match the program's current directory.
    to_host_path(dir, host);
    if (chdir(host.c_str()) != 0) {
        // The remembered directory is gone: fall back to the root.
        dir = std::string(1, letter) + ":\\";
        drive_host_dir(letter, host);
        if (chdir(host.c_str()) != 0) return ERR_NOT_READY;
    }
    s.current = letter;
    s.currentDir[letter - 'A'] = dir;
    return 0;
}

int query_current_directory(char letter, std::string& programPath) {
    init_current();
    // Letter 0 asks for the current drive.
    letter = letter ? upper(letter) : state().current;
    int rc = drive_ready(letter);
    if (rc) return rc;
    const std::string& dir = state().currentDir[letter - 'A'];
    programPath = dir.empty() ? std::string(1, letter) + ":\\" : dir;
    return 0;
}

int set_current_directory(const std::string& programPath) {
    std::string full, host;
    int rc = full_program_path(programPath, full);
    if (rc) return rc;
    rc = drive_ready(full[0]);
    if (rc) return rc;
    to_host_path(full, host);
    DriveState& s = state();
    // Only the current drive moves the host working directory; another drive's directory is
    // checked as an existing directory the user can enter, so a later set_current_drive can chdir
    // into it.
    if (full[0] == s.current) {
        if (chdir(host.c_str()) != 0) {
            int err = errno;
            return err == ENOENT ? ERR_PATH_NOT_FOUND : error_from_errno(err);
        }
    } else {
        struct stat st;
        if (stat(host.c_str(), &st) != 0) {
            int err = errno;
            return err == ENOENT ? ERR_PATH_NOT_FOUND : error_from_errno(err);
        }
        if (!S_ISDIR(st.st_mode)) return ERR_PATH_NOT_FOUND;
        if (access(host.c_str(), X_OK) != 0) return ERR_ACCESS_DENIED;
    }
    s.currentDir[full[0] - 'A'] = full;
    return 0;
}
