// The file commands as the main loop calls them (see core/commands.h for
// copy_files, delete_files, make_directory, file_attributes, directory_sizes).
#pragma once
#include <string>

#include "panels/panel.h"

// Copy (move false) or move/rename (move true) of the active panel's items.
void copy_move_command(Panel* panels, int active, bool move);
// Deletes the active panel's items.
void delete_command(Panel* panels, int active);
// Asks for a name and creates the directory.
void make_directory_command(Panel* panels, int active);
// The attributes dialog for the tagged files or the cursor entry.
void attributes_command(Panel& panel);
// Sums the sizes of the tagged directories (or the cursor directory) with the
// "Reading Directories" note; the panel is redrawn.
uint64_t size_of_tagged(Panel& panel);
// Creates a directory, telling the user of a failure; 0 or the error code left.
int create_directory(const std::string& path, const std::string& shownName);
