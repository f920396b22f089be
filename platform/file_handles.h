// Files opened by handle: open, create (with room reserved), read, write,
// copy inside the host, flush, unnamed files and their info.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_info.h"

// An open file.
struct FileHandle {
    int fd = -1;
};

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
