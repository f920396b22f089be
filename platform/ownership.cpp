/*
 * Checks an open file's type, owner and write bits with fstat, looks up user and group names with
 * the decimal id as fallback, and renders mode bits the way ls -l shows them.
 */
#include "platform/ownership.h"

#include <grp.h>
#include <pwd.h>

#include <sys/stat.h>
#include <unistd.h>

bool file_is_trusted(FileHandle handle) {
    struct stat st;
    if (handle.fd < 0 || fstat(handle.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // The owner must be the effective user or root; a file of mode 0664 still fails below because
    // S_IWGRP is set.
    if (st.st_uid != geteuid() && st.st_uid != 0) return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string user_name_of(uint32_t uid) {
    struct passwd pw, *found = nullptr;
    char buf[4096];
    // A failed lookup, a missing entry or a buffer too small for the entry all give the number
    // instead.
    if (getpwuid_r(uid_t(uid), &pw, buf, sizeof buf, &found) == 0 && found) return pw.pw_name;
    return std::to_string(uid);
}

std::string group_name_of(uint32_t gid) {
    struct group gr, *found = nullptr;
    char buf[4096];
    if (getgrgid_r(gid_t(gid), &gr, buf, sizeof buf, &found) == 0 && found) return gr.gr_name;
    return std::to_string(gid);
}

std::string mode_text(FileKind kind, bool link, uint32_t mode) {
    char type = '-';
    switch (kind) {
    case FileKind::Directory:
        type = 'd';
        break;
    case FileKind::Fifo:
        type = 'p';
        break;
    case FileKind::Socket:
        type = 's';
        break;
    case FileKind::CharDevice:
        type = 'c';
        break;
    case FileKind::BlockDevice:
        type = 'b';
        break;
    case FileKind::Missing:
        type = 'l';
        break;
    case FileKind::Regular:
        break;
    }
    if (link && kind == FileKind::Missing) return "lrwxrwxrwx";
    std::string s(1, type);
    const char* rwx = "rwxrwxrwx";
    for (int i = 0; i < 9; i++)
        s += (mode & (0400u >> i)) ? rwx[i] : '-';
    // Index 0 holds the type, so s[3], s[6] and s[9] are the x places: mode 04755 gives
    // "-rwsr-xr-x" and 04644 gives "-rwSr--r--".
    if (mode & 04000) s[3] = (mode & 0100) ? 's' : 'S';
    if (mode & 02000) s[6] = (mode & 0010) ? 's' : 'S';
    if (mode & 01000) s[9] = (mode & 0001) ? 't' : 'T';
    return s;
}
