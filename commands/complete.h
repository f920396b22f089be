// File-name completion on the command line (Alt-Tab, Esc Tab): the word
// before the cursor is completed with the names of the panel's directory or
// of the directory the word names, and put back as one shell word.
#pragma once
#include <string>

#include "panels/panel.h"

// Completes the word ending at cursor in line; the line and the cursor change
// when there was something to add. False when no name starts with the word.
bool complete_file_name(std::string& line, int& cursor, const Panel& panel);
