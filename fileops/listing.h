// Walking the entries of one directory for the file operations.
#pragma once
#include <functional>
#include <string>

#include "platform/files.h"

// Every attribute a listing of the operations takes (hidden and system too).
constexpr uint16_t LIST_ALL =
    ATTR_READONLY | ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY | ATTR_ARCHIVE;

// Calls visit for each entry of directory but "." and ".."; a non-zero
// answer ends the walk and is returned. A directory that cannot be listed
// gives its error code; an empty one gives 0.
int list_directory(const std::string& directory, const std::function<int(const FileInfo&)>& visit);
// True for a directory that is not reached through a symbolic link.
inline bool is_real_directory(const FileInfo& info) {
    return (info.attributes & ATTR_DIRECTORY) && !info.isLink;
}
