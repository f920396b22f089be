/*
 * Lists a directory by reading raw kernel records with getdents64 into the buffer of a DirList,
 * giving each entry's name and kind without a stat unless the file system leaves the type unknown.
 * dir_list_open turns the program path into a host path, opens it as a directory and records its
 * device; dir_list_next then walks the buffer and refills it when used up. The hidden, info, size
 * and remove calls name an entry relative to the open directory and share a FAT flag found on
 * first need. dir_list_close releases the descriptor and the list.
 */
#include "platform/dirlist.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files_host.h"

struct DirList {
    int fd = -1;
    uint64_t device = 0;
    std::string hostDir;
    int fat = -1; // -1 until asked
    // Raw entries as the kernel hands them out, and the read position.
    alignas(8) char buffer[32768];
    // filled is the byte count of the last getdents64 read and at the offset of the next record;
    // at >= filled means the buffer must be read again.
    long filled = 0;
    long at = 0;
};

namespace {

// Host path of an entry: the listed directory, one slash (none added when hostDir already ends in
// one, as "/" does), then the host form of the name.
std::string host_entry(const DirList* list, const char* name) {
    std::string path = list->hostDir;
    if (path.back() != '/') path += '/';
    return path += host_name(name);
}

// Asks host_on_fat once per listing and caches the answer as 1 or 0.
bool fat_of(DirList* list) {
    if (list->fat < 0) list->fat = host_on_fat(list->hostDir) ? 1 : 0;
    return list->fat == 1;
}

EntryKind kind_of_type(int fd, const char* name, unsigned char type) {
    if (type == DT_UNKNOWN) {
        // Some file systems do not store the type: ask for it.
        struct stat st;
        // Links are not followed, so a link is reported as Link; an entry whose stat fails is
        // Other.
        if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::Other;
        if (S_ISDIR(st.st_mode)) return EntryKind::Directory;
        if (S_ISLNK(st.st_mode)) return EntryKind::Link;
        return EntryKind::Other;
    }
    if (type == DT_DIR) return EntryKind::Directory;
    if (type == DT_LNK) return EntryKind::Link;
    return EntryKind::Other;
}

} // namespace

int dir_list_open(const std::string& path, DirList*& list, bool throughLink) {
    list = nullptr;
    std::string host;
    int rc = resolve_host(path, host);
    if (rc) return rc;
    // Without throughLink, O_NOFOLLOW makes open fail with ELOOP on a symbolic link, which the
    // check below turns into path not found.
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | (throughLink ? 0 : O_NOFOLLOW);
    int fd = open(host.c_str(), flags);
    if (fd < 0) {
        int err = errno;
        if (err == ENOENT || err == ENOTDIR || (err == ELOOP && !throughLink))
            return ERR_PATH_NOT_FOUND;
        return error_for_path(err, host);
    }
    struct stat st;
    // The directory's device is kept so a caller can spot a mount point below it.
    if (fstat(fd, &st) != 0) {
        int err = errno;
        close(fd);
        return error_from_errno(err);
    }
    list = new DirList;
    list->fd = fd;
    list->device = uint64_t(st.st_dev);
    list->hostDir = std::move(host);
    return 0;
}

bool dir_list_next(DirList* list, DirEntryView& entry) {
    if (!list) return false;
    for (;;) {
        if (list->at >= list->filled) {
            ssize_t n = getdents64(list->fd, list->buffer, sizeof list->buffer);
            // 0 is the end of the directory and -1 a read error; both end the listing.
            if (n <= 0) return false;
            list->filled = n;
            list->at = 0;
        }
        auto* d = reinterpret_cast<struct dirent64*>(list->buffer + list->at);
        // The position moves past the record before "." and ".." are skipped, so skipping never
        // repeats a record.
        list->at += d->d_reclen;
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        entry.kind = kind_of_type(list->fd, name, d->d_type);
        // The program's form of the name: a backslash travels as "/".
        for (char* c = d->d_name; *c; c++)
            if (*c == '\\') *c = '/';
        // name points into buffer, which is rewritten in place above, so it stays valid only until
        // the next read refills the buffer.
        entry.name = name;
        return true;
    }
}

uint64_t dir_list_device(const DirList* list) {
    return list ? list->device : 0;
}

bool dir_list_hidden(DirList* list, const char* name) {
    if (name[0] == '.') return true;
    return (host_stored_flags(host_entry(list, name), fat_of(list)) & ATTR_HIDDEN) != 0;
}

int dir_list_info(DirList* list, const char* name, FileInfo& info) {
    return host_path_info(host_entry(list, name), name, fat_of(list), info);
}

uint64_t dir_list_file_size(DirList* list, const char* name) {
    struct stat st;
    // Regular files only: a failed fstatat, a link (not followed) or any other type gives 0.
    if (!list || fstatat(list->fd, host_name(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode))
        return 0;
    return uint64_t(st.st_size);
}

int dir_list_remove(DirList* list, const char* name) {
    if (!list) return ERR_INVALID_HANDLE;
    return host_remove_in(list->fd, list->hostDir, name, fat_of(list));
}

void dir_list_close(DirList*& list) {
    if (!list) return;
    close(list->fd);
    delete list;
    // The caller's pointer is nulled, so closing twice is harmless.
    list = nullptr;
}
