// Shared by the host file modules (files.cpp, xattr.cpp); not for other modules.
#pragma once
#include <string>

// The xattr holding the stored attribute flags (hidden, system, archive).
inline constexpr const char* kAttribXattr = "user.dk.attrib";

// Program path -> absolute host path, after checking its drive: 0, 15 or 21.
int resolve_host(const std::string& programPath, std::string& hostPath);
