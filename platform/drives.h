// Drive letters over the host file system: the drive map and the process's
// current drive and per-drive current directories. Program paths and their
// translation are in program_paths.h; facts about a drive's volume in volume.h.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/program_paths.h"
#include "platform/volume.h"

// One drive letter and the host directory it stands for.
struct Drive {
    char letter = 0;        // 'A'..'Z'
    std::string hostDir;    // absolute, no trailing slash except "/"
    bool automatic = false; // found as a mounted removable/network file system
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
