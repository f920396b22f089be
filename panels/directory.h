// Reading a panel's directory and moving panels between directories.
#pragma once
#include <string>

#include "panels/panel.h"

// Rebuilds the listing of p.path; tags survive when taggedCount is non-zero.
void read_directory(Panel& p);
// Moves panel i: name "" re-reads path, ".." goes up, else enters a subdirectory.
void change_directory(Panel* panels, int i, const char* name, bool keepTags);
// To the parent, with the cursor on the directory left.
void go_up(Panel& p);
// Shows panel i as the active one: titles, volume check, current directory
// of the process. Which panel is active stays activePanel's business.
void activate_panel(Panel* panels, int i);
// Every showing panel re-read and redrawn; the others marked for re-reading.
void refresh_panels(Panel* panels);
// Which panel is active, 0 left or 1 right: set by the main loop alone.
extern int activePanel;
// Host path of a program path inside a panel ("" when it has no drive).
std::string panel_host_path(const char* programPath);
// Host path of entry name in the panel's directory.
std::string entry_host_path(const Panel& p, const char* name);
// Program path of entry name in the panel's directory.
std::string entry_program_path(const Panel& p, const char* name);
