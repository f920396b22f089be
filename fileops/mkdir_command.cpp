// F7 Make Directory.
#include <cstring>
#include <string>

#include "config/path_style.h"
#include "config/settings.h"
#include "core/base/strings.h"
#include "fileops/commands.h"
#include "fileops/errors.h"
#include "fileops/panel_items.h"
#include "fileops/paths.h"
#include "fileops/tree_upkeep.h"
#include "panels/directory.h"
#include "panels/draw.h"
#include "panels/navigate.h"
#include "platform/drives.h"
#include "terminal/screen.h"
#include "ui/input_line.h"
#include "ui/window.h"

namespace {

// Longest name the dialog takes; the caller's buffer holds one byte more for the terminating zero.
constexpr int NAME_LENGTH = 250;

// The name typed; false when the dialog was left without one.
bool ask_directory_name(char* text) {
    Window win(-1, 6, 76, 11, settings.colours[COLOUR_MESSAGES], settings.colours[COLOUR_MESSAGES]);
    put_text(2, 1, "Create the directory");
    win.add_button(29, 4, "OK", 13);
    win.add_button(37, 4, "Cancel", 27);
    win.select_inset(1, 1, 1, 1);
    int rc = edit_line(win, text, 2, 2, 72, NAME_LENGTH, 0);
    set_cursor_size(0);
    // Only a zero from edit_line with a non-empty text counts as a name typed.
    return rc == 0 && text[0];
}

} // namespace

// Retries make_dir for as long as report_file_error clears done. ERR_ACCESS_DENIED is read as an
// existing directory, shown once and returned without a retry.
int create_directory(const std::string& path, const std::string& shownName) {
    for (;;) {
        int rc = make_dir(path);
        if (rc == 0) return 0;
        if (rc == ERR_ACCESS_DENIED) {
            message_box("Directory already exists", shownName.c_str(), 0);
            return rc;
        }
        // done starts at 1, so the loop ends unless report_file_error sets it to 0.
        int result = rc, done = 1;
        report_file_error(result, done, shownName.c_str());
        if (done) return result;
    }
}

void make_directory_command(Panel* ps, int active) {
    Panel& p = ps[active];
    char text[NAME_LENGTH + 1] = "";
    if (!ask_directory_name(text)) return;
    std::string name = text;
    // Trimmed after the dialog, so a name of blanks alone creates nothing.
    trim_blanks(name);
    if (name.empty()) return;
    name = path_from_user(name);
    std::string base = p.path;
    // In the tree style the new directory goes below the tree item at the cursor (row top +
    // cursorRow), not below p.path.
    if (p.style == STYLE_TREE && p.count > 0) base = item_path(ps, active, p.top + p.cursorRow);
    // Outside the tree style a typed drive or rooted path stands as typed, and a relative one is
    // joined to p.path.
    std::string path = p.style == STYLE_TREE ? join_path(base, name) : absolute_in(p, name);
    if (create_directory(path, name) != 0) return;
    // A typed name holding a path joins the tree where it was really made.
    std::string full;
    // When the full path cannot be had, the path as built is used.
    if (full_program_path(path, full) != 0) full = path;
    // Through tree_holder, a tree-style panel updates the tree held by the other side.
    add_directory_to_tree(tree_holder(ps, active), parent_path(full), last_component(full));
    refresh_panels(ps);
    // Only the last component of the typed name is looked for, so "a\b" puts the cursor on "b".
    place_cursor_on_name(p, last_component(name).c_str());
    if (p.showing) draw_panel(p);
}

void make_directory(Panel* ps, int active) {
    make_directory_command(ps, active);
}
