#include "platform/drives.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <linux/msdos_fs.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/errors.h"

namespace {

// Asks statx for a mount id that is never reused (newer kernels).
constexpr unsigned kStatxMntIdUnique = 0x4000;

struct DriveState {
    bool loaded = false;
    bool fixed = false; // set by set_drive_table: no refresh from the environment
    std::vector<Drive> drives;
    char current = 0;
    std::string currentDir[26]; // full program path per drive; empty = its root
    std::vector<Drive> session;  // letters given to the program's own mounts
};

DriveState& state() {
    static DriveState s;
    return s;
}

// Held drive checks: how many holds live, and when each letter was last found ready.
struct ReadyCache {
    int holds = 0;
    std::chrono::steady_clock::time_point checked[26];
    bool valid[26] = {};
};

ReadyCache readyCache;

constexpr std::chrono::milliseconds kReadyTrusted{500};

void forget_ready_checks() {
    for (bool& v : readyCache.valid) v = false;
}

char upper(char c) {
    return char(std::toupper(static_cast<unsigned char>(c)));
}
bool is_letter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool is_sep(char c) {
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

// Mount points in mountinfo are written with octal escapes (\040 for a blank).
std::string unescape_octal(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' &&
            s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            out += char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// One line of /proc/self/mountinfo.
struct MountEntry {
    uint64_t id = 0;
    unsigned major = 0, minor = 0;
    std::string mountPoint;
    std::string fsType;
    std::string source;
};

std::vector<MountEntry> parse_mountinfo(const std::string& text) {
    std::vector<MountEntry> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::vector<std::string> fields;
        std::string w;
        while (f >> w)
            fields.push_back(w);
        auto dash = std::find(fields.begin(), fields.end(), "-");
        if (fields.size() < 5 || fields.end() - dash < 3) continue;
        MountEntry m;
        m.id = std::strtoull(fields[0].c_str(), nullptr, 10);
        std::sscanf(fields[2].c_str(), "%u:%u", &m.major, &m.minor);
        m.mountPoint = unescape_octal(fields[4]);
        m.fsType = *(dash + 1);
        m.source = unescape_octal(*(dash + 2));
        out.push_back(m);
    }
    return out;
}

bool starts_with(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// A mount that stands for a removable or network drive.
bool is_drive_mount(const MountEntry& m) {
    static const char* const roots[] = {"/media/", "/run/media/", "/mnt/"};
    bool under = false;
    for (const char* r : roots)
        if (starts_with(m.mountPoint, r) && m.mountPoint.size() > std::strlen(r)) under = true;
    if (!under) return false;
    if (starts_with(m.source, "/dev/")) return true;
    static const char* const network[] = {"nfs",   "nfs4", "cifs", "smb3", "smbfs",
                                          "ncpfs", "ncp",  "afs",  "ceph", "glusterfs",
                                          "davfs", "9p",   "sshfs"};
    for (const char* t : network)
        if (m.fsType == t) return true;
    return starts_with(m.fsType, "fuse.");
}

// Host directory without trailing slashes; "" when not absolute.
std::string clean_dir(const std::string& dir) {
    if (dir.empty() || dir[0] != '/') return "";
    return normalise_host(dir);
}

// DK_DRIVES with the session's own letters after it.
std::string drive_map_text() {
    const char* map = std::getenv("DK_DRIVES");
    std::string text = map ? map : "";
    for (const Drive& d : state().session)
        text += std::string(";") + d.letter + "=" + d.hostDir;
    return text;
}

void ensure_loaded() {
    DriveState& s = state();
    if (!s.loaded) {
        s.drives = build_drive_table(drive_map_text(), read_text_file("/proc/self/mountinfo"), {});
        s.loaded = true;
    }
}

void refresh() {
    DriveState& s = state();
    if (s.fixed) return;
    forget_ready_checks();
    s.drives = build_drive_table(drive_map_text(), read_text_file("/proc/self/mountinfo"), s.drives);
    s.loaded = true;
}

const Drive* find_drive(char letter) {
    ensure_loaded();
    letter = upper(letter);
    for (const Drive& d : state().drives)
        if (d.letter == letter) return &d;
    return nullptr;
}

// Splits a program path into drive letter and the remaining text; the
// drive is the current one when the path names none.
void split_drive(const std::string& path, char& letter, std::string& rest) {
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
        text = cur.size() > 3 ? cur.substr(3) + "\\" + rest : rest;
    } else {
        text = rest;
    }
    size_t i = 0;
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

// True when hostDir is a mount point (its mount differs from its parent's).
bool is_mount_point(const std::string& dir) {
    struct statx a, b;
    std::string parent = dir.substr(0, dir.rfind('/'));
    if (parent.empty()) parent = "/";
    if (statx(AT_FDCWD, dir.c_str(), 0, STATX_BASIC_STATS | STATX_MNT_ID, &a) != 0) return false;
    if (statx(AT_FDCWD, parent.c_str(), 0, STATX_BASIC_STATS | STATX_MNT_ID, &b) != 0) return false;
    if ((a.stx_mask & STATX_MNT_ID) && (b.stx_mask & STATX_MNT_ID))
        return a.stx_mnt_id != b.stx_mnt_id;
    return a.stx_dev_major != b.stx_dev_major || a.stx_dev_minor != b.stx_dev_minor;
}

void init_current() {
    DriveState& s = state();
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

// Host directory a volume query is about: the drive's directory for "X:",
// else the path itself. 0, 15 or 21.
int volume_target(const std::string& programPath, std::string& host) {
    if (programPath.size() == 2 && programPath[1] == ':') {
        int rc = drive_ready(programPath[0]);
        if (rc) return rc;
        drive_host_dir(programPath[0], host);
        return 0;
    }
    std::string full;
    int rc = full_program_path(programPath, full);
    if (rc) return rc;
    rc = drive_ready(full[0]);
    if (rc) return rc;
    return to_host_path(full, host);
}

const MountEntry* mount_by_id(const std::vector<MountEntry>& mounts, uint64_t id) {
    for (const MountEntry& m : mounts)
        if (m.id == id) return &m;
    return nullptr;
}

// The file system type name from statfs's magic number, when mountinfo cannot tell.
std::string type_from_magic(long magic) {
    struct Magic {
        unsigned long magic;
        const char* name;
    };
    static const Magic table[] = {
        {0xEF53, "ext4"},        {0x4d44, "vfat"},      {0x6969, "nfs"},
        {0x01021994, "tmpfs"},   {0x9123683E, "btrfs"}, {0x58465342, "xfs"},
        {0x794c7630, "overlay"}, {0x564c, "ncpfs"},     {0xFF534D42, "cifs"},
        {0xFE534D42, "smb3"},    {0x2011BAB0, "exfat"}, {0x5346544e, "ntfs"},
        {0x65735546, "fuse"},    {0x9fa0, "proc"},      {0x62656572, "sysfs"},
        {0xF2F52010, "f2fs"},    {0x3153464a, "jfs"},   {0x52654973, "reiserfs"},
        {0x9660, "iso9660"},     {0x15013346, "udf"},   {0x73717368, "squashfs"},
    };
    for (const Magic& m : table)
        if (m.magic == static_cast<unsigned long>(magic)) return m.name;
    char buf[20];
    std::snprintf(buf, sizeof buf, "%lx", static_cast<unsigned long>(magic));
    return buf;
}

uint32_t fnv1a(uint32_t h, uint64_t v) {
    for (int i = 0; i < 8; i++) {
        h ^= uint32_t(v & 0xFF);
        h *= 16777619u;
        v >>= 8;
    }
    return h;
}

// udev writes blanks and other bytes of a label as \xNN.
std::string unescape_hex(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 3]))) {
            out += char(std::strtol(s.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The label of the block device (major, minor) or of the device named source.
std::string label_of(unsigned major, unsigned minor, const std::string& source) {
    DIR* d = opendir("/dev/disk/by-label");
    if (!d) return "";
    dev_t want = makedev(major, minor);
    dev_t sourceDev = 0;
    struct stat st;
    if (starts_with(source, "/dev/") && stat(source.c_str(), &st) == 0 && S_ISBLK(st.st_mode))
        sourceDev = st.st_rdev;
    std::string label;
    while (struct dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::string link = std::string("/dev/disk/by-label/") + e->d_name;
        if (stat(link.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) continue;
        if (st.st_rdev == want || (sourceDev && st.st_rdev == sourceDev)) {
            label = unescape_hex(e->d_name);
            break;
        }
    }
    closedir(d);
    return label;
}

// A volume serial: the FAT volume id where there is one; else a hash of the
// file system id and the creation time of the mount's root directory (a new
// file system mounted there has another), or of the mount's unique id.
uint32_t volume_serial(const std::string& host, const std::string& mountRoot, bool fat) {
    if (fat) {
        int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            uint32_t id = 0;
            int rc = ioctl(fd, FAT_IOCTL_GET_VOLUME_ID, &id);
            close(fd);
            if (rc == 0) return id;
        }
    }
    uint32_t h = 2166136261u;
    struct statfs sf;
    if (statfs(host.c_str(), &sf) == 0) {
        uint64_t fsid;
        std::memcpy(&fsid, &sf.f_fsid, sizeof fsid);
        h = fnv1a(h, fsid);
    }
    struct statx root;
    if (statx(AT_FDCWD, mountRoot.c_str(), 0, STATX_BTIME, &root) == 0 &&
        (root.stx_mask & STATX_BTIME)) {
        h = fnv1a(h, uint64_t(root.stx_btime.tv_sec));
        h = fnv1a(h, root.stx_btime.tv_nsec);
    } else if (statx(AT_FDCWD, host.c_str(), 0, kStatxMntIdUnique | STATX_MNT_ID, &root) == 0) {
        h = fnv1a(h, root.stx_mnt_id);
        h = fnv1a(h, makedev(root.stx_dev_major, root.stx_dev_minor));
    }
    if (h == 0 || h == 0xFFFFFFFFu) h ^= 0x5A5A5A5Au;
    return h;
}

} // namespace

std::vector<Drive> build_drive_table(const std::string& mapText, const std::string& mountInfo,
                                     const std::vector<Drive>& previous) {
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
    init_current();
}

std::vector<Drive> list_drives() {
    refresh();
    return state().drives;
}

uint32_t drive_bits() {
    uint32_t bits = 0;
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
    if (dir.empty() || dir.find(';') != std::string::npos) return 0;
    uint32_t used = drive_bits();
    for (char letter = 'D'; letter <= 'Z'; letter++) {
        if (used & (1u << (letter - 'A'))) continue;
        Drive d;
        d.letter = letter;
        d.hostDir = dir;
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
    if (is_letter(letter)) s.currentDir[letter - 'A'].clear();
    forget_ready_checks();
}

DriveCheckHold::DriveCheckHold() { readyCache.holds++; }

DriveCheckHold::~DriveCheckHold() {
    if (--readyCache.holds == 0) forget_ready_checks();
}

int drive_ready(char letter) {
    const Drive* d = find_drive(letter);
    if (!d) return ERR_INVALID_DRIVE;
    int slot = d->letter - 'A';
    auto now = std::chrono::steady_clock::now();
    if (readyCache.holds > 0 && readyCache.valid[slot] &&
        now - readyCache.checked[slot] < kReadyTrusted)
        return 0;
    readyCache.valid[slot] = false;
    struct stat st;
    if (stat(d->hostDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERR_NOT_READY;
    if (d->automatic && !is_mount_point(d->hostDir)) return ERR_NOT_READY;
    if (readyCache.holds > 0) {
        readyCache.valid[slot] = true;
        readyCache.checked[slot] = now;
    }
    return 0;
}

void swap_slashes(std::string& text) {
    for (char& c : text)
        if (c == '/')
            c = '\\';
        else if (c == '\\')
            c = '/';
}

std::string host_name(const std::string& programName) {
    std::string s = programName;
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

std::string program_name(const std::string& hostName) {
    std::string s = hostName;
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

std::string typed_program_path(const std::string& typed) {
    std::string host;
    if (typed == "~" || typed.compare(0, 2, "~/") == 0) {
        const char* home = std::getenv("HOME");
        host = std::string(home && *home ? home : "/") + typed.substr(1);
    } else if (!typed.empty() && typed[0] == '/') {
        host = typed;
    }
    std::string program;
    if (!host.empty() && to_program_path(host, program)) {
        // Keep a trailing separator: it tells a destination directory.
        if (typed.size() > 1 && typed.back() == '/' && program.back() != '\\') program += '\\';
        return program;
    }
    std::string out = typed;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

int to_host_path(const std::string& programPath, std::string& hostPath) {
    init_current();
    char letter;
    std::vector<std::string> parts;
    int rc = resolve_components(programPath, letter, parts);
    if (rc) return rc;
    std::string host = find_drive(letter)->hostDir;
    for (const std::string& p : parts) {
        if (host.back() != '/') host += '/';
        host += host_name(p);
    }
    hostPath = host;
    return 0;
}

bool to_program_path(const std::string& hostPath, std::string& programPath) {
    if (hostPath.empty() || hostPath[0] != '/') return false;
    ensure_loaded();
    std::string path = normalise_host(hostPath);
    const Drive* best = nullptr;
    for (const Drive& d : state().drives) {
        bool inside = d.hostDir == "/" || path == d.hostDir || starts_with(path, d.hostDir + "/");
        if (inside && (!best || d.hostDir.size() > best->hostDir.size())) best = &d;
    }
    if (!best) return false;
    std::string rest = best->hostDir == "/" ? path.substr(1) : path.substr(best->hostDir.size());
    if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    // Separators become backslashes and a backslash inside a name becomes "/".
    swap_slashes(rest);
    programPath = std::string(1, best->letter) + ":\\" + rest;
    return true;
}

int full_program_path(const std::string& programPath, std::string& full) {
    init_current();
    char letter;
    std::vector<std::string> parts;
    int rc = resolve_components(programPath, letter, parts);
    if (rc) return rc;
    std::string out = std::string(1, letter) + ":\\";
    for (size_t i = 0; i < parts.size(); i++) {
        if (i) out += '\\';
        out += parts[i];
    }
    full = out;
    return 0;
}

bool is_root_path(const std::string& programPath) {
    return programPath.size() == 3 && is_letter(programPath[0]) && programPath[1] == ':' &&
           is_sep(programPath[2]);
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

std::string fs_display_name(const std::string& hostType) {
    std::string t = hostType;
    std::transform(t.begin(), t.end(), t.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (t == "vfat" || t == "msdos" || t == "fat" || t == "umsdos") return "FAT";
    if (t == "nfs" || t == "nfs4") return "NFS";
    if (t == "ncpfs" || t == "ncp") return "NETWARE";
    if (starts_with(t, "fuse.") && t.size() > 5) t = t.substr(5);
    std::transform(t.begin(), t.end(), t.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return t.substr(0, 9);
}

int query_fs_name(const std::string& programPath, std::string& fsName) {
    VolumeInfo info;
    int rc = query_volume(programPath, info);
    if (rc == 0) fsName = info.fsName;
    return rc;
}

int query_volume(const std::string& programPath, VolumeInfo& info) {
    std::string host;
    int rc = volume_target(programPath, host);
    if (rc) return rc;
    struct statx sx;
    if (statx(AT_FDCWD, host.c_str(), 0, STATX_BASIC_STATS | STATX_MNT_ID, &sx) != 0) {
        int err = errno;
        return err == ENOENT ? ERR_NOT_READY : error_from_errno(err);
    }
    uint64_t mntId = (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0;
    std::vector<MountEntry> mounts = parse_mountinfo(read_text_file("/proc/self/mountinfo"));
    const MountEntry* m = mntId ? mount_by_id(mounts, mntId) : nullptr;
    std::string type;
    if (m) {
        type = m->fsType;
    } else {
        struct statfs sf;
        if (statfs(host.c_str(), &sf) != 0) return error_from_errno(errno);
        type = type_from_magic(sf.f_type);
    }
    info.fsName = fs_display_name(type);
    info.serial = volume_serial(host, m ? m->mountPoint : host, info.fsName == "FAT");
    info.label = m ? label_of(m->major, m->minor, m->source) : "";
    return 0;
}

int query_disk_space(const std::string& programPath, DiskSpace& space) {
    std::string host;
    int rc = volume_target(programPath, host);
    if (rc) return rc;
    struct statvfs sv;
    if (statvfs(host.c_str(), &sv) != 0) {
        int err = errno;
        return err == ENOENT ? ERR_NOT_READY : error_from_errno(err);
    }
    uint64_t unit = sv.f_frsize ? sv.f_frsize : sv.f_bsize;
    space.unitSize = unit;
    space.totalUnits = sv.f_blocks;
    space.freeUnits = sv.f_bavail;
    space.bytesPerSector = unit >= 512 && unit % 512 == 0 ? 512 : uint32_t(unit);
    space.sectorsPerUnit = uint32_t(unit / space.bytesPerSector);
    return 0;
}
