// Undo and redo of the editor's changes. Every operation that changes the
// text notes, before it changes anything, which lines it is about to replace
// and how many lines will stand there afterwards; the old lines are kept.
// The changes of one command form one step; a run of typed characters (or
// of Backspaces, or of Dels) on one line is one step. Undoing a step puts
// the old lines back and keeps the lines it took out for redo. The history
// lives in the heap and grows as long as memory lasts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// How a command changes the text, for grouping runs into one step.
enum UndoKind { UNDO_OTHER, UNDO_TYPING, UNDO_BACKSPACE, UNDO_DELETE };

// Lines [at, at + count) of the text are to be replaced by lines.
struct UndoEdit {
    int32_t at = 0;
    int32_t count = 0;
    std::vector<std::string> lines;
};

// Where the cursor stood: line and character index.
struct UndoCursor {
    int32_t line = 0;
    int32_t pos = 0;
};

struct UndoStep {
    std::vector<UndoEdit> edits; // in the order they were made
    UndoCursor before;           // the cursor before the step
    UndoCursor after;            // and after it
    UndoKind kind = UNDO_OTHER;
    uint64_t id = 0;         // names the text state the step leads to
    uint64_t lastSerial = 0; // the last command that added to it
    bool open = true;        // a following command of the same kind may join it
};

struct UndoHistory {
    std::vector<UndoStep> undo;
    std::vector<UndoStep> redo;
    uint64_t serial = 0;  // the command being carried out
    uint64_t nextId = 1;  // for the next new step
    uint64_t savedId = 0; // the state last saved (0: the state as loaded)
    UndoKind kind = UNDO_OTHER;
    UndoCursor commandStart; // the cursor when the command began
};

extern UndoHistory undoHistory;

// Forgets every step; the text as it stands counts as saved.
void undo_reset();
// A command begins (kind: how it changes the text).
void undo_command_start(UndoKind kind);
// The text is about to have lines [at, at + oldCount) replaced by newCount lines.
void undo_note(int32_t at, int32_t oldCount, int32_t newCount);
// The text as it stands was saved: the unsaved-changes flag follows it from now on.
void undo_mark_saved();
// Ends the current run, so that the next change starts a step of its own.
void undo_close_run();
// The command changes nothing but does not end a run either (Ctrl-Q before a quoted key).
void undo_keep_run();
// Undoes the last step; false when there is none (or memory is short).
bool undo_last();
// Redoes the last undone step; false when there is none.
bool redo_last();
// The state the text is in (0 for the text as loaded).
uint64_t undo_state_id();
