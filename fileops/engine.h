// The copy, move and delete engine. It works on program paths, keeps no
// screen of its own and reports progress, questions and errors through a
// FileOpUi record; the dialogs implement that record, tests script it.
//
// Results follow the file operations' rule: 0 done, a system error code or 1
// when the item was left, -1 when the whole command must stop (copy_path
// also gives -2 for a cancelled copy).
#pragma once
#include <cstdint>
#include <string>

#include "fileops/descriptions.h"
#include "platform/files.h"

// Bytes (or items, for renames) done of a total; a total of 0 draws nothing.
struct CopyProgress {
    uint64_t done = 0;
    uint64_t total = 0;
    uint64_t filesDone = 0;  // files copied so far
    uint64_t filesTotal = 0; // files to copy; 0 when not known
    bool itemCount = false;  // done and total count items (renames), not bytes
};

// Modes of delete_file.
enum DeleteMode : int {
    DELETE_SINGLE = 0, // window opened and closed by this call
    DELETE_BATCH = 1,  // window stays open for the next call
    DELETE_CLOSE = 2,  // only closes the shared window
    DELETE_SILENT = 3, // no window of its own
};

// "All" answers given during one command; a command starts with them reset.
struct AnswersForAll {
    bool overwrite = false;      // "File already exists, Overwrite?"
    bool deleteReadOnly = false; // "File is Read Only, Delete anyway?"
    bool deleteTree = false;     // "Delete tree?" (a copy or move never asks it)
};

// The dialogs of an operation, as callbacks, and the answers given for all.
struct FileOpUi {
    void* context = nullptr;
    // An item starts ("Copying" or "Moving", source, target, item k of n).
    void (*begin_item)(void* context, const char* title, const std::string& source,
                       const std::string& target, int k, int n) = nullptr;
    // The item started last ends.
    void (*end_item)(void* context) = nullptr;
    // The progress bar of the current item.
    void (*show_progress)(void* context, const CopyProgress& progress) = nullptr;
    // A file is being deleted (mode as delete_file; DELETE_CLOSE closes the shared window).
    void (*show_deleting)(void* context, const std::string& name, int mode) = nullptr;
    // A directory is being removed (open true), or its window closes (open false).
    void (*show_removing)(void* context, const std::string& name, bool open) = nullptr;
    // A message box (kinds of message_box); returns the answer letter.
    int (*ask)(void* context, const char* line1, const std::string& line2, int kind) = nullptr;
    // "File already exists, Overwrite?" showing both files; answers as ask with
    // kind 2. When null, ask is used.
    int (*ask_overwrite)(void* context, const std::string& source,
                         const std::string& target) = nullptr;
    // "Delete tree?" for a non-empty directory; 'y' or 'a' go on, anything else refuses.
    int (*ask_tree)(void* context, const std::string& name) = nullptr;
    // True when the user asked to stop (break signal, Esc).
    bool (*stop_requested)(void* context) = nullptr;
    AnswersForAll all;
};

// What a caller already knows of an item from a listing, to spare queries.
struct ItemHints {
    const FileInfo* source = nullptr; // the source's record in its directory listing
    bool targetMissing = false;       // the target's directory was just made, empty
    bool flush = false;               // part of a move: as CopyRecord::flush
};

// What the caller of copy_path asks for, and what it learnt about the copy.
struct CopyRecord {
    // Asked by the caller.
    bool verify = false;            // a move: check that the copy is whole and the source unchanged
    bool flush = false;             // a move: files reach the disk before they are put in place
    bool targetSeenMissing = false; // the caller has just found no target
    const FileInfo* knownSource = nullptr; // the source's information, already queried
    // Learnt.
    bool sourceFault = false;  // the error code concerns the source, not the target
    bool targetExists = false; // the target was there already
    bool isDirectory = false;
    bool isLink = false;
    bool changed = false; // the source changed while it was read (verify only)
    FileInfo source;      // the source as it was when its data had been read
};

// The depth of a running tree deletion.
extern int treeDeletionDepth;

// Saves operationState and sets Running; the destructor restores it (a cancel stays).
struct OperationScope {
    int saved;
    DriveCheckHold drives; // drives found ready are not checked again for every call
    OperationScope();
    ~OperationScope();
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;
};

// A copy or move command starts with ui: no answers for all yet, and trees
// it removes go without the tree question.
void begin_copy_command(FileOpUi& ui);
// A delete command starts with ui: no answers for all yet.
void begin_delete_command(FileOpUi& ui);
// The error box through the ui; returns done (0 = retry), result -1 on Cancel.
int engine_error(const FileOpUi& ui, int& result, const std::string& name);
// True when target lies inside (or is) the directory source, by identity.
bool path_inside(const std::string& target, const std::string& source);
// Copies a file, link or directory tree to target: 0, an error code, 1 when
// parts were left, -1 stop, -2 cancelled. A file is written under a temporary
// name and put in place only when complete; overwrite replaces an existing
// target only then.
int copy_path(const std::string& source, const std::string& target, bool overwrite,
              CopyProgress* progress, FileOpUi& ui, CopyRecord* record = nullptr);
// One copy item with its collision and overwrite questions and error boxes.
int copy_one(const std::string& source, const std::string& target, int k, int n,
             CopyProgress* progress, DescriptionFile* stream, FileOpUi& ui,
             const ItemHints& hints = ItemHints());
// One move item: a rename on one file system, else a checked copy and then
// the removal of what was copied.
int move_one(const std::string& source, const std::string& target, int k, int n,
             CopyProgress* progress, DescriptionFile*& stream, FileOpUi& ui);
// Deletes a file or link: 1 deleted, 0 not, -1 cancel; dropDescription removes its description
// line.
int delete_file(const std::string& name, int mode, FileOpUi& ui, bool dropDescription = true);
// Removes a directory (after the tree question when not empty): 1 removed, 0 not, -1 cancelled.
int delete_directory(const std::string& name, FileOpUi& ui);
// Deletes everything below a directory, then the directory: 0 completed, 1 stopped.
int delete_tree(const std::string& directory, FileOpUi& ui);
