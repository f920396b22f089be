// The file viewer: its entry and its screen side.
#pragma once
#include <cstdint>
#include <string>

// The name as the status line shows it: "..." and the last 37 characters from 40 on.
std::string view_status_name(const char* name);
// The position "%5.1f%%" of bottom in a file of size (a negative bottom counts as size).
std::string view_status_percent(int64_t bottom, int64_t size);

// Internal viewer on a program path; 0 when shown.
int view_file(const char* path);
