// The tree scan and the file finder's search over a fixture, once each run:
// the figures to set against `find DIR -type d` and `find DIR -iname PATTERN`.
// Usage: tree_bench make DIR       (20,020 directories, 200,000 files)
//        tree_bench scan DIR
//        tree_bench find DIR PATTERN
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/pool.h"
#include "platform/drives.h"
#include "tree/file_find.h"
#include "tree/tree.h"

namespace {

// 20 top directories of 20, each of those holding 49: 20,020 directories;
// 10 files in each of the 20,000 lower ones: 200,000 files named f000000.dat on.
int make_fixture(const std::string& dir) {
    int files = 0;
    auto file = [&](const std::string& d) {
        for (int k = 0; k < 10; k++) {
            char name[32];
            snprintf(name, sizeof name, "/f%06d.dat", files++);
            FILE* f = fopen((d + name).c_str(), "w");
            if (!f) return false;
            fclose(f);
        }
        return true;
    };
    mkdir(dir.c_str(), 0755);
    for (int a = 0; a < 20; a++) {
        std::string top = dir + "/top" + std::to_string(a);
        mkdir(top.c_str(), 0755);
        for (int b = 0; b < 20; b++) {
            std::string mid = top + "/mid" + std::to_string(b);
            mkdir(mid.c_str(), 0755);
            if (!file(mid)) return 1;
            for (int c = 0; c < 49; c++) {
                std::string leaf = mid + "/leaf" + std::to_string(c);
                mkdir(leaf.c_str(), 0755);
                if (!file(leaf)) return 1;
            }
        }
    }
    printf("%d files\n", files);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: tree_bench make|scan|find DIR [PATTERN]\n");
        return 2;
    }
    std::string what = argv[1], dir = argv[2];
    if (what == "make") return make_fixture(dir);
    pool_init();
    Drive c, t;
    c.letter = 'C';
    c.hostDir = "/";
    t.letter = 'T';
    t.hostDir = dir;
    set_drive_table({c, t});
    auto start = std::chrono::steady_clock::now();
    long long found = 0;
    if (what == "scan") {
        TreeScanHooks none;
        TreeNode* root = nullptr;
        int64_t count = 0;
        if (scan_directory_tree("T:", false, none, root, count) != TREE_OK) return 1;
        found = count;
    } else if (what == "find" && argc > 3) {
        FindHooks none;
        std::vector<std::string> results;
        find_files("T:", argv[3], false, none, results);
        found = static_cast<long long>(results.size());
    } else {
        return 2;
    }
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    fprintf(stderr, "%s: %lld in %.1f ms\n", what.c_str(), found, ms);
    return 0;
}
