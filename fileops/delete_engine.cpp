// delete_file, delete_directory and delete_tree. Links are removed as links;
// no walk ever enters a link to a directory.
#include <cstdio>
#include <cstring>
#include <string>

#include "config/settings.h"
#include "fileops/engine.h"
#include "fileops/paths.h"
#include "platform/dirlist.h"

namespace {

void show_deleting(FileOpUi& ui, const std::string& name, int mode) {
    // The display callback is optional; without it deletion runs silently.
    if (ui.show_deleting) ui.show_deleting(ui.context, name, mode);
}

// The read-only question: 'y' delete, 's' leave, 27 stop.
int ask_read_only(FileOpUi& ui, const std::string& name) {
    // An earlier "all" answer skips the question for the rest of the command.
    if (ui.all.deleteReadOnly) return 'y';
    for (;;) {
        int answer = ui.ask(ui.context, "File is Read Only, Delete anyway?", name, 2);
        // Answers other than a, y, s, n and Esc ask again.
        switch (answer) {
        case 'a':
            ui.all.deleteReadOnly = true;
            return 'y';
        case 'y':
            return 'y';
        case 's':
        case 'n':
            return 's';
        case 27:
            return 27;
        default:
            break;
        }
    }
}

// The question for a non-empty directory, then the deletion of its tree.
int delete_non_empty(const std::string& name, FileOpUi& ui) {
    // Inside a tree deletion a directory that still cannot go is left with 0, so one delete_tree
    // never starts another through this question.
    if (treeDeletionDepth > 0) return 0;
    if (!(settings.confirmations & CONFIRM_OFF_DELETE_NONEMPTY) && !ui.all.deleteTree) {
        // Without a tree callback the answer counts as Esc, so the tree is kept and -1 stops a
        // batch.
        int answer = ui.ask_tree ? ui.ask_tree(ui.context, name) : 27;
        if (answer == 'a')
            ui.all.deleteTree = true;
        else if (answer != 'y')
            return -1;
    }
    // The depth is raised around delete_tree so nested delete_directory and delete_file calls
    // neither ask this question again nor touch description files.
    treeDeletionDepth++;
    delete_tree(name, ui);
    show_deleting(ui, "", DELETE_CLOSE);
    treeDeletionDepth--;
    FileInfo info;
    // Success is judged by the path being gone: 1 when it can no longer be queried, 0 when some of
    // the tree stayed.
    return query_path_info(name, info) == 0 ? 0 : 1;
}

// One entry of a tree being deleted: 0 go on, 1 stop.
int delete_entry(DirList* list, const std::string& directory, const DirEntryView& entry,
                 FileOpUi& ui) {
    if (ui.stop_requested && ui.stop_requested(ui.context)) return 1;
    std::string child = join_path(directory, entry.name);
    // A subdirectory is deleted by recursion; any stop inside it stops this directory's walk too.
    if (entry.kind == EntryKind::Directory) return delete_tree(child, ui) != 0 ? 1 : 0;
    // Removed in the open directory; a refusal goes the long way, with its questions.
    show_deleting(ui, child, DELETE_BATCH);
    // A refusal retries by path without dropping descriptions; only a -1 from that retry (Esc or a
    // fatal error) stops the walk, while a file the user leaves returns 0 and the walk goes on.
    if (dir_list_remove(list, entry.name) == 0) return 0;
    return delete_file(child, DELETE_BATCH, ui, false) < 0 ? 1 : 0;
}

} // namespace

int delete_file(const std::string& name, int mode, FileOpUi& ui, bool dropDescription) {
    // DELETE_CLOSE deletes nothing; it only closes the progress display.
    if (mode == DELETE_CLOSE) {
        show_deleting(ui, "", DELETE_CLOSE);
        return 0;
    }
    int result = 0;
    // Each pass retries the removal; the loop ends on success, on the read-only answers, or when
    // engine_error returns nonzero.
    for (bool done = false; !done;) {
        show_deleting(ui, name, mode);
        int rc = remove_file(name);
        if (rc == ERR_ACCESS_DENIED) {
            FileInfo info;
            // Only a read-only file that is not a directory gets the question; other denials go to
            // engine_error.
            if (query_path_info(name, info) == 0 && (info.attributes & ATTR_READONLY) &&
                !(info.attributes & ATTR_DIRECTORY)) {
                int answer = ask_read_only(ui, name);
                if (answer == 27) {
                    result = -1;
                    break;
                }
                // An 's' or 'n' answer leaves the file with result 0.
                if (answer != 'y') break;
                // Clears the read-only and directory bits and keeps the other attributes before
                // the second attempt.
                set_path_attributes(name, info.attributes & ~(ATTR_READONLY | ATTR_DIRECTORY));
                rc = remove_file(name);
                // A file that still cannot go is an error, not a second question.
            }
        }
        if (rc == 0) {
            // Descriptions are dropped only on request and outside tree deletions, where the whole
            // directory goes anyway.
            if (dropDescription && treeDeletionDepth == 0) remove_description(name, nullptr);
            result = 1;
            break;
        }
        int code = rc;
        done = engine_error(ui, code, name) != 0;
        // A negative code after engine_error makes the result -1, which ends a tagged batch.
        if (code < 0) result = -1;
    }
    // A single deletion closes its display here; batch mode leaves that to DELETE_CLOSE.
    if (mode == DELETE_SINGLE) show_deleting(ui, "", DELETE_CLOSE);
    return result;
}

int delete_directory(const std::string& name, FileOpUi& ui) {
    // A path ending in ".." is never removed; the result 0 means nothing was done.
    if (last_component(name) == "..") return 0;
    if (ui.show_removing) ui.show_removing(ui.context, name, true);
    int result = 0;
    // Result: 1 removed, 0 left or reported to the user, -1 when the tree question was declined.
    int rc = remove_dir(name);
    switch (rc) {
    case 0:
        result = 1;
        break;
    case ERR_PATH_NOT_FOUND:
        ui.ask(ui.context, "Directory does not exist, cannot delete", name, 0);
        break;
    // A denied removal is handled like a non-empty directory and goes to the tree question.
    case ERR_ACCESS_DENIED:
    case ERR_DIR_NOT_EMPTY:
        result = delete_non_empty(name, ui);
        break;
    case ERR_CURRENT_DIRECTORY:
        ui.ask(ui.context, "Directory in use, cannot delete", name, 0);
        break;
    default: {
        char text[48];
        // With the 48-byte buffer, e.g. "Error 5:Cannot delete directory", the message text fits.
        snprintf(text, sizeof text, "Error %d:Cannot delete directory", rc);
        ui.ask(ui.context, text, name, 0);
        break;
    }
    }
    // Only a top-level removal drops the description line from the parent's file.
    if (result == 1 && treeDeletionDepth == 0) remove_description(name, nullptr);
    if (ui.show_removing) ui.show_removing(ui.context, name, false);
    return result;
}

int delete_tree(const std::string& directory, FileOpUi& ui) {
    DriveCheckHold drives;
    DirList* list = nullptr;
    int stopped = 0;
    // A directory that cannot be listed skips the walk and still goes to delete_directory, which
    // reports the failure.
    if (dir_list_open(directory, list, false) == 0) {
        DirEntryView entry;
        while (stopped == 0 && dir_list_next(list, entry))
            stopped = delete_entry(list, directory, entry, ui);
        dir_list_close(list);
    }
    // A stopped walk keeps the directory and returns 1; otherwise the result of delete_directory
    // is not passed on and 0 is returned.
    if (stopped == 1) return 1;
    delete_directory(directory, ui);
    return 0;
}
