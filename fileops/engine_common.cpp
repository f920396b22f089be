// State shared by the copy, move and delete engine.
#include <strings.h>

#include "core/base/globals.h"
#include "fileops/engine.h"
#include "fileops/errors.h"
#include "fileops/fidelity.h"
#include "fileops/paths.h"
#include "platform/drives.h"

int treeDeletionDepth = 0;

OperationScope::OperationScope() : saved(operationState) {
    // An operation of its own (not a part of a command): nothing known of earlier ones.
    if (operationState == OP_IDLE) fidelity_begin();
    if (operationState != OP_CANCEL_REQUESTED) operationState = OP_RUNNING;
}

OperationScope::~OperationScope() {
    // A break that arrived meanwhile must reach the loops above.
    if (operationState != OP_CANCEL_REQUESTED) operationState = OperationState(saved);
}

void begin_copy_command(FileOpUi& ui) {
    fidelity_begin();
    ui.all = AnswersForAll();
    ui.all.deleteTree = true;
}

void begin_delete_command(FileOpUi& ui) {
    ui.all = AnswersForAll();
}

int engine_error(const FileOpUi& ui, int& result, const std::string& name) {
    char buffer[32];
    const char* text = file_error_text(result, buffer, sizeof buffer);
    int answer = ui.ask(ui.context, text, name, file_error_buttons(result));
    int done = 1;
    apply_error_answer(answer, result, done);
    return done;
}

bool path_inside(const std::string& target, const std::string& source) {
    std::string full;
    if (full_program_path(target, full)) return false;
    for (;;) {
        if (same_file(full, source)) return true;
        std::string up = parent_path(full);
        if (up.empty() || up == full) return false;
        full = up;
    }
}
