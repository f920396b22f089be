// The screen side of the file operations: progress windows, the shared
// deletion window, question boxes and the tree question, bound into a
// FileOpUi for the engine.
#pragma once
#include <string>

#include "fileops/engine.h"
#include "fileops/sizes.h"

// The dialogs as engine callbacks (one set for the whole program).
const FileOpUi& dialog_ui();
// Names below dir are shown relative to it (the directory a command works in; empty: full names).
void show_names_from(const std::string& dir);
// A name as the windows and boxes show it.
std::string name_shown(const std::string& name);
// Closes every window the dialogs still hold (end of a command); full names again.
void close_dialog_windows();
// Esc waiting or the break signal, Esc polled at most every few milliseconds.
bool user_stop_requested();
// The "Reading Directories" note with its spinner, as size-walk callbacks.
struct SizeNote;
SizeNote* open_size_note();
void close_size_note(SizeNote* note);
SizeWalk size_note_walk(SizeNote* note);
// A line of the overwrite question: label, size and time of the last write of path.
std::string overwrite_file_line(const char* label, const std::string& path);
// Progress bar cells: w characters 0xB0, the first min(w, done*w/total) of them 0xDB.
int progress_filled(uint64_t done, uint64_t total, int width);
