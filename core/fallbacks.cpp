// Answers for commands whose module is not part of this build: the user is
// told instead of the key doing nothing. Each module's real definition
// replaces these.
#include "core/commands.h"
#include "panels/directory.h"
#include "ui/window.h"

#include <cstdio>

// A weak definition gives way at link time to a strong one with the same name. Linking a module's
// real function therefore replaces the answer here without any change to callers.
#define WEAK __attribute__((weak))

namespace {
void not_available() { message_box("This command is not available", "", 0); }
} // namespace

// The return values follow commands.h: 1 from view_file and edit_file is not 0, so "not
// shown"/"not done"; tree_chooser's -1 means nothing was chosen; history_window's 2 asks for the
// highest redraw level.
WEAK int view_file(const char*) { not_available(); return 1; }
WEAK int edit_file(const char*) { not_available(); return 1; }
WEAK void copy_files(Panel*, int, bool) { not_available(); }
WEAK void delete_files(Panel*, int) { not_available(); }
WEAK void make_directory(Panel*, int) { not_available(); }
WEAK void file_attributes(Panel*, int) { not_available(); }
WEAK void directory_sizes(Panel*, int) { not_available(); }
WEAK void desktop_objects(Panel*, int) { not_available(); }
WEAK void run_with_setting(const char*, const char*, const char*) { not_available(); }
WEAK void user_menu(Panel*, int&, bool) { not_available(); }
WEAK void run_manual() { not_available(); }
WEAK int history_window(char*, int&) { not_available(); return 2; }
// The history, clock, saver and tree hooks return quietly with no box. The history ones are
// reached from plain keys such as Up, Down, Ctrl-E and Ctrl-X.
WEAK void history_recall(char*, int&, int&, int) {}
WEAK void history_complete(char*, int&) {}
WEAK void go_stored_path(Panel*, int, int) { not_available(); }
WEAK void store_path(Panel*, int, int) { not_available(); }
WEAK bool stored_paths_dialog(Panel*, int) { not_available(); return false; }
WEAK void file_find(Panel*, int&) { not_available(); }
WEAK int tree_chooser(Panel&, int, char*) { not_available(); return -1; }
// Returning 0 makes handle_key stop right after the menu bar step, because 0 is no key.
WEAK KeyCode open_menu_bar(int, bool) { not_available(); return 0; }
WEAK void configuration_dialog() { not_available(); }
WEAK bool colours_dialog() { not_available(); return false; }
WEAK void confirmations_dialog() { not_available(); }
WEAK void show_help(int) { message_box("Help not loaded", "", 0); }
WEAK void filter_dialog(int) { not_available(); }
WEAK void toggle_info_view(Panel*, int) { not_available(); }
WEAK void open_clock() {}
WEAK void close_clock() {}
WEAK void draw_clock() {}
WEAK void run_saver() {}
WEAK void tree_after_read(Panel*, int) {}
WEAK void fill_tree_panel(Panel*, int) {}
WEAK void locate_in_tree_panel(Panel*, int, const char*) {}

// Without the command processor: an empty line still enters directories.
WEAK int enter_command(Panel* ps, int& active, char* line, bool) {
    // Any typed command gets the box; only an empty line, as sent by Enter on an empty line or a
    // double click, goes on.
    if (line[0]) {
        not_available();
        return 1;
    }
    Panel& p = ps[active];
    FileEntry* e = current_entry(p);
    // Returns 0 (no redraw) unless the active panel is shown, lists files and its current entry is
    // a directory.
    if (!p.showing || p.type != TYPE_FILES || !e || !(e->attributes & ATTR_DIRECTORY)) return 0;
    char name[260];
    // The name is copied into a local buffer, so change_directory is not handed a pointer into the
    // entry list of the panel it changes.
    snprintf(name, sizeof name, "%s", e->name);
    change_directory(ps, active, name, false);
    return 1;
}

#include "panels/info.h"
// The info view fallback draws nothing.
WEAK void draw_info_view(Panel&) {}
