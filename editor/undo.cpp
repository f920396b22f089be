// The undo and redo history of the editor.
#include "editor/undo.h"

#include <new>

#include "editor/buffer.h"

UndoHistory undoHistory;

namespace {

UndoCursor cursor_now() {
    return UndoCursor{cursor_line(), editor.cursorPos};
}

// Kinds whose consecutive commands on one line make one step.
bool runs_join(UndoKind kind) {
    return kind != UNDO_OTHER;
}

// The step the last command added to, when the current command may join it.
UndoStep* joinable_step() {
    UndoHistory& h = undoHistory;
    if (h.undo.empty()) return nullptr;
    UndoStep& top = h.undo.back();
    if (top.lastSerial == h.serial) return &top;
    bool follows = top.lastSerial + 1 == h.serial;
    if (follows && top.open && runs_join(h.kind) && top.kind == h.kind) return &top;
    return nullptr;
}

// Memory ran out while keeping the history: it is given up.
void drop_history() {
    UndoHistory& h = undoHistory;
    h.undo.clear();
    h.undo.shrink_to_fit();
    h.redo.clear();
    h.redo.shrink_to_fit();
    h.savedId = UINT64_MAX; // the saved state can no longer be reached by undoing
}

// Carries out the edits of step in reverse order; the step that takes them
// back comes out in inverse. False when memory was short (the text is then
// as far undone as it got, and the history is given up).
bool apply_step(const UndoStep& step, UndoStep& inverse) {
    if (!store_work_line()) return false;
    inverse.edits.clear();
    for (size_t k = step.edits.size(); k-- > 0;) {
        const UndoEdit& edit = step.edits[k];
        UndoEdit back;
        back.at = edit.at;
        back.count = int32_t(edit.lines.size());
        if (!replace_lines(edit.at, edit.count, edit.lines, &back.lines)) {
            drop_history();
            return false;
        }
        inverse.edits.push_back(std::move(back));
    }
    // Each entry's before is the cursor of the state it brings back.
    inverse.before = step.after;
    inverse.after = step.before;
    inverse.kind = step.kind;
    inverse.id = step.id;
    inverse.open = false;
    editor.block.marked = false;
    return true;
}

// Moves the last step of from to to, carried out; the cursor goes where it
// stood in the state brought back.
bool move_step(std::vector<UndoStep>& from, std::vector<UndoStep>& to) {
    if (from.empty()) return false;
    try {
        UndoStep step = std::move(from.back());
        from.pop_back();
        UndoStep inverse;
        if (!apply_step(step, inverse)) return false;
        UndoCursor at = step.before;
        to.push_back(std::move(inverse));
        place_cursor(at.line, at.pos);
    } catch (const std::bad_alloc&) {
        drop_history();
        return false;
    }
    EditorState& e = editor;
    uint64_t now = undo_state_id();
    e.modified = now != undoHistory.savedId;
    return true;
}

} // namespace

void undo_reset() {
    UndoHistory& h = undoHistory;
    h.undo = {};
    h.redo = {};
    h.serial = 0;
    h.savedId = 0;
    h.kind = UNDO_OTHER;
}

void undo_command_start(UndoKind kind) {
    UndoHistory& h = undoHistory;
    // The cursor where the last command left it ends that command's step.
    if (!h.undo.empty() && h.undo.back().lastSerial == h.serial) h.undo.back().after = cursor_now();
    h.serial++;
    h.kind = kind;
    h.commandStart = cursor_now();
}

void undo_note(int32_t at, int32_t oldCount, int32_t newCount) {
    UndoHistory& h = undoHistory;
    try {
        UndoStep* step = joinable_step();
        if (step) {
            const UndoEdit& last = step->edits.back();
            // Another change to the one line the step already holds: nothing more to keep.
            bool sameLine = oldCount == 1 && newCount == 1 && last.at == at && last.count == 1;
            if (!sameLine && step->lastSerial != h.serial) step = nullptr;
            if (step) {
                step->lastSerial = h.serial;
                if (sameLine) return;
            }
        }
        if (!step) {
            h.undo.emplace_back();
            step = &h.undo.back();
            step->before = h.commandStart;
            step->kind = h.kind;
            step->id = h.nextId++;
            step->lastSerial = h.serial;
        }
        UndoEdit edit;
        edit.at = at;
        edit.count = newCount;
        for (int32_t i = at; i < at + oldCount; i++)
            edit.lines.emplace_back(line_text(i));
        step->edits.push_back(std::move(edit));
        step->after = h.commandStart;
        h.redo.clear();
    } catch (const std::bad_alloc&) {
        drop_history();
    }
}

void undo_mark_saved() {
    undo_close_run();
    undoHistory.savedId = undo_state_id();
}

void undo_close_run() {
    if (!undoHistory.undo.empty()) undoHistory.undo.back().open = false;
}

void undo_keep_run() {
    UndoHistory& h = undoHistory;
    if (!h.undo.empty() && h.undo.back().lastSerial + 1 == h.serial)
        h.undo.back().lastSerial = h.serial;
}

uint64_t undo_state_id() {
    const UndoHistory& h = undoHistory;
    return h.undo.empty() ? 0 : h.undo.back().id;
}

bool undo_last() {
    UndoHistory& h = undoHistory;
    if (!h.undo.empty() && h.undo.back().lastSerial == h.serial) h.undo.back().after = cursor_now();
    return move_step(h.undo, h.redo);
}

bool redo_last() {
    UndoHistory& h = undoHistory;
    return move_step(h.redo, h.undo);
}
