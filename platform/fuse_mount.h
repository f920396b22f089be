// The FUSE mounts the program makes (archives, remote hosts): their private
// directories, what each one stands for, and undoing them. Every mount made
// is undone when the program ends; a watcher process undoes what is left
// when the program dies without ending (a fatal signal, SIGKILL).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class MountKind : uint8_t { Archive, Remote };

// One mount made: its directory and what the user knows it by.
struct MadeMount {
    std::string dir;    // host directory mounted on
    std::string source; // archive path, or "user@host:path"
    MountKind kind = MountKind::Archive;
};

// The private directory mounts are made in: $XDG_RUNTIME_DIR/dk, else a
// directory of this user's own under /tmp (mode 0700). "" when none can be had.
std::string mount_base_dir();
// A fresh empty directory for one mount ("<base>/<prefix>-XXXXXX"); "" on failure.
std::string make_mount_dir(const char* prefix);
// A file beside a mount's directory for its engine's messages; it goes
// when the mount is undone.
std::string mount_log_path(const std::string& dir);
// True when dir is a mount point now (read from the mount table, so a dead
// mount never blocks the answer).
bool is_mounted_here(const std::string& dir);
// Runs argv (a full path in argv[0]) with stdin, stdout and stderr on
// /dev/null; its exit status, or -1 when it could not be run or did not end
// within timeoutMs (then it is killed).
int run_quietly(const std::vector<std::string>& argv, int timeoutMs);

// Notes a mount made, so that it is undone at the end whatever happens.
void record_mount(const std::string& dir, const std::string& source, MountKind kind);
// Unmounts dir (fusermount3 -u; lazily when it is busy), removes the
// directory and forgets the mount. False when it stays mounted.
bool unmount_made(const std::string& dir);
// Unmounts every mount made (at the program's end).
void unmount_all_made();
// How many mounts are made now.
size_t made_mount_count();
// The mounts made, in order.
std::vector<MadeMount> made_mounts();
// The mount whose directory is dir; nullptr for none.
const MadeMount* made_mount_at(const std::string& dir);
// The mount a host path is at or inside; nullptr for none.
const MadeMount* made_mount_holding(const std::string& host);
// A host path inside a mount as the user reads it: what the mount stands for
// in place of its directory (the path itself elsewhere).
std::string made_mount_shown_path(const std::string& host);
