// Editing the command line: the shared line steps on the line's own buffer.
#include "core/app/command_line_edit.h"

#include <cstring>

#include "commands/history.h"
#include "commands/run.h"
#include "core/base/line_edit.h"

namespace {

// Each edit works on this LineEdit view, limited to COMMAND_LINE_MAX. Afterwards only the cursor
// is copied back into line.
LineEdit edit_of(CommandLine& line) {
    return line_edit_of(line.text, line.cursor, COMMAND_LINE_MAX);
}

} // namespace

void command_line_step(CommandLine& line, LineStep step) {
    LineEdit e = edit_of(line);
    switch (step) {
    case LineStep::Left:
        line_left(e);
        break;
    case LineStep::Right:
        line_right(e);
        break;
    case LineStep::Home:
        line_home(e);
        break;
    case LineStep::End:
        line_end(e);
        break;
    case LineStep::WordLeft:
        line_word_left(e);
        break;
    case LineStep::WordRight:
        line_word_right(e);
        break;
    case LineStep::DeleteBefore:
        line_delete_before(e);
        break;
    case LineStep::DeleteAt:
        line_delete_at(e);
        break;
    case LineStep::DeleteWordBefore:
        line_delete_word_before(e);
        break;
    }
    // Every step ends here, so line.cursor follows whatever the step did, even for steps that
    // cannot move it.
    line.cursor = e.cursor;
}

bool command_line_type(CommandLine& line, KeyCode key) {
    // Returns before anything is inserted, so a shift change leaves both text and cursor
    // untouched.
    if (key == SHIFT_CHANGE) return false;
    char c = char(key);
    LineEdit e = edit_of(line);
    // When the insert fails, the cursor is not copied back and the line stays as it was.
    if (!line_insert(e, &c, 1)) return false;
    line.cursor = e.cursor;
    return true;
}

bool command_line_insert(CommandLine& line, const char* text) {
    LineEdit e = edit_of(line);
    if (!line_insert(e, text, int(strlen(text)))) return false;
    line.cursor = e.cursor;
    return true;
}

bool command_line_insert_word(CommandLine& line, const std::string& word, bool mayReachLimit) {
    if (word.empty()) return false;
    std::string s = shell_word(word) + ' ';
    // The check is length + added >= limit. With a 5-byte word (6 with its blank) on a line of
    // length L, it is refused unless L + 6 < COMMAND_LINE_MAX. With mayReachLimit, L + 6 may equal
    // COMMAND_LINE_MAX.
    int limit = mayReachLimit ? COMMAND_LINE_MAX + 1 : COMMAND_LINE_MAX;
    if (int(strlen(line.text)) + int(s.size()) >= limit) return false;
    return command_line_insert(line, s.c_str());
}

void command_line_clear(CommandLine& line) {
    // Scroll and historyPosition are left as they are.
    line.text[0] = 0;
    line.cursor = 0;
}

void command_line_recall(CommandLine& line, int step) {
    recall_history(line.text, line.cursor, line.historyPosition, step);
}

bool command_line_word_before_cursor(const CommandLine& line) {
    // The cursor > 0 test keeps the read from going before text[0].
    return line.cursor > 0 && is_line_word_char(line.text[line.cursor - 1]);
}

void command_line_complete(CommandLine& line) {
    complete_from_history(line.text, line.cursor, line.historyPosition);
}
