// copy_one and move_one: one item of the copy or move command with its
// collision and overwrite questions and its error boxes.
#include <cstdlib>
#include <string>
#include <vector>

#include "fileops/engine.h"
#include "fileops/listing.h"
#include "fileops/paths.h"

namespace {

// The intermediate name used for a move that only changes letter case; it is placed in the
// source's directory.
const char* const CASE_RENAME_NAME = "AA AAAAA.$ $";

int ask(FileOpUi& ui, const char* line1, const std::string& line2, int kind) {
    return ui.ask(ui.context, line1, line2, kind);
}

// The overwrite question: 'y' overwrite, 's' leave, 27 stop.
int ask_overwrite(FileOpUi& ui, const std::string& source, const std::string& target) {
    // Once an "a" answer sets ui.all.overwrite, later calls return 'y' without asking. The
    // question uses ui.ask_overwrite when set, or else the generic ask with kind 2. 'n', 's' and a
    // blank all mean leave, Esc (27) means stop, and any other answer asks again.
    if (ui.all.overwrite) return 'y';
    for (;;) {
        int answer = ui.ask_overwrite ? ui.ask_overwrite(ui.context, source, target)
                                      : ask(ui, "File already exists, Overwrite?", target, 2);
        switch (answer) {
        case 'y':
            return 'y';
        case 'a':
            ui.all.overwrite = true;
            return 'y';
        case 's':
        case 'n':
        case ' ':
            return 's';
        case 27:
            return 27;
        default:
            break; // asked again
        }
    }
}

// The refusals common to copies and moves; 0 when the item may go on.
int refuse_item(FileOpUi& ui, const std::string& source, const std::string& target, bool move,
                bool& existed, bool knownMissing = false) {
    FileInfo tgt;
    // With knownMissing the target is not queried and counts as absent, so tgt is read only when
    // existed is true.
    existed = !knownMissing && query_path_info(target, tgt) == 0;
    bool same = existed && same_file(source, target);
    // A case-only rename is a move within one directory whose names differ only in letter case,
    // e.g. "a.txt" to "A.TXT". It passes even though both names are the same file.
    bool caseRename = move && same && parent_path(source) == parent_path(target) &&
                      last_component(source) != last_component(target) &&
                      equal_ignoring_case(last_component(source), last_component(target));
    // An existing directory that is a different file is a collision and the item is skipped (1),
    // unless the two whole paths match ignoring case. Any other same-file case is refused with
    // ERR_ACCESS_DENIED.
    if (existed && !same && (tgt.attributes & ATTR_DIRECTORY) &&
        !equal_ignoring_case(source, target)) {
        ask(ui, "Directory Collision", move ? target : source, 0);
        return 1;
    }
    if (same && !caseRename) {
        ask(ui, "File cannot overwrite itself", source, 0);
        return ERR_ACCESS_DENIED;
    }
    return 0;
}

// The message for a directory copied to a target inside itself (a move
// gets the error box of its code).
int refuse_circular(FileOpUi& ui, const std::string& source) {
    // Returns 1, so the item counts as left rather than as a stop.
    ask(ui, "Cannot copy a directory into itself", source, 0);
    return 1;
}

bool times_close(const FileTime& a, const FileTime& b) {
    // Only seconds are compared, within 2: 10 and 12 are close, 10 and 13 are not, and nanoseconds
    // are ignored.
    return std::llabs(a.sec - b.sec) <= 2;
}

// Deletes what a move copied below source (only files whose copy is there,
// complete) and then source itself: 0 all gone, 1 something left, -1 stop.
int remove_copied_tree(const std::string& source, const std::string& target, FileOpUi& ui) {
    // treeDeletionDepth is raised for the whole walk; the function has a single exit, so it is
    // lowered again on every path.
    treeDeletionDepth++;
    bool left = false;
    int result = list_directory(source, [&](const FileInfo& r) -> int {
        if (ui.stop_requested && ui.stop_requested(ui.context)) return -1;
        // A name containing a backslash stays in place and counts as left.
        if (r.name.find('\\') != std::string::npos) {
            left = true;
            return 0;
        }
        std::string childSource = join_path(source, r.name);
        FileInfo copy;
        bool copied = query_path_info(join_path(target, r.name), copy) == 0;
        int gone;
        // A subdirectory is entered only if the target holds a real directory of the same name,
        // and a stop inside it ends the whole walk.
        if (is_real_directory(r)) {
            if (!copied || !is_real_directory(copy)) {
                left = true;
                return 0;
            }
            gone = remove_copied_tree(childSource, join_path(target, r.name), ui);
            if (gone < 0) return -1;
            left = left || gone > 0;
            return 0;
        }
        // Only whole copies free a source. For a link, the target must also be a link. For a
        // regular file, the target must be regular with the same size and an mtime within 2
        // seconds. FIFOs, sockets and devices always stay.
        bool whole = r.isLink ? copied && copy.isLink
                              : r.kind == FileKind::Regular && copied &&
                                    copy.kind == FileKind::Regular && copy.size == r.size &&
                                    times_close(copy.mtime, r.mtime);
        if (!whole) {
            left = true; // not copied: it stays
            return 0;
        }
        gone = delete_file(childSource, DELETE_SILENT, ui, false);
        if (gone < 0) return -1;
        left = left || gone == 0;
        return 0;
    });
    // The source directory is removed only after a listing that ended in 0, and a failed
    // remove_dir, for example with children left, marks something left.
    if (result == 0) {
        if (ui.show_removing) ui.show_removing(ui.context, source, true);
        if (remove_dir(source) != 0) left = true;
        if (ui.show_removing) ui.show_removing(ui.context, source, false);
    }
    treeDeletionDepth--;
    if (result < 0) return -1;
    // -1 means stop, 1 means anything left or a listing error, and 0 means all gone.
    return left || result ? 1 : 0;
}

// After a complete copy of a move: the source goes, if it is still what was copied.
int remove_moved_source(const std::string& source, const std::string& target,
                        const CopyRecord& record, FileOpUi& ui) {
    if (record.isDirectory) {
        int r = remove_copied_tree(source, target, ui);
        if (r == 1) ask(ui, "Not everything was moved, the rest stays in", source, 0);
        return r;
    }
    FileInfo now;
    // A source that is already gone counts as removed.
    if (query_path_info(source, now) != 0) return 0;
    // A non-link source stays if the copy saw a change, or if its size or mtime now differ from
    // record.source. After a verified copy, record.source holds the values read after the reading.
    if (!record.isLink &&
        (record.changed || now.size != record.source.size ||
         now.mtime.sec != record.source.mtime.sec || now.mtime.nsec != record.source.mtime.nsec)) {
        ask(ui, "File changed while it was moved, the original stays", source, 0);
        return 1;
    }
    int r = delete_file(source, DELETE_SILENT, ui, false);
    // This maps delete_file's 1 (deleted) to 0, 0 (kept) to 1, and anything else to stop.
    return r == 1 ? 0 : r == 0 ? 1 : -1;
}

// True when a rename cannot carry source to target (another file system).
bool across_file_systems(const std::string& source, const std::string& target) {
    FileInfo a, b;
    // The parent directories' devices are compared, with "." for an empty parent. A failed query
    // answers false, so a rename is tried.
    if (query_path_info(parent_path(source).empty() ? "." : parent_path(source), a) != 0)
        return false;
    if (query_path_info(parent_path(target).empty() ? "." : parent_path(target), b) != 0)
        return false;
    return a.device != b.device;
}

int copy_item(const std::string& source, const std::string& target, CopyProgress* progress,
              DescriptionFile* stream, FileOpUi& ui, const ItemHints& hints) {
    bool existed = false;
    int refused = refuse_item(ui, source, target, false, existed, hints.targetMissing);
    if (refused) return refused;
    bool overwriteThis = false;
    bool seenMissing = !existed; // only for the first attempt: a retry looks again
    // Each attempt starts from the progress counts taken before the item, so a retry does not
    // count bytes or files twice.
    uint64_t startDone = progress ? progress->done : 0;
    uint64_t startFiles = progress ? progress->filesDone : 0;
    for (;;) {
        if (progress) {
            progress->done = startDone;
            progress->filesDone = startFiles;
        }
        CopyRecord record;
        record.targetSeenMissing = seenMissing;
        record.flush = hints.flush;
        // The known source information and the missing target are passed only on the first
        // attempt; after an overwrite answer or an error retry, copy_path queries both again.
        record.knownSource = seenMissing ? hints.source : nullptr;
        seenMissing = false;
        int rc = copy_path(source, target, overwriteThis, progress, ui, &record);
        if (rc == 0) {
            copy_description(source, target, stream);
            return 0;
        }
        if (rc == -1 || rc == -2) return -1;
        if (rc == 1) return 1;
        if (rc == ERR_CIRCULARITY_REQUESTED) return refuse_circular(ui, source);
        // An existing target refused before overwriting was allowed leads to the question: yes
        // retries with overwrite, leave returns ERR_ACCESS_DENIED and Esc stops.
        if (rc == ERR_ACCESS_DENIED && record.targetExists && !overwriteThis) {
            int answer = ask_overwrite(ui, source, target);
            if (answer == 27) return -1;
            if (answer != 'y') return ERR_ACCESS_DENIED;
            overwriteThis = true;
            continue;
        }
        int result = rc;
        // The error box names the target when access was denied without a source fault, and the
        // source otherwise. An engine_error result of 0 retries the item.
        const std::string& name = rc == ERR_ACCESS_DENIED && !record.sourceFault ? target : source;
        if (engine_error(ui, result, name) == 0) continue;
        return result;
    }
}

int move_item(const std::string& source, const std::string& target, int k, int n,
              CopyProgress* progress, DescriptionFile*& stream, FileOpUi& ui) {
    bool existed = false;
    int refused = refuse_item(ui, source, target, true, existed);
    if (refused) return refused;
    bool overwriteThis = false;
    uint64_t startDone = progress ? progress->done : 0;
    uint64_t startTotal = progress ? progress->total : 0;
    uint64_t startFiles = progress ? progress->filesDone : 0;
    for (;;) {
        int rc;
        CopyRecord record;
        // A rename is tried first unless the parents lie on different devices. While it runs, the
        // progress shows item k of n (itemCount), and the byte counts are put back afterwards.
        bool copied = across_file_systems(source, target);
        if (!copied) {
            if (progress) {
                progress->done = uint64_t(k);
                progress->total = uint64_t(n);
                progress->itemCount = true;
                if (ui.show_progress) ui.show_progress(ui.context, *progress);
            }
            rc = move_path(source, target);
            if (progress) {
                progress->done = startDone;
                progress->total = startTotal;
                progress->itemCount = false;
            }
            if (rc == 0) {
                move_description(source, target, stream);
                return 0;
            }
            // ERR_NOT_SAME_DEVICE turns the failed rename into a copy in the same attempt, and an
            // access refusal records whether the target exists for the overwrite question.
            if (rc == ERR_NOT_SAME_DEVICE) copied = true;
            if (rc == ERR_ACCESS_DENIED) {
                FileInfo info;
                record.targetExists = query_path_info(target, info) == 0;
            }
        }
        if (copied) {
            if (progress) {
                progress->done = startDone;
                progress->total = startTotal;
                progress->filesDone = startFiles;
            }
            // A move's copy is verified and flushed, so the source is removed only after the copy
            // is complete on disk.
            record.verify = true;
            record.flush = true;
            rc =
                copy_path(source, target, overwriteThis || ui.all.overwrite, progress, ui, &record);
            if (rc == 0) {
                // A source seen changing during the copy stays, with its description copied, and
                // returns 1. Otherwise the source is removed, and the description is moved only if
                // everything went.
                if (record.changed) {
                    ask(ui, "File changed while it was moved, the original stays", source, 0);
                    copy_description(source, target, stream);
                    return 1;
                }
                int removed = remove_moved_source(source, target, record, ui);
                if (removed == 0)
                    move_description(source, target, stream);
                else
                    copy_description(source, target, stream);
                return removed;
            }
        }
        if (rc == -1 || rc == -2) return -1;
        if (rc == 1) return 1;
        if (rc == ERR_ACCESS_DENIED && record.targetExists && !overwriteThis) {
            int answer = ask_overwrite(ui, source, target);
            if (answer == 27) return -1;
            if (answer != 'y') return ERR_ACCESS_DENIED;
            overwriteThis = true;
            // On the rename path the existing target is deleted before the retry, since move_path
            // is retried on the same name. A delete that does not happen skips the item, and a
            // stop ends it.
            if (!copied) {
                int deleted = delete_file(target, DELETE_SILENT, ui);
                if (deleted < 0) return -1;
                if (deleted == 0) return 1;
            }
            continue;
        }
        // A case-only rename that the engine refused as circular is done in two renames through
        // CASE_RENAME_NAME, e.g. "dir" to "Dir". If the second rename fails, the first is undone.
        if (rc == ERR_CIRCULARITY_REQUESTED && last_component(source) != last_component(target) &&
            equal_ignoring_case(source, target)) {
            // A new letter case through a temporary name.
            std::string between = join_path(parent_path(source), CASE_RENAME_NAME);
            rc = move_path(source, between);
            if (rc == 0) {
                rc = move_path(between, target);
                if (rc != 0) move_path(between, source);
            }
            if (rc == 0) {
                move_description(source, target, stream);
                return 0;
            }
        }
        int result = rc;
        // The target is named only when access was denied without a source fault and the target
        // did not exist when the item began.
        const std::string& name =
            rc == ERR_ACCESS_DENIED && !record.sourceFault && !existed ? target : source;
        if (engine_error(ui, result, name) == 0) continue;
        return result;
    }
}

} // namespace

// An OperationScope is held for the item, and begin_item and end_item bracket the work as
// "Copying" item k of n when the UI provides them.
int copy_one(const std::string& source, const std::string& target, int k, int n,
             CopyProgress* progress, DescriptionFile* stream, FileOpUi& ui,
             const ItemHints& hints) {
    OperationScope scope;
    if (ui.begin_item) ui.begin_item(ui.context, "Copying", source, target, k, n);
    int result = copy_item(source, target, progress, stream, ui, hints);
    if (ui.end_item) ui.end_item(ui.context);
    return result;
}

// This is the same bracket as copy_one, under "Moving".
int move_one(const std::string& source, const std::string& target, int k, int n,
             CopyProgress* progress, DescriptionFile*& stream, FileOpUi& ui) {
    OperationScope scope;
    if (ui.begin_item) ui.begin_item(ui.context, "Moving", source, target, k, n);
    int result = move_item(source, target, k, n, progress, stream, ui);
    if (ui.end_item) ui.end_item(ui.context);
    return result;
}
