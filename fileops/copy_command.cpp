// F5 Copy and F6 Move/Rename: the destination dialog and the item loop.
#include <cstdio>
#include <cstring>
#include <string>

#include "config/path_style.h"
#include "config/settings.h"
#include "core/base/globals.h"
#include "core/base/strings.h"
#include "fileops/commands.h"
#include "fileops/dialog_ui.h"
#include "fileops/engine.h"
#include "fileops/fidelity.h"
#include "fileops/panel_items.h"
#include "fileops/paths.h"
#include "fileops/targets.h"
#include "fileops/tree_upkeep.h"
#include "panels/directory.h"
#include "panels/draw.h"
#include "panels/navigate.h"
#include "platform/drives.h"
#include "terminal/input.h"
#include "terminal/screen.h"
#include "tree/tree.h"
#include "ui/input_line.h"
#include "ui/window.h"

namespace {

// The longest destination edit_line accepts; the text buffers hold one byte more for the
// terminating null, and an F10 choice is written under the same bound.
constexpr int DESTINATION_LENGTH = 259;

// True only for a drive letter and a colon, such as "C:" or "d:"; "C:\" and "C:x" are not bare
// drives.
bool is_bare_drive(const std::string& text) {
    return text.size() == 2 && text[1] == ':' &&
           ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

// The prompt line of the dialog.
std::string destination_prompt(const Panel& p, const std::string& single, bool move) {
    char prompt[160];
    // With nothing tagged, the prompt names the cursor item: a tree panel shows the whole path and
    // other panels show the name, cut to 55 characters. Otherwise it gives the count, e.g. "Copy 3
    // files to", while one file gives "Copy 1 file  to" with a blank where the s would be.
    if (p.taggedCount == 0) {
        std::string name = p.style == STYLE_TREE ? path_for_user(single) : name_for_user(single);
        shorten_text(name, 55);
        snprintf(prompt, sizeof prompt, "%s \"%s\" to", move ? "Move/Rename" : "Copy",
                 name.c_str());
    } else {
        snprintf(prompt, sizeof prompt, "%s %d file%c to", move ? "Move" : "Copy", p.taggedCount,
                 p.taggedCount > 1 ? 's' : ' ');
    }
    return prompt;
}

// The destination dialog; false when it was left without Enter.
bool ask_destination(Panel& p, const std::string& prompt, char* text) {
    Window win(-1, 6, 76, 12, settings.colours[COLOUR_MESSAGES], settings.colours[COLOUR_MESSAGES]);
    put_text(2, 1, prompt.c_str());
    win.add_button(22, 5, "OK", 13);
    win.add_button(30, 5, "Cancel", 27);
    win.add_button(42, 5, "F10-Tree", KEY_F10);
    for (;;) {
        win.select_inset(1, 1, 1, 1);
        // F10 opens the tree chooser, and a path chosen there replaces the field text before the
        // loop edits again; a failed or empty choice leaves the text as it was. Any other result
        // closes the dialog with the cursor hidden, and only 0 counts as accepted.
        int rc = edit_line(win, text, 2, 3, 72, DESTINATION_LENGTH, 0);
        if (rc == KEY_F10) {
            char chosen[300] = "";
            if (tree_chooser(p, columns / 2 - 2, chosen) == 0 && chosen[0])
                snprintf(text, DESTINATION_LENGTH + 1, "%s", path_for_user(chosen).c_str());
            continue;
        }
        set_cursor_size(0);
        return rc == 0;
    }
}

// Checks the destination directory of tagged items; false after telling the user.
bool check_destination_directory(std::string& text) {
    // A trailing backslash is taken off unless the text is one character, and remembered so a bare
    // drive can be rebuilt: "D:\" becomes "D:\" again and "D:" becomes "D:.". A longer path such
    // as "D:\dst\" stays without its backslash, and the caller's text keeps these changes.
    bool slash = false;
    if (text.size() > 1 && text.back() == '\\') {
        text.pop_back();
        slash = true;
    }
    if (is_bare_drive(text)) text.push_back(slash ? '\\' : '.');
    bool wildcard = has_wildcard_component(text);
    std::string directory = text;
    // With a wildcard in a component, the directory checked is its parent: "*.txt" has an empty
    // parent, so "." is checked, and a bare drive parent gets "." appended.
    if (wildcard) {
        directory = parent_path(text);
        if (directory.empty())
            directory.assign(1, '.');
        else if (is_bare_drive(directory))
            directory.push_back('.');
    }
    FileInfo info;
    // A directory, a character device or a FIFO is accepted. A failed query or any other kind
    // shows a message naming the directory that was checked, with wording that depends on whether
    // a wildcard was used.
    bool ok = query_path_info(directory, info) == 0 &&
              ((info.attributes & ATTR_DIRECTORY) || info.kind == FileKind::CharDevice ||
               info.kind == FileKind::Fifo);
    if (!ok)
        message_box(wildcard ? "Directory does not exist" : "Destination must be a valid directory",
                    name_shown(directory).c_str(), 0);
    return ok;
}

} // namespace

void copy_move_command(Panel* ps, int active, bool move) {
    Panel& p = ps[active];
    Panel& other = ps[1 - active];
    FileOpUi ui = dialog_ui();
    begin_copy_command(ui);
    // An empty panel or a missing cursor entry ends the command, and with nothing tagged the ".."
    // entry is refused.
    if (p.count == 0) return;
    FileEntry* cursor = current_entry(p);
    if (!cursor) return;
    // The cursor entry's index in p.entries is the top row plus the cursor row.
    int cursorIndex = p.top + p.cursorRow;
    std::string single;
    if (p.taggedCount == 0) {
        if (strcmp(cursor->name, "..") == 0) return;
        single =
            p.style == STYLE_TREE ? item_path(ps, active, cursorIndex) : std::string(cursor->name);
    }

    char text[DESTINATION_LENGTH + 1];
    std::string offered; // the destination offered, in program form
    // When the other panel is an info panel or hidden, the offer is the cursor entry's own name.
    // Otherwise it is the other panel's path, or in tree style that panel's cursor item. For a
    // single item, the item's last component is added after a backslash, e.g. "C:\dst" and "a.txt"
    // offer "C:\dst\a.txt".
    if (other.type == TYPE_INFO || !other.showing) {
        offered = cursor->name;
        snprintf(text, sizeof text, "%s", name_for_user(cursor->name).c_str());
    } else {
        std::string base = other.path;
        if (other.style == STYLE_TREE && other.count > 0)
            base = item_path(ps, 1 - active, other.top + other.cursorRow);
        if (p.taggedCount == 0) {
            add_backslash(base);
            base += last_component(single);
        }
        offered = base;
        snprintf(text, sizeof text, "%s", path_for_user(base).c_str());
    }
    // What the field shows of the offer (a long path is cut to what it holds).
    std::string shownOffer = std::string(text).substr(0, EDIT_LINE_LIMIT);
    // shownOffer is the offer cut to EDIT_LINE_LIMIT, the part the field can show, so an untouched
    // long offer still compares equal after Enter.
    if (!ask_destination(p, destination_prompt(p, single, move), text)) return;
    std::string destination = text;
    trim_blanks(destination);
    // The offer taken as it stands is used as the program knows it, so no
    // name in it is read again as a path.
    destination = destination == shownOffer ? offered : path_from_user(destination);
    // A field that is empty after trimming cancels the command.
    if (destination.empty()) return;

    // Names in the panel's directory are shown as the panel shows them.
    if (p.style != STYLE_TREE) show_names_from(p.path);
    destination = absolute_in(p, destination);
    // A single destination that is a bare drive gets "." appended. For tagged items the
    // destination must be an existing directory, and a refusal closes the dialog windows and ends
    // the command.
    if (p.taggedCount == 0) {
        if (is_bare_drive(destination)) destination += ".";
    } else if (!check_destination_directory(destination)) {
        close_dialog_windows();
        return;
    }
    std::string full;
    if (full_program_path(destination, full) == 0) {
        // A trailing backslash on the destination is restored if the full form lacks it.
        bool slash = destination.back() == '\\';
        destination = full;
        if (slash && destination.back() != '\\') destination += '\\';
    }

    CopyProgress progress;
    progress.filesTotal = size_of_tagged(p);
    // The description file of the source directory is opened once and passed to every item.
    DescriptionFile descriptions = open_descriptions(p.path);
    DescriptionFile* stream = &descriptions;
    // operationState stays OP_RUNNING while items are processed; the tagged loop watches for
    // OP_CANCEL_REQUESTED, and the state returns to OP_IDLE afterwards.
    operationState = OP_RUNNING;
    // The panel holding the tree is fetched before anything moves; its tree cache is written at
    // the end only if a directory was moved and the panel has a tree.
    Panel& holder = tree_holder(ps, active);
    bool treeMoved = false;
    if (p.taggedCount == 0) {
        std::string source = item_path(ps, active, cursorIndex);
        std::string target = resolve_target(source, destination);
        progress.total = cursor->size;
        bool directory = cursor->attributes & ATTR_DIRECTORY;
        if (move) {
            // Only a directory moved successfully updates the tree.
            if (move_one(source, target, 1, 1, &progress, stream, ui) == 0 && directory) {
                move_directory_in_tree(ps, active, source, target);
                treeMoved = true;
            }
        } else {
            copy_one(source, target, 1, 1, &progress, stream, ui);
        }
    } else {
        progress.total = p.taggedBytes;
        // k numbers the tagged items from 1 to n for the progress display. A successful item is
        // untagged, and the loop stops on a stop result (-1), a cancel request or a user stop; any
        // other failure goes on to the next item.
        int n = p.taggedCount, k = 0;
        for (int i = 0; i < p.count; i++) {
            FileEntry& e = *p.entries[i];
            if (!e.tagged) continue;
            k++;
            std::string source = item_path(ps, active, i);
            std::string target = resolve_target(source, destination);
            int result = move ? move_one(source, target, k, n, &progress, stream, ui)
                              : copy_one(source, target, k, n, &progress, stream, ui);
            if (result == 0 && move && (e.attributes & ATTR_DIRECTORY)) {
                move_directory_in_tree(ps, active, source, target);
                treeMoved = true;
            }
            if (result == 0) set_tag(p, i, -1);
            if (result == -1 || operationState == OP_CANCEL_REQUESTED || user_stop_requested())
                break;
        }
    }
    operationState = OP_IDLE;
    report_not_kept(ui);
    close_dialog_windows();
    if (treeMoved && holder.tree) write_tree_cache(holder);
    if (stream) close_descriptions(*stream);
    refresh_panels(ps);
}

// Passes straight through to copy_move_command.
void copy_files(Panel* ps, int active, bool move) {
    copy_move_command(ps, active, move);
}
