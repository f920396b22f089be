// Program paths: translation of program paths (C:\dir\name) to host paths
// (/dir/name) and back through the drive map (drives.h), and the names
// inside them.
//
// Program paths: a drive letter, a colon, backslashes; a root is 3
// characters ("C:\"); below the root no trailing backslash. A host name may
// hold "\" but never "/", so inside the program a name carries each "\" of
// the host as "/": a name is never split or resolved as a path. Text the user
// types goes through typed_program_path, which takes "/" as a separator.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// --- Names ---
// Swaps "/" and "\" in place: the same call converts either way.
void swap_slashes(std::string& text);
// A program name's bytes as the host has them ("/" back to "\").
std::string host_name(const std::string& programName);
// A host name's bytes as the program carries them ("\" as "/").
std::string program_name(const std::string& hostName);

// --- Path translation ---
// Program path (absolute, drive-relative "D:x", rooted "\x" or relative) to
// an absolute host path; "." and ".." are resolved by name, never above the
// drive's root. 0, or 15 for an unknown drive letter.
int to_host_path(const std::string& programPath, std::string& hostPath);
// Absolute host path to a program path, by the drive whose directory is the
// longest prefix; false when no drive holds it.
bool to_program_path(const std::string& hostPath, std::string& programPath);
// The full program path of a name (as to_host_path resolves it); 0 or 15.
int full_program_path(const std::string& programPath, std::string& full);
// A path as the user typed it, in program form (not resolved): "~" and
// "~/..." name the home directory and "/..." a host path, taken exactly (a
// backslash there is part of a name); elsewhere "/" separates like "\\".
std::string typed_program_path(const std::string& typed);
// True when a (full) program path is a drive root such as "C:\".
bool is_root_path(const std::string& programPath);
