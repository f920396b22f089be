// File-system services in the terms of the old system: find-first/next
// records, path information (attributes, packed dates, sizes), files opened
// by handle, and the directory, delete and rename calls. Every function takes
// program paths (C:\dir\name, or names relative to the current directory,
// see drives.h) and returns 0 or a system error code (errors.h).
//
// Host rules: read-only is "no write permission for this user"; hidden is a
// name beginning with "." or a stored flag; system and archive are stored
// flags (xattr user.dk.attrib; on FAT the real attribute byte). Symbolic
// links are listed and queried as what they point to, with isLink set.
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
    FileTime mtime;          // last write, full precision
    FileTime atime;          // last access, full precision
    uint64_t device = 0;     // identity of the target: same device and inode = same file
    uint64_t inode = 0;
};

// An open find; create with find_first, release with find_close.
struct FindState;
using FindHandle = FindState*;

// An open file.
struct FileHandle {
    int fd = -1;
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

// --- Find ---
// Starts a find over pattern (a directory, a separator, then a name with * and ?,
// matched ignoring case) and fills records with up to maxRecords entries.
// "." and ".." come first except in a drive root. mask: attributes a record
// may have (hidden, system, directory) and must have (high byte).
// 0 with at least one record; 18 no match; 3 directory missing; 21 not ready.
int find_first(const std::string& pattern, uint16_t mask, FindHandle& handle,
               std::vector<FileInfo>& records, int maxRecords);
// The next records of a find; 0 with at least one record, 18 when no more,
// or the error that ended the directory stream early (once, after its last record).
int find_next(FindHandle handle, std::vector<FileInfo>& records, int maxRecords);
// Ends a find (null is allowed).
void find_close(FindHandle& handle);
// True when a name matches a find pattern (ignoring case; "*.*" also matches names without a dot).
bool find_pattern_match(const std::string& pattern, const std::string& name);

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

// --- Files by handle ---
// Opens an existing file for reading (never a FIFO, socket or device: 5).
int file_open_read(const std::string& path, FileHandle& handle);
// Creates a file for writing with initialSize reserved on disk (112 when it
// does not fit). With replace false an existing target gives 5.
int file_create(const std::string& path, uint64_t initialSize, bool replace, FileHandle& handle);
// Opens an existing file for writing (no truncation).
int file_open_write(const std::string& path, FileHandle& handle);
// Reads up to size bytes; got 0 at the end of the file.
int file_read(FileHandle handle, void* buffer, size_t size, size_t& got);
// Writes size bytes (all of them, or an error).
int file_write(FileHandle handle, const void* buffer, size_t size);
// Copies up to size bytes from in's position to out's inside the host, both
// positions moving on; got 0 at the end of in (or where the host copies
// nothing, which a read can confirm). 112 when the target is full; 50 when
// the host cannot copy this way or failed: read and write instead, which
// also tells which side is at fault.
int file_copy_chunk(FileHandle in, FileHandle out, uint64_t size, uint64_t& got);
// Forces the file's data onto the disk (where the file system can).
int file_flush(FileHandle handle);
// Creates a file without a name in the directory of target, for writing;
// 50 when the host or file system cannot (create a named file instead). A
// full disk shows in the writes (112), and the unnamed file leaves nothing.
int file_create_unnamed(const std::string& target, FileHandle& handle);
// Gives an open unnamed file the name target; an existing target gives 5 (never replaced).
int file_link_new(FileHandle handle, const std::string& target);
// Writes the parts named by what from info to the open file.
int file_set_info(FileHandle handle, const FileInfo& info, unsigned what);
// Information of an open file.
int file_query_info(FileHandle handle, FileInfo& info);
// Closes the file (handle becomes -1); the error of the close, if any.
int file_close(FileHandle& handle);

// --- Names in directories ---
// Removes a file or a symbolic link (never its target); 2, 3, 5, 32... A
// read-only file gives 5 where this user could clear the bit (owner, root).
int remove_file(const std::string& path);
// Creates a directory; 5 when the name exists.
int make_dir(const std::string& path);
// Removes an empty directory; 145 when not empty, 16 when it is the current directory.
int remove_dir(const std::string& path);
// Renames or moves within one file system; an existing target gives 5 (never
// replaced); a directory into itself 250; another file system 17 (copy and
// delete instead). A change of letter case only is done in place.
int move_path(const std::string& from, const std::string& to);
// True when the two paths name the same file (same device and inode).
bool same_file(const std::string& a, const std::string& b);
