// The main loop's command-line keys: typing, editing, history and Enter.
#include <cstdio>
#include <string>

#include "commands/complete.h"
#include "commands/run.h"
#include "core/app/loop_commands.h"
#include "panels/directory.h"
#include "panels/draw.h"
#include "platform/drives.h"

namespace {

// Every line-editing key goes through here and acts on the one shared loop.line.
void step(LineStep s) {
    command_line_step(loop.line, s);
}

// Host path of the current entry for Ctrl-F.
std::string current_full_path() {
    Panel& p = active_panel();
    FileEntry* e = current_entry(p);
    if (!e) return "";
    std::string program;
    // A tree panel has no file name to join, so its path comes from the hook installed at
    // start-up. If the hook is unset, path stays empty.
    if (p.style == STYLE_TREE) {
        char path[600] = "";
        if (tree_entry_path_hook) tree_entry_path_hook(p, p.top + p.cursorRow, path, sizeof path);
        program = path;
    } else {
        program = entry_program_path(p, e->name);
    }
    std::string host;
    // Returns an empty string when conversion to a host path fails (non-zero result), just as when
    // there is no current entry.
    return to_host_path(program, host) == 0 ? host : "";
}

// After Enter or Alt-Enter: an empty line, not browsing the history.
void line_executed() {
    command_line_clear(loop.line);
    // Resetting the history position makes the next recall start again from the newest entry.
    loop.line.historyPosition = 0;
}

} // namespace

namespace keys {

void type_character(KeyCode key, InputEvent&) {
    // The line is redrawn only when command_line_type reports that it changed.
    if (command_line_type(loop.line, key)) raise_redraw(1);
}

void line_left(KeyCode, InputEvent&) {
    step(LineStep::Left);
}
void line_right(KeyCode, InputEvent&) {
    step(LineStep::Right);
}
void line_home(KeyCode, InputEvent&) {
    step(LineStep::Home);
}
void line_end(KeyCode, InputEvent&) {
    step(LineStep::End);
}
void line_word_left(KeyCode, InputEvent&) {
    step(LineStep::WordLeft);
}
void line_word_right(KeyCode, InputEvent&) {
    step(LineStep::WordRight);
}
void line_delete_before(KeyCode, InputEvent&) {
    step(LineStep::DeleteBefore);
}
void line_delete_at(KeyCode, InputEvent&) {
    step(LineStep::DeleteAt);
}
void line_delete_word(KeyCode, InputEvent&) {
    step(LineStep::DeleteWordBefore);
}

void recall_older(KeyCode, InputEvent&) {
    // 1 steps back to older entries; recall_newer passes -1 to step forward.
    command_line_recall(loop.line, 1);
}
void recall_newer(KeyCode, InputEvent&) {
    command_line_recall(loop.line, -1);
}
void complete_from_history(KeyCode, InputEvent&) {
    command_line_complete(loop.line);
}

void insert_entry_name(KeyCode, InputEvent&) {
    // Without a current entry, for example on an empty panel, nothing is inserted.
    if (FileEntry* e = current_entry(active_panel()))
        if (command_line_insert_word(loop.line, host_name(e->name), true)) raise_redraw(1);
}

void insert_entry_path(KeyCode, InputEvent&) {
    if (command_line_insert_word(loop.line, current_full_path(), false)) raise_redraw(1);
}

// Alt-Tab, Esc Tab: the file name before the cursor completed.
void complete_file_name(KeyCode, InputEvent&) {
    std::string line = loop.line.text;
    int cursor = loop.line.cursor;
    const Panel& a = panels[activePanel];
    // An info panel or a tree panel lists no files to complete from, so completion uses the other
    // side; command_prompt makes the same choice for the prompt.
    bool other = a.type == TYPE_INFO || (a.type == TYPE_FILES && a.style == STYLE_TREE);
    const Panel& where = panels[other ? 1 - activePanel : activePanel];
    // A completed line longer than COMMAND_LINE_MAX is dropped, leaving the text and cursor as
    // they were.
    if (::complete_file_name(line, cursor, where) && line.size() <= size_t(COMMAND_LINE_MAX)) {
        snprintf(loop.line.text, sizeof loop.line.text, "%s", line.c_str());
        loop.line.cursor = cursor;
        raise_redraw(1);
    }
}

void execute_line(KeyCode, InputEvent&) {
    // enter_command returns the redraw level to leave. The Alt-Enter variant ignores it because
    // its table row already asks for 2.
    raise_redraw(enter_command(panels, activePanel, loop.line.text, false));
    line_executed();
}

void execute_line_in_session(KeyCode, InputEvent&) {
    enter_command(panels, activePanel, loop.line.text, true);
    line_executed();
}

void clear_line(KeyCode, InputEvent&) {
    command_line_clear(loop.line);
    // Esc also cancels the active panel's quick-search text.
    active_panel().quickSearch[0] = 0;
}

} // namespace keys
