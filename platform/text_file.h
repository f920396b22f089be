// The host side of a text editor's files. Reading: opening with the C
// library's reason for a failure. Writing: replacing a file whole without ever
// losing the old one: the new contents go to a temporary file beside the target, which is flushed
// to the disk, given the target's permissions, owner and extended attributes, and then renamed over
// the target. A failure at any point removes the temporary file and leaves the target as it was. A
// symbolic link is kept: the file it points to is the one replaced.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files.h"

// One replacement in progress.
struct ReplaceFile {
    int fd = -1;
    std::string target; // host path of the file replaced (a link's final target)
    std::string temp;   // host path of the temporary file
    bool targetExists = false;
    uint32_t mode = 0; // permission bits the new file gets
    uint32_t uid = 0, gid = 0;
    int hostError = 0; // errno of the last failure (0: none)
};

// Opens a regular file for reading. 0, or a system error code with hostError
// set (EISDIR for a directory, ENODEV for a FIFO, socket or device).
int open_text_file(const std::string& path, FileHandle& handle, int& hostError);

// Reads up to size bytes (got 0 at the end); 0, or a system error code with hostError set.
int read_text_file(FileHandle handle, void* buffer, size_t size, size_t& got, int& hostError);

// Starts replacing the file at a program path (created when missing). 0, or a
// system error code with hostError set; nothing is left behind on failure.
int replace_file_begin(const std::string& path, ReplaceFile& r);
// Appends bytes to the new contents; 0 or a system error code.
int replace_file_write(ReplaceFile& r, const void* data, size_t size);
// Flushes, carries the metadata over and renames the new file over the
// target; 0 or a system error code (then the target is untouched).
int replace_file_commit(ReplaceFile& r);
// Gives up: the temporary file is removed, the target untouched.
void replace_file_abandon(ReplaceFile& r);
// The C library's message for an errno value (no trailing newline).
std::string host_error_text(int hostError);
