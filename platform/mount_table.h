// The host's mount table (/proc/self/mountinfo) as the drive modules read
// it; not for other modules.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace drives_host {

// One line of /proc/self/mountinfo.
struct MountEntry {
    uint64_t id = 0;
    unsigned major = 0, minor = 0;
    std::string mountPoint;
    std::string fsType;
    std::string source;
};

std::vector<MountEntry> parse_mountinfo(const std::string& text);
// A mount that stands for a removable or network drive.
bool is_drive_mount(const MountEntry& m);
// True when hostDir is a mount point (its mount differs from its parent's).
bool is_mount_point(const std::string& dir);

} // namespace drives_host
