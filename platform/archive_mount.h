// Archives as directories: an archive is mounted read-only with archivemount
// (FUSE) in a private directory and unmounted when it is left.
#pragma once
#include <string>
#include <vector>

enum ArchiveMountResult {
    ARCHIVE_MOUNTED = 0,
    ARCHIVE_NO_ENGINE, // archivemount or /dev/fuse missing
    ARCHIVE_REFUSED,   // the engine could not open it (damaged, unknown format)
};

// True when a name has the form of an archive the engine reads.
bool is_archive_name(const std::string& name);
// Mounts the archive at archiveHost read-only in a fresh private directory
// (mountHost); nothing is left behind when it fails. Waits at most timeoutMs.
ArchiveMountResult mount_archive(const std::string& archiveHost, std::string& mountHost,
                                 int timeoutMs = 10000);
// Unmounts a directory of mount_archive and removes it.
void unmount_archive(const std::string& mountHost);
// The archive a mount directory stands for ("" for none).
std::string archive_of_mount(const std::string& mountHost);
// Host directories of the archive mounts made, in order (platform/fuse_mount.h
// keeps them all and undoes them at the end).
std::vector<std::string> archive_mounts();
