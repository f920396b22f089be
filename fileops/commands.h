// The file commands: the entries the main loop calls, and the steps they share.
#pragma once
#include <string>

#include "panels/panel.h"

// Copy (move false) or rename/move (move true) of the active panel's entries.
void copy_files(Panel* panels, int active, bool move);
// Delete the active panel's entries.
void delete_files(Panel* panels, int active);
// Make a directory in the active panel.
void make_directory(Panel* panels, int active);
// File attributes of the active panel's entries.
void file_attributes(Panel* panels, int active);
// Ctrl-Q: sizes of the directories.
void directory_sizes(Panel* panels, int active);
// Alt-F6: desktop objects.
void desktop_objects(Panel* panels, int active);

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
