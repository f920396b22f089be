// What the host says about a file in the terms of the old system: attribute
// bits, packed dates and the record a path query or a find gives; reading
// and writing those facts by path. Paths are program paths (see drives.h);
// results are 0 or a system error code (errors.h).
//
// Host rules: read-only is "no write permission for this user"; hidden is a
// name beginning with "." or a stored flag; system and archive are stored
// flags (xattr user.dk.attrib; on FAT the real attribute byte). Symbolic
// links are queried as what they point to, with isLink set.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/drives.h"
#include "platform/errors.h"

// Attribute bits of a file.
enum : uint16_t {
    ATTR_READONLY = 0x01,
    ATTR_HIDDEN = 0x02,
    ATTR_SYSTEM = 0x04,
    ATTR_DIRECTORY = 0x10,
    ATTR_ARCHIVE = 0x20,
    // Find masks: a "may have" bit in the low byte, "must have" in the high byte.
    ATTR_MUST_HAVE_DIRECTORY = ATTR_DIRECTORY << 8,
};

// What a name is on the host (for a link: what it points to).
enum class FileKind : uint8_t {
    Regular,
    Directory,
    Fifo,
    Socket,
    CharDevice,
    BlockDevice,
    Missing, // dangling symbolic link
};

// A point in time with full precision (seconds since the epoch, nanoseconds).
struct FileTime {
    int64_t sec = 0;
    int32_t nsec = 0;
};

// One find record, and the answer of a path query.
struct FileInfo {
    std::string name;        // bytes exactly as the host has them (path query: last component)
    uint64_t size = 0;       // bytes; 0 for directories
    uint64_t allocated = 0;  // bytes the file occupies on disk
    uint16_t date = 0;       // last write: year-1980 bits 9-15, month 5-8, day 0-4
    uint16_t time = 0;       // last write: hours 11-15, minutes 5-10, seconds/2 0-4
    uint16_t attributes = 0; // ATTR_* bits, ATTR_DIRECTORY included
    // Host extras.
    FileKind kind = FileKind::Regular;
    bool isLink = false;     // the name is a symbolic link; the fields above describe its target
    bool linkToDir = false;  // ... and the target is a directory
    bool executable = false; // a non-directory with an execute permission for this user
    uint32_t mode = 0;       // permission bits (07777)
    uint32_t uid = 0;        // owner and group
    uint32_t gid = 0;
    FileTime mtime;      // last write, full precision
    FileTime atime;      // last access, full precision
    uint64_t device = 0; // identity of the target: same device and inode = same file
    uint64_t inode = 0;
};

// Which parts set_path_info / set_file_info write.
enum : unsigned {
    INFO_TIMES = 0x01,      // atime and mtime, full precision
    INFO_ATTRIBUTES = 0x02, // read-only, hidden, system, archive
    INFO_MODE = 0x04,       // permission bits (a read-only attribute in the same call wins)
    INFO_SIZE = 0x08,       // truncate or extend to size
};

// --- Packed dates ---
// Packs a host time (local time) into the date and time words; before 1980 gives 1980-01-01
// 00:00:00.
void pack_date_time(int64_t sec, uint16_t& date, uint16_t& time);

// --- Path information ---
// Information of a path, following a symbolic link (isLink tells); 0, 2, 3, 21...
int query_path_info(const std::string& path, FileInfo& info);
// Writes the parts named by what from info to a path (following links).
int set_path_info(const std::string& path, const FileInfo& info, unsigned what);
// Sets the four attribute bits of a path (directory bit ignored); a bit that
// cannot be stored gives an error (50; 5 for clearing hidden on a dot name),
// never a silent loss.
int set_path_attributes(const std::string& path, uint16_t attributes);
// Reads the target of a symbolic link (host form, bytes exact).
int read_link(const std::string& path, std::string& target);
// Creates a symbolic link at path pointing to target (host form, as read_link gave it).
int make_link(const std::string& target, const std::string& path);
