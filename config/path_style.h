// Paths as the user reads and types them: host paths (home as "~") by
// default, or the program's drive form with "pathstyle" drive.
#pragma once
#include <string>

// True while paths are shown and typed in the host form.
bool host_path_style();
// A program path as the user reads it (and finds it in an input field).
std::string path_for_user(const std::string& programPath);
// The same within n characters: a host path keeps "..." and its tail, the
// drive form its "X:\", "..." and its tail.
std::string path_for_user(const std::string& programPath, int n);
// A name of an entry as the user reads it: the host's bytes.
std::string name_for_user(const std::string& programName);
// What the user typed as a path, in program form (not resolved; relative
// text stays relative). A relative name with a backslash is two names; an
// absolute host path is taken exactly.
std::string path_from_user(const std::string& typed);
