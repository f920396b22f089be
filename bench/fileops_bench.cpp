// Times the copy and delete engine on host paths, with the progress windows
// drawn into the screen grid (no terminal), for comparison with cp and rm.
//   fileops_bench copy SOURCE TARGET    copies a file or a tree
//   fileops_bench delete DIRECTORY      deletes a tree
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/settings.h"
#include "core/base/globals.h"
#include "fileops/dialog_ui.h"
#include "fileops/engine.h"
#include "fileops/sizes.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "terminal/screen.h"

namespace {

// Turns a host path into a program path on drive C: by putting "C:" in front and changing each '/'
// to '\', so "/tmp/a" becomes "C:\tmp\a"; this only resolves because the drive table below maps C:
// to the host root.
std::string program(const char* host) {
    std::string s = "C:";
    for (const char* c = host; *c; c++)
        s += *c == '/' ? '\\' : *c;
    return s;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s copy SOURCE TARGET | delete DIRECTORY\n", argv[0]);
        return 2;
    }
    set_drive_table({{'C', "/", false}});
    reset_settings(settings);
    query_video_mode();
    FileOpUi ui = dialog_ui();
    std::string mode = argv[1];
    if (mode == "copy" && argc == 4) {
        std::string source = program(argv[2]), target = program(argv[3]);
        FileInfo info;
        if (query_path_info(source, info) != 0) return 1;
        // For a single file the total is its size from query_path_info; for a directory it is
        // handed to directory_size, and that walk's time is printed separately.
        CopyProgress progress{0, info.size};
        auto start = std::chrono::steady_clock::now();
        if (info.attributes & ATTR_DIRECTORY) {
            if (!directory_size(source, progress.total, SizeWalk{})) return 1;
            printf("size pass %.3f s\n", seconds_since(start));
        }
        begin_copy_command(ui);
        operationState = OP_RUNNING;
        // The clock is restarted here so the copy figure leaves out the size pass.
        start = std::chrono::steady_clock::now();
        int rc = copy_one(source, target, 1, 1, &progress, nullptr, ui);
        double t = seconds_since(start);
        operationState = OP_IDLE;
        // The rate is done / t / 1048576; for example, 104857600 bytes in 2.0 s prints 50.0 MiB/s.
        printf("copy rc=%d bytes=%llu time %.3f s  %.1f MiB/s\n", rc,
               static_cast<unsigned long long>(progress.done), t, progress.done / t / 1048576.0);
        return rc == 0 ? 0 : 1;
    }
    if (mode == "delete") {
        begin_delete_command(ui);
        // Set after begin_delete_command so the answer for deleting a whole tree is already given
        // for the run.
        ui.all.deleteTree = true;
        operationState = OP_RUNNING;
        auto start = std::chrono::steady_clock::now();
        int rc = delete_directory(program(argv[2]), ui);
        double t = seconds_since(start);
        close_dialog_windows();
        printf("delete rc=%d time %.3f s\n", rc, t);
        // delete_directory reports success as 1, unlike copy_one's 0, so the exit status is mapped
        // differently from the copy branch.
        return rc == 1 ? 0 : 1;
    }
    fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
