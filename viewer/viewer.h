// The file viewer's screen side (view_file itself is declared in core/commands.h).
#pragma once
#include <cstdint>
#include <string>

// The name as the status line shows it: "..." and the last 37 characters from 40 on.
std::string view_status_name(const char* name);
// The position "%5.1f%%" of bottom in a file of size (a negative bottom counts as size).
std::string view_status_percent(int64_t bottom, int64_t size);
