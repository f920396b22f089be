// Times listing an archive through the program's archive mount: the mount,
// then every directory of it read with each entry's find record, as the
// panels and the tree read them.
//   mount_bench archive FILE
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/archive_mount.h"
#include "platform/dirlist.h"
#include "platform/drives.h"
#include "platform/fuse_mount.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Entries below a program path, each asked for its record; -1 on failure.
long long walk(const std::string& root) {
    long long n = 0;
    std::vector<std::string> stack{root};
    while (!stack.empty()) {
        std::string dir = stack.back();
        stack.pop_back();
        DirList* list = nullptr;
        if (dir_list_open(dir, list) != 0) return -1;
        DirEntryView e;
        while (dir_list_next(list, e)) {
            FileInfo info;
            dir_list_info(list, e.name, info);
            n++;
            if (e.kind == EntryKind::Directory) stack.push_back(dir + "\\" + e.name);
        }
        dir_list_close(list);
    }
    return n;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[1]) != "archive") {
        fprintf(stderr, "usage: %s archive FILE\n", argv[0]);
        return 2;
    }
    set_drive_table({{'C', "/", false}});
    auto start = std::chrono::steady_clock::now();
    std::string mount;
    if (mount_archive(argv[2], mount, 600000) != ARCHIVE_MOUNTED) {
        fprintf(stderr, "cannot mount %s\n", argv[2]);
        return 1;
    }
    double mounted = seconds_since(start);
    std::string program;
    to_program_path(mount, program);
    auto listStart = std::chrono::steady_clock::now();
    long long n = walk(program);
    double listed = seconds_since(listStart);
    unmount_all_made();
    printf("entries %lld  mount %.3f s  list %.3f s  total %.3f s\n", n, mounted, listed,
           seconds_since(start));
    return n < 0;
}
