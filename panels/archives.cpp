// Archives as directories of the panels.
#include "panels/archives.h"

#include <cstdio>
#include <string>

#include "panels/directory.h"
#include "platform/archive_mount.h"
#include "platform/drives.h"
#include "ui/window.h"

namespace {

// The program path of a mount directory, or "".
std::string program_of(const std::string& host) {
    std::string program;
    // A path that cannot be converted gives the empty string, which callers take as no usable
    // mount.
    return to_program_path(host, program) ? program : "";
}

bool inside(const char* path, const std::string& root) {
    std::string p = path;
    // Equal to the root, or below it after a backslash. For example, with root "C:\a", the path
    // "C:\ab" is not inside.
    return p == root || (p.size() > root.size() && p.compare(0, root.size(), root) == 0 &&
                         p[root.size()] == '\\');
}

} // namespace

bool enter_archive(Panel* ps, int i, const FileEntry& e) {
    Panel& p = ps[i];
    std::string archive = entry_host_path(p, e.name);
    std::string mount;
    // On a missing engine or a refused archive the user is told. true is still returned, so the
    // entry is not treated as an ordinary file.
    switch (mount_archive(archive, mount)) {
    case ARCHIVE_NO_ENGINE:
        message_box("Archives need archivemount and FUSE", "(Debian packages archivemount, fuse3)",
                    0);
        return true;
    case ARCHIVE_REFUSED:
        message_box("Cannot open the archive", e.name, 0);
        return true;
    case ARCHIVE_MOUNTED:
        break;
    }
    std::string root = program_of(mount);
    if (root.empty() || root.size() >= sizeof p.path) {
        // The mount is undone when the panel cannot go into it, so no mount is left that no panel
        // uses.
        unmount_archive(mount);
        message_box("Cannot open the archive", e.name, 0);
        return true;
    }
    snprintf(p.path, sizeof p.path, "%s", root.c_str());
    p.cursorRow = p.top = 0;
    // An empty name rereads the new path without stepping into a subdirectory. The following
    // release keeps this mount because the panel is now inside it.
    change_directory(ps, i, "", false);
    return true;
}

void step_out_of_archive(Panel& p) {
    for (const std::string& mount : archive_mounts()) {
        // Only the mount whose root equals the panel's path matches, that is, a panel standing at
        // the archive's root; deeper directories are left alone.
        if (program_of(mount) != p.path) continue;
        std::string archive = program_of(archive_of_mount(mount));
        if (!archive.empty() && archive.size() < sizeof p.path)
            snprintf(p.path, sizeof p.path, "%s", archive.c_str());
        return;
    }
}

void release_unused_archives(const Panel* ps) {
    for (const std::string& mount : archive_mounts()) {
        std::string root = program_of(mount);
        bool used = false;
        // A mount stays while either panel's path is its root or lies below it.
        for (int i = 0; i < 2; i++)
            used = used || inside(ps[i].path, root);
        if (!used) unmount_archive(mount);
    }
}
