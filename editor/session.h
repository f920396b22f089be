// One editing session: opening, the main loop, saving and leaving.
#pragma once

// Internal editor on a program path; 0 when done.
int edit_file(const char* path);

// Resets the per-session state for a file name (the view, block and flags).
void reset_session(const char* name);
// Steps of one pass before the input is read: table growth, cursor and
// horizontal scroll corrections, a pending Backspace, the status line, the
// text and the cursor. True when the pass carried out the pending Backspace
// (no input is read in that pass).
bool prepare_pass();
// The main loop until the user leaves (quit set and the changes dealt with).
void run_editor();
// F2: stores the working line and saves under fileName.
void save_command();
// F3: asks for a new name and saves under it.
void save_as_command();
// Leaving with unsaved changes: saves, discards or goes back to editing
// (quit reset). True when the editor may close.
bool confirm_leave();
