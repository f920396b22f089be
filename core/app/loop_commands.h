// The commands of the main loop's key table, and the loop state they share.
// Each command takes the key (or menu code) and the event that brought it.
#pragma once
#include "core/app/main_loop.h"
#include "panels/directory.h"
#include "panels/panel.h"

// The loop's view of the panels.
Panel& active_panel();
// Both panels are off.
bool panels_hidden();
// The active panel is on and lists files.
bool files_panel_active();
// Takes the cursor bar off the active panel until the next pass draws it.
void remove_cursor_bar();
// Activate (titles, volume check, current directory) for the active panel.
void activate_active_panel();
// Raises the redraw level of the next pass to at least level.
void raise_redraw(int level);
// The panel's path was set: read it from the top.
void jump_to_path(Panel& p);
// Reads panel i again, keeping tags (a tree panel reloads its tree).
void reread_panel(int i);
// Makes the other panel the active one.
void switch_active_panel();
// A key that ended quick search is handled on the next pass.
void set_pending_key(KeyCode key, const InputEvent& event);
// A mouse event: panels and cursor follow it; key becomes the key it stands
// for (a key-bar click, the menu bar) or 0 (loop_mouse.cpp).
void handle_mouse(InputEvent& event, KeyCode& key);

namespace keys {

// The command line (line_keys.cpp).
void type_character(KeyCode key, InputEvent& event);
void line_left(KeyCode key, InputEvent& event);
void line_right(KeyCode key, InputEvent& event);
void line_home(KeyCode key, InputEvent& event);
void line_end(KeyCode key, InputEvent& event);
void line_word_left(KeyCode key, InputEvent& event);
void line_word_right(KeyCode key, InputEvent& event);
void line_delete_before(KeyCode key, InputEvent& event);
void line_delete_at(KeyCode key, InputEvent& event);
void line_delete_word(KeyCode key, InputEvent& event);
void recall_older(KeyCode key, InputEvent& event);
void recall_newer(KeyCode key, InputEvent& event);
void complete_from_history(KeyCode key, InputEvent& event);
void insert_entry_name(KeyCode key, InputEvent& event);
void insert_entry_path(KeyCode key, InputEvent& event);
void complete_file_name(KeyCode key, InputEvent& event);
void execute_line(KeyCode key, InputEvent& event);
void execute_line_in_session(KeyCode key, InputEvent& event);
void clear_line(KeyCode key, InputEvent& event);

// Moving in and between panels (panel_keys.cpp).
void cursor_up(KeyCode key, InputEvent& event);
void cursor_down(KeyCode key, InputEvent& event);
void column_left(KeyCode key, InputEvent& event);
void column_right(KeyCode key, InputEvent& event);
void page_up(KeyCode key, InputEvent& event);
void page_down(KeyCode key, InputEvent& event);
void first_entry(KeyCode key, InputEvent& event);
void last_entry(KeyCode key, InputEvent& event);
void tag_and_down(KeyCode key, InputEvent& event);
void select_group(KeyCode key, InputEvent& event);
void unselect_group(KeyCode key, InputEvent& event);
void invert_selection(KeyCode key, InputEvent& event);
void tag_all(KeyCode key, InputEvent& event);
void untag_all(KeyCode key, InputEvent& event);
void parent_directory(KeyCode key, InputEvent& event);
void enter_directory(KeyCode key, InputEvent& event);
void root_directory(KeyCode key, InputEvent& event);
void previous_directory(KeyCode key, InputEvent& event);
void activate_other_panel(KeyCode key, InputEvent& event);
void reread_active(KeyCode key, InputEvent& event);
void info_view(KeyCode key, InputEvent& event);
void swap_panels(KeyCode key, InputEvent& event);
void toggle_panel(KeyCode key, InputEvent& event);
void toggle_other_panel(KeyCode key, InputEvent& event);
void panels_on_off(KeyCode key, InputEvent& event);
void search_again(KeyCode key, InputEvent& event);
void search_back(KeyCode key, InputEvent& event);
void shorten_search(KeyCode key, InputEvent& event);
void go_stored_path(KeyCode key, InputEvent& event);
void store_path(KeyCode key, InputEvent& event);
void choose_drive(KeyCode key, InputEvent& event);

// Files (file_keys.cpp).
void view_entry(KeyCode key, InputEvent& event);
void edit_entry(KeyCode key, InputEvent& event);
void view_or_edit_named(KeyCode key, InputEvent& event);
void copy_or_move(KeyCode key, InputEvent& event);
void make_directory(KeyCode key, InputEvent& event);
void delete_entries(KeyCode key, InputEvent& event);
void directory_sizes(KeyCode key, InputEvent& event);
void desktop_objects(KeyCode key, InputEvent& event);
void file_attributes(KeyCode key, InputEvent& event);
void edit_associations(KeyCode key, InputEvent& event);

// Tools and windows (tool_keys.cpp).
void help(KeyCode key, InputEvent& event);
void user_menu(KeyCode key, InputEvent& event);
void quit(KeyCode key, InputEvent& event);
void stored_paths(KeyCode key, InputEvent& event);
void file_find(KeyCode key, InputEvent& event);
void history(KeyCode key, InputEvent& event);
void ega_lines(KeyCode key, InputEvent& event);
void directory_tree(KeyCode key, InputEvent& event);
void manual(KeyCode key, InputEvent& event);
void save_setup(KeyCode key, InputEvent& event);

// Menu commands of the panels and the options (menu_keys.cpp).
void sort_active_side(KeyCode key, InputEvent& event);
void sort_left(KeyCode key, InputEvent& event);
void sort_right(KeyCode key, InputEvent& event);
void reverse_sort(KeyCode key, InputEvent& event);
void side_info_view(KeyCode key, InputEvent& event);
void panel_style(KeyCode key, InputEvent& event);
void compare_directories(KeyCode key, InputEvent& event);
void filter(KeyCode key, InputEvent& event);
void connect(KeyCode key, InputEvent& event);
void disconnect(KeyCode key, InputEvent& event);
void reread_side(KeyCode key, InputEvent& event);
void configuration(KeyCode key, InputEvent& event);
void colours(KeyCode key, InputEvent& event);
void hidden_files(KeyCode key, InputEvent& event);
void path_prompt(KeyCode key, InputEvent& event);
void full_screen(KeyCode key, InputEvent& event);
void clock(KeyCode key, InputEvent& event);
void tag_directories(KeyCode key, InputEvent& event);
void confirmations(KeyCode key, InputEvent& event);

// Does nothing (code 0, the menu's Key Bar entry).
void nothing(KeyCode key, InputEvent& event);

} // namespace keys
