// Drive letters over the host file system: the drive map, translation of
// program paths (C:\dir\name) to host paths (/dir/name) and back, the
// process's current drive and per-drive current directories, and the facts
// about a drive's volume (file system name, serial, label, space).
//
// Program paths: a drive letter, a colon, backslashes; a root is 3
// characters ("C:\"); below the root no trailing backslash. A host name may
// hold "\" but never "/", so inside the program a name carries each "\" of
// the host as "/": a name is never split or resolved as a path. Text the user
// types goes through typed_program_path, which takes "/" as a separator.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One drive letter and the host directory it stands for.
struct Drive {
    char letter = 0;        // 'A'..'Z'
    std::string hostDir;    // absolute, no trailing slash except "/"
    bool automatic = false; // found as a mounted removable/network file system
};

// Volume facts of a drive (or of the file system holding a directory).
struct VolumeInfo {
    std::string fsName;  // "FAT", "NFS", "NETWARE", else upper-case type, at most 9 chars
    uint32_t serial = 0; // changes when another file system is mounted there
    std::string label;   // file system label where the host knows it, else ""
};

// Allocation figures of a file system; all 64-bit.
struct DiskSpace {
    uint64_t unitSize = 0; // bytes per allocation unit
    uint64_t totalUnits = 0;
    uint64_t freeUnits = 0; // units available to this user
    uint32_t bytesPerSector = 512;
    uint32_t sectorsPerUnit = 0;
};

// --- Drive map ---
// Builds the drive table: C: is "/" unless mapText maps it; mapText is the
// DK_DRIVES form "D=/mnt/data;H=/home/ann"; mountInfo is the text of
// /proc/self/mountinfo, whose removable/network mounts under /media,
// /run/media and /mnt get the free letters from D: on (sorted by path;
// a mount point keeps the letter it had in previous).
std::vector<Drive> build_drive_table(const std::string& mapText, const std::string& mountInfo,
                                     const std::vector<Drive>& previous);
// Replaces the process's drive table and forgets the current directories
// (tests); an empty table goes back to DK_DRIVES and the mount table.
void set_drive_table(const std::vector<Drive>& drives);
// The current drive table, refreshed from DK_DRIVES and the mount table.
std::vector<Drive> list_drives();
// Bit n set for each existing drive, A: = bit 0.
uint32_t drive_bits();
// The host directory of a drive letter (either case); false when there is no such drive.
bool drive_host_dir(char letter, std::string& hostDir);
// 0 when the drive can be used; 15 no such drive; 21 its directory is missing or unmounted.
int drive_ready(char letter);

// While one lives, drive_ready trusts a drive it found ready within the last
// half second instead of checking again (long runs of calls in one operation).
struct DriveCheckHold {
    DriveCheckHold();
    ~DriveCheckHold();
    DriveCheckHold(const DriveCheckHold&) = delete;
    DriveCheckHold& operator=(const DriveCheckHold&) = delete;
};

// Gives hostDir (a mount the program made) the first free letter from D: on
// until remove_session_drive; 0 when no letter is free.
char add_session_drive(const std::string& hostDir);
// Takes back a letter of add_session_drive.
void remove_session_drive(char letter);

// --- Names ---
// Swaps "/" and "\" in place: the same call converts either way.
void swap_slashes(std::string& text);
// A program name's bytes as the host has them ("/" back to "\").
std::string host_name(const std::string& programName);
// A host name's bytes as the program carries them ("\" as "/").
std::string program_name(const std::string& hostName);

// --- Path translation ---
// Program path (absolute, drive-relative "D:x", rooted "\x" or relative) to
// an absolute host path; "." and ".." are resolved by name, never above the
// drive's root. 0, or 15 for an unknown drive letter.
int to_host_path(const std::string& programPath, std::string& hostPath);
// Absolute host path to a program path, by the drive whose directory is the
// longest prefix; false when no drive holds it.
bool to_program_path(const std::string& hostPath, std::string& programPath);
// The full program path of a name (as to_host_path resolves it); 0 or 15.
int full_program_path(const std::string& programPath, std::string& full);
// A path as the user typed it, in program form (not resolved): "~" and
// "~/..." name the home directory and "/..." a host path, taken exactly (a
// backslash there is part of a name); elsewhere "/" separates like "\\".
std::string typed_program_path(const std::string& typed);
// True when a (full) program path is a drive root such as "C:\".
bool is_root_path(const std::string& programPath);

// --- Current drive and directories ---
// The current drive letter (upper case).
char current_drive();
// Makes a drive current (and the host working directory its current directory); 0, 15 or 21.
int set_current_drive(char letter);
// The current directory of a drive (0 = the current drive) as a full program path; 0, 15 or 21.
int query_current_directory(char letter, std::string& programPath);
// Sets the current directory of the path's drive (the working directory too
// when that drive is current); 0, 3, 5, 15, 21.
int set_current_directory(const std::string& programPath);

// --- Volume ---
// File system name of a drive ("C:") or of the file system holding a program path; 0 or 21.
int query_fs_name(const std::string& programPath, std::string& fsName);
// Name, serial and label of a drive ("C:") or of the file system holding a path; 0 or 21.
int query_volume(const std::string& programPath, VolumeInfo& info);
// Allocation figures of a drive ("C:") or of the file system holding a path; 0 or 21.
int query_disk_space(const std::string& programPath, DiskSpace& space);
// The fsName rule on a host file system type name ("vfat" -> "FAT", "ext4" -> "EXT4").
std::string fs_display_name(const std::string& hostType);
