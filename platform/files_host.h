// Shared by the host file modules (files.cpp, xattr.cpp); not for other modules.
#pragma once
#include <cstdint>
#include <string>

#include "platform/files.h"

// The xattr holding the stored attribute flags (hidden, system, archive).
inline constexpr const char* kAttribXattr = "user.dk.attrib";

// Program path -> absolute host path, after checking its drive: 0, 15 or 21.
int resolve_host(const std::string& programPath, std::string& hostPath);

// Hidden, system and archive flags stored for a host path (links followed); 0 when none.
uint16_t host_stored_flags(const std::string& hostPath, bool fat);
// The find record of a host path whose last component is name (links followed).
int host_path_info(const std::string& hostPath, const std::string& name, bool fat, FileInfo& info);
// True when a host path lies on a FAT file system.
bool host_on_fat(const std::string& hostPath);
// remove_file of an entry name of the open directory dirFd (host path hostDir).
int host_remove_in(int dirFd, const std::string& hostDir, const char* name, bool fat);
