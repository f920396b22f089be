// Names in directories: remove a file, make and remove a directory, rename
// or move within one file system, and whether two paths are one file.
#pragma once
#include <string>

#include "platform/file_info.h"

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
