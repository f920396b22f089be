// Facts about a drive's volume: file system name, serial, label, space.
#pragma once
#include <cstdint>
#include <string>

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

// File system name of a drive ("C:") or of the file system holding a program path; 0 or 21.
int query_fs_name(const std::string& programPath, std::string& fsName);
// Name, serial and label of a drive ("C:") or of the file system holding a path; 0 or 21.
int query_volume(const std::string& programPath, VolumeInfo& info);
// Allocation figures of a drive ("C:") or of the file system holding a path; 0 or 21.
int query_disk_space(const std::string& programPath, DiskSpace& space);
// The fsName rule on a host file system type name ("vfat" -> "FAT", "ext4" -> "EXT4").
std::string fs_display_name(const std::string& hostType);
