// The commands the main loop dispatches to, each owned by its module. A
// module that is not built in yet answers with a "not available" box.
#pragma once
#include "panels/panel.h"
#include "terminal/input.h"

// Internal viewer on a program path; 0 when shown.
int view_file(const char* path);
// Internal editor on a program path; 0 when done.
int edit_file(const char* path);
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
// Executes the command line (empty: acts on the current entry); returns the redraw level.
int enter_command(Panel* panels, int& active, char* line, bool newSession);
// Expands and runs a viewer/editor setting for a file; echo may be empty.
void run_with_setting(const char* setting, const char* name, const char* echo);
// F2 / Shift-F2 user menu.
void user_menu(Panel* panels, int& active, bool shift);
// Shift-F1: the manual in a session of its own.
void run_manual();
// Alt-F8: history window; returns the redraw level.
int history_window(char* line, int& cursor);
// Ctrl-E / Ctrl-X: recall the next older (step +1) or newer (-1) command.
void history_recall(char* line, int& cursor, int& position, int step);
// Ctrl-J with a word left of the cursor: complete from the history.
void history_complete(char* line, int& cursor);
// Stored paths: go to (d) or store (d).
void go_stored_path(Panel* panels, int active, int d);
void store_path(Panel* panels, int active, int d);
// Alt-F5: stored paths window; true when a path was chosen into the panel.
bool stored_paths_dialog(Panel* panels, int active);
// Alt-F7: file find.
void file_find(Panel* panels, int& active);
// Alt-F10: directory tree chooser; 0 when a directory was chosen into path.
int tree_chooser(Panel& panel, int width, char* path);
// The menu bar; reopen true continues where it was left. Returns a KeyCode or command.
KeyCode open_menu_bar(int active, bool reopen);
// Options dialogs.
void configuration_dialog();
bool colours_dialog();
void confirmations_dialog();
// Help window for a topic.
void show_help(int topic);
// Filter dialog of a side.
void filter_dialog(int side);
// Info view of panel i on/off.
void toggle_info_view(Panel* panels, int i);
// Clock.
void open_clock();
void close_clock();
void draw_clock();
// A full-screen tool (viewer, editor) keeps the clock off the screen while it
// runs, without touching the "clock" setting a Save Setup would store.
void hold_clock(bool held);
// Screen saver until input arrives.
void run_saver();
// Tree cache hooks used while reading directories.
void tree_after_read(Panel* panels, int i);
void fill_tree_panel(Panel* panels, int i);
void locate_in_tree_panel(Panel* panels, int treeSide, const char* path);
// Command-line "cd"-like internal handling is inside enter_command.
