// Program path pieces used by the file operations.
#pragma once
#include <string>

// directory + "\" + name (no second "\" after a root or a bare drive).
std::string join_path(const std::string& directory, const std::string& name);
// The directory part of a path: "C:\" for "C:\x", "C:\a" for "C:\a\x", "" for a bare name.
std::string parent_path(const std::string& path);
// The part after the last "\" (or after "X:"), the whole text without one.
std::string last_component(const std::string& path);
// Byte comparison with letters A..Z and a..z taken as equal.
bool equal_ignoring_case(const std::string& a, const std::string& b);
