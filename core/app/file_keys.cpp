// The main loop's file keys: view, edit, copy, move, make directory, delete.
#include <cstdio>
#include <string>

#include "commands/run.h"
#include "config/ini.h"
#include "config/path_style.h"
#include "config/settings.h"
#include "core/app/loop_commands.h"
#include "editor/session.h"
#include "fileops/commands.h"
#include "panels/directory.h"
#include "panels/draw.h"
#include "platform/drives.h"
#include "terminal/screen.h"
#include "terminal/text.h"
#include "ui/input_line.h"
#include "ui/window.h"
#include "viewer/viewer.h"

namespace {

// F3, F4 and their Alt forms on the current entry (a file).
void view_or_edit(bool edit, bool second) {
    Panel& p = active_panel();
    FileEntry* e = current_entry(p);
    // The Alt form picks editor2 or viewer2. A non-empty setting runs as an external command on
    // the entry's name; an empty one opens the internal editor or viewer on the full program path.
    const char* setting = edit ? (second ? settings.editor2 : settings.editor)
                               : (second ? settings.viewer2 : settings.viewer);
    std::string full = entry_program_path(p, e->name);
    if (setting && setting[0]) {
        run_with_setting(setting, e->name, "", panels, activePanel);
    } else if (edit) {
        edit_file(full.c_str());
    } else {
        view_file(full.c_str());
    }
    // Only an edit can change files, so the panels are refreshed after an edit and not after
    // viewing.
    if (edit) refresh_panels(panels);
}

} // namespace

namespace keys {

void view_entry(KeyCode key, InputEvent&) {
    // Alt-F3 selects the viewer2 setting.
    view_or_edit(false, key == KEY_ALT_F3);
}
void edit_entry(KeyCode key, InputEvent&) {
    view_or_edit(true, key == KEY_ALT_F4);
}

// Shift-F3, Shift-F4: a file named in a prompt.
void view_or_edit_named(KeyCode key, InputEvent&) {
    bool edit = key == KEY_SHIFT_F4;
    char name[256] = "";
    int rc;
    {
        uint8_t col = settings.colours[COLOUR_MESSAGES];
        Window w(-1, 6, 74, 9, col, col);
        put_text(2, 1, edit ? "Edit the file:" : "View the file:");
        rc = edit_line(w, name, 2, 2, 70, 255, 0);
    }
    // A result of -1 returns without opening anything.
    if (rc == -1) return;
    std::string path = path_from_user(name);
    // Only the first editor or viewer setting applies here, never editor2 or viewer2.
    const char* setting = edit ? settings.editor : settings.viewer;
    if (setting && setting[0])
        run_with_setting(setting, path.c_str(), "", panels, activePanel);
    else if (edit)
        edit_file(path.c_str());
    else
        view_file(path.c_str());
    if (edit) refresh_panels(panels);
}

void copy_or_move(KeyCode key, InputEvent&) {
    // Clears the quick search first; the last flag is true only for F6.
    active_panel().quickSearch[0] = 0;
    copy_files(panels, activePanel, key == KEY_F6);
}

void make_directory(KeyCode, InputEvent&) {
    ::make_directory(panels, activePanel);
}

void delete_entries(KeyCode, InputEvent&) {
    delete_files(panels, activePanel);
    // Makes the panel active again after the deletion.
    activate_active_panel();
}

void directory_sizes(KeyCode, InputEvent&) {
    ::directory_sizes(panels, activePanel);
}
void desktop_objects(KeyCode, InputEvent&) {
    ::desktop_objects(panels, activePanel);
}

void file_attributes(KeyCode, InputEvent&) {
    ::file_attributes(panels, activePanel);
    // Redraws the active panel after the attributes have changed.
    draw_panel(active_panel());
}

// The ini file in the editor; its associations are read again afterwards.
void edit_associations(KeyCode, InputEvent&) {
    std::string path = settings_file_path(false);
    // Opens the file only to check that it can be read; with no readable ini file, nothing is
    // edited.
    FILE* f = fopen(path.c_str(), "r");
    if (!f) return;
    fclose(f);
    std::string program;
    if (!to_program_path(path, program)) program = path;
    edit_file(program.c_str());
    refresh_panels(panels);
    // Re-reads only the association lines and ignores the result, so bad directives are not
    // reported here.
    load_settings(true, rows, columns);
}

} // namespace keys
