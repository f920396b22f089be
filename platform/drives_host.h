// Shared by the drive modules (drives.cpp, program_paths.cpp, volume.cpp,
// mount_table.cpp); not for other modules.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/drives.h"

namespace drives_host {

struct DriveState {
    bool loaded = false;
    bool fixed = false; // set by set_drive_table: no refresh from the environment
    std::vector<Drive> drives;
    char current = 0;
    std::string currentDir[26]; // full program path per drive; empty = its root
    std::vector<Drive> session; // letters given to the program's own mounts
};

DriveState& state();
// Loads the drive table once; init_current also finds the current drive.
void ensure_loaded();
void init_current();
const Drive* find_drive(char letter);
// Components of a program path below its drive root, "." and ".." resolved.
int resolve_components(const std::string& path, char& letter, std::vector<std::string>& parts);

char upper(char c);
bool is_letter(char c);
bool is_sep(char c);
bool starts_with(const std::string& s, const std::string& prefix);
std::string read_text_file(const char* path);
// Collapses "//", resolves "." and ".." by name; the result starts with "/".
std::string normalise_host(const std::string& path);

} // namespace drives_host
