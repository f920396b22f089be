// Host files addressed by host paths, for the program's own data files (the
// ini file): access checks, creating directories, and replacing a file's
// contents so that a failure leaves the old file as it was.
#pragma once
#include <string>

// The directory part of a host path ("." when it has none, "/" for the root).
std::string host_directory_of(const std::string& path);
// The last component of a host path.
std::string host_name_of(const std::string& path);
// True when dir is an existing directory in which this user may create files.
bool host_dir_writable(const std::string& dir);
// True when path is an existing file this user may read.
bool host_file_readable(const std::string& path);
// True when path can be replaced: its directory is writable and, if it exists,
// it is a regular file this user may write.
bool host_file_replaceable(const std::string& path);
// Creates dir and its missing parents; true when it exists afterwards.
bool host_make_dirs(const std::string& dir);
// Writes text to a temporary file beside path (beside the link's target for a
// symbolic link), flushes it to disk and renames it over path, keeping the old
// permissions (a new file gets newMode less the umask). False leaves the old
// file unchanged.
bool host_replace_file(const std::string& path, const std::string& text, unsigned newMode = 0666);
// The whole contents of a host file; false when it cannot be read.
bool host_read_file(const std::string& path, std::string& text);
