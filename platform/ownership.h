// Whether a file may be trusted to hold commands to run: the check other
// file managers make before they take a menu file from the current directory.
#pragma once
#include <cstdint>
#include <string>

#include "platform/files.h"

// The name of a user or group id, or the number when the system has no name for it.
std::string user_name_of(uint32_t uid);
std::string group_name_of(uint32_t gid);
// The file type and permission bits as `ls -l` shows them ("-rwxr-xr-x").
std::string mode_text(FileKind kind, bool link, uint32_t mode);

// True when the open file is a regular file that belongs to this user or to
// root and that neither its group nor others may write.
bool file_is_trusted(FileHandle handle);
