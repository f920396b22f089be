// F8 Delete: the confirmations and the loop over the items.
#include <cstdio>
#include <cstring>
#include <string>

#include "config/settings.h"
#include "core/base/globals.h"
#include "core/base/strings.h"
#include "fileops/commands.h"
#include "fileops/dialog_ui.h"
#include "fileops/engine.h"
#include "fileops/panel_items.h"
#include "fileops/tree_upkeep.h"
#include "panels/directory.h"
#include "terminal/input.h"
#include "terminal/screen.h"
#include "tree/tree.h"
#include "ui/window.h"

namespace {

// A two-line OK/Cancel confirmation; true for OK.
bool confirm(const char* line1, const std::string& line2, int minimum, int slot, int okOffset,
             int cancelOffset) {
    std::string second = line2;
    shorten_text(second, 76);
    int w = int(strlen(line1));
    if (int(second.size()) > w) w = int(second.size());
    if (w < minimum) w = minimum;
    // Rounds w up to an even number and adds two, so w / 2 is whole and the buttons sit at w / 2
    // plus their offsets: a widest line of 21 gives 24, and the window is 26 wide.
    w = w + (w % 2) + 2;
    Window win(-1, 6, w + 2, 11, settings.colours[slot], settings.colours[slot]);
    put_text(CENTRED, 1, line1);
    put_text(CENTRED, 2, second.c_str());
    win.add_button(w / 2 + okOffset, 4, "OK", 'y');
    win.add_button(w / 2 + cancelOffset, 4, "Cancel", 27);
    // Only y, Y, Esc, n and N end the question; any other value from run_buttons shows the buttons
    // again.
    for (;;) {
        int answer = win.run_buttons();
        if (answer == 'y' || answer == 'Y') return true;
        if (answer == 27 || answer == 'n' || answer == 'N') return false;
    }
}

bool is_directory(const FileEntry& e) {
    return (e.attributes & ATTR_DIRECTORY) != 0;
}

// After a directory was handled: a directory that is gone leaves the trees,
// and the tree holder's cache is written.
void keep_trees(Panel* ps, int active, const std::string& path) {
    // Called only after a single directory was handled; the tagged loop below does the same upkeep
    // but writes the cache once, after all items.
    forget_directory_in_trees(ps, path);
    Panel& holder = tree_holder(ps, active);
    if (holder.tree) write_tree_cache(holder);
}

} // namespace

void delete_command(Panel* ps, int active) {
    Panel& p = ps[active];
    // An empty panel returns before any dialog state is started.
    if (p.count == 0) return;
    FileOpUi ui = dialog_ui();
    begin_delete_command(ui);
    operationState = OP_RUNNING;
    // This switch governs the first question in both branches; the second tagged question has its
    // own switch.
    bool askFirst = !(settings.confirmations & CONFIRM_OFF_DELETE);
    if (p.taggedCount == 0) {
        FileEntry* e = current_entry(p);
        if (!e || strcmp(e->name, "..") == 0) {
            operationState = OP_IDLE;
            return;
        }
        // The entry under the cursor: its index in entries is the first shown row plus the cursor
        // row.
        int index = p.top + p.cursorRow;
        std::string path = item_path(ps, active, index);
        // A tree panel shows the full path in the question, a listing only the entry name.
        std::string name = p.style == STYLE_TREE ? path : std::string(e->name);
        // Each refusal resets operationState to OP_IDLE before returning, as every early return
        // here does.
        if (askFirst &&
            !confirm("Do you wish to delete", name.substr(0, 76), 21, COLOUR_MESSAGES, -7, 1)) {
            operationState = OP_IDLE;
            return;
        }
        if (p.style != STYLE_TREE) show_names_from(p.path);
        // A file goes with DELETE_SINGLE, which closes the progress display itself; a directory
        // may grow into a whole tree deletion.
        if (is_directory(*e)) {
            delete_directory(path, ui);
            keep_trees(ps, active, path);
        } else {
            delete_file(path, DELETE_SINGLE, ui);
        }
    } else {
        // One tagged item reads "1 file", three read "3 files".
        char line1[64];
        snprintf(line1, sizeof line1, "You have selected %d file%s", p.taggedCount,
                 p.taggedCount > 1 ? "s" : "");
        if (askFirst && !confirm(line1, "Delete?", 0, COLOUR_MESSAGES, -8, 0)) {
            operationState = OP_IDLE;
            return;
        }
        char line2[64];
        snprintf(line2, sizeof line2, "You are deleting %d selected files from", p.taggedCount);
        // The second question uses the error colours, shows the panel's directory and is switched
        // off separately from the first.
        if (!(settings.confirmations & CONFIRM_OFF_DELETE_TAGGED) &&
            !confirm(line2, p.path, 0, COLOUR_ERRORS, -8, 0)) {
            operationState = OP_IDLE;
            return;
        }
        if (p.style != STYLE_TREE) show_names_from(p.path);
        int result = 0;
        bool directories = false;
        DriveCheckHold drives;
        for (int i = 0; i < p.count; i++) {
            // Checked before each item: a negative result from the last delete (Esc, an error, or
            // a declined tree) ends the batch, as does a cancel or a stop from the user.
            if (result < 0 || operationState == OP_CANCEL_REQUESTED || user_stop_requested()) break;
            FileEntry& e = *p.entries[i];
            if (!e.tagged) continue;
            std::string path = item_path(ps, active, i);
            if (is_directory(e)) {
                result = delete_directory(path, ui);
                // The directory leaves the trees whatever the result; the cache is written once
                // after the loop when any directory was met.
                forget_directory_in_trees(ps, path);
                directories = true;
            } else {
                // DELETE_BATCH keeps the progress display open between files; the DELETE_CLOSE
                // call after the loop closes it once.
                result = delete_file(path, DELETE_BATCH, ui);
            }
        }
        delete_file("", DELETE_CLOSE, ui);
        Panel& holder = tree_holder(ps, active);
        if (directories && holder.tree) write_tree_cache(holder);
    }
    operationState = OP_IDLE;
    close_dialog_windows();
    refresh_panels(ps);
}

void delete_files(Panel* ps, int active) {
    delete_command(ps, active);
}
