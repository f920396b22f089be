// What a faithful copy keeps beyond data, mode, times and extended
// attributes: owner and group, hard links, holes of sparse files, and
// FIFOs, sockets and device nodes made anew. Program paths, as elsewhere.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/files.h"

// Facts of a file that FileInfo does not carry (a link itself, not its target).
struct HostIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t links = 0; // hard links to the inode
    uint32_t uid = 0;
    uint32_t gid = 0;
    uint64_t rdev = 0;   // the device a device node stands for
    uint64_t blocks = 0; // 512-byte blocks allocated
    uint64_t size = 0;
};

// The identity of path (not following a final link); 0 or an error code.
int host_identity(const std::string& path, HostIdentity& id);
// The identity of an open file.
int host_identity(FileHandle handle, HostIdentity& id);
// Sets the owner and group of path (not following a final link), or of an
// open file; 0 or an error code (5 when the process may not give it away).
int set_owner(const std::string& path, uint32_t uid, uint32_t gid);
int set_owner(FileHandle handle, uint32_t uid, uint32_t gid);
// Makes a FIFO, socket or character or block device node at path with the
// permission bits mode (and the device rdev); 5 when path exists or the
// process may not make such a node.
int make_special(const std::string& path, FileKind kind, uint32_t mode, uint64_t rdev);
// A new name for the file existing; 5 when newPath exists, 17 on another file system.
int make_hard_link(const std::string& existing, const std::string& newPath);
// Whether the host can tell the holes of an open file.
bool file_has_holes(FileHandle handle, uint64_t size);
// Copies the data of in to out (both at offset 0, out empty) leaving the holes
// of in as holes in out, then gives out the size; progress gets the bytes
// passed (data and holes) after each step and returns true to stop (-2).
int file_copy_sparse(FileHandle in, FileHandle out, uint64_t size,
                     const std::function<bool(uint64_t)>& progress);
