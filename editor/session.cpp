// The editing session: edit_file, the main loop, Save, Save As and the
// question asked when leaving with unsaved changes.
#include "editor/session.h"

#include <cstdio>
#include <cstring>

#include "config/path_style.h"
#include "config/settings.h"
#include "core/base/text_width.h"
#include "core/base/utf8.h"
#include "editor/buffer.h"
#include "editor/display.h"
#include "editor/edit_commands.h"
#include "editor/textfile.h"
#include "editor/undo.h"
#include "platform/term.h"
#include "terminal/screen.h"
#include "ui/clock.h"
#include "ui/input_line.h"
#include "ui/window.h"

namespace {

// The screen size the editor last laid itself out for.
int laidOutRows = 0, laidOutColumns = 0;

// Takes up a terminal resized while editing: the cursor's row stays on screen.
void follow_screen_size() {
    EditorState& e = editor;
    int r, c;
    term_size(r, c);
    // The terminal's size is checked on each pass; a change is taken up through query_video_mode.
    if (r != rows || c != columns) query_video_mode();
    // Unchanged since the last layout: nothing to do.
    if (rows == laidOutRows && columns == laidOutColumns) return;
    laidOutRows = rows;
    laidOutColumns = columns;
    // Keeps the cursor on the same text line when the screen shrinks. Example: viewRow 30 with 20
    // text rows moves topLine down 11 and viewRow to 19.
    if (e.viewRow > text_rows() - 1) {
        e.topLine += e.viewRow - (text_rows() - 1);
        e.viewRow = text_rows() - 1;
    }
    // The whole screen is cleared and the key bar redrawn; the text comes back on this pass
    // through redrawAll.
    set_output_window(1, 1, columns, rows);
    set_attribute(settings.colours[COLOUR_FILE_VIEWER]);
    clear_window();
    draw_editor_key_bar();
    e.redrawAll = true;
}

// Horizontal scrolling in steps of 4 so that the cursor (the whole of a wide
// character under it) is on screen and, while scrolled, at least 8 columns
// of the line stay visible.
void scroll_horizontally(int32_t width) {
    EditorState& e = editor;
    int32_t w = columns;
    int32_t last = e.viewCol; // the last column of the character under the cursor
    const char* at = e.workLine + e.cursorPos;
    // In UTF-8 mode a wide character adds its extra columns: a 2-column character at viewCol 79
    // gives last 80, off an 80-column screen. A TAB is left out.
    if (utf8_mode() && *at && *at != '\t') last += text_char(at, strlen(at)).cols - 1;
    // Nothing to do when the cursor's character is fully visible and scrolling does not leave
    // fewer than 8 columns of the line in view.
    if (last < w && e.viewCol >= 0 && !(e.leftColumn > 0 && width - e.leftColumn < 8)) return;
    if (last >= w) {
        // Example: 80 columns and last 85 give (85 - 80) / 4 + 1 = 2 steps, a shift of 8 that
        // brings last to 77.
        int32_t steps = (last - w) / 4 + 1;
        e.viewCol -= 4 * steps;
        e.leftColumn += 4 * steps;
    }
    // Scrolls back 4 columns at a time while the cursor is left of the screen or fewer than 8
    // columns of the line remain, stopping at column 0.
    while (e.leftColumn > 0 && (e.viewCol < 0 || width - e.leftColumn < 8)) {
        e.viewCol += 4;
        e.leftColumn -= 4;
    }
    if (e.viewCol < 0) e.viewCol = 0;
    e.redrawAll = true;
}

} // namespace

void reset_session(const char* name) {
    EditorState& e = editor;
    snprintf(e.fileName, sizeof e.fileName, "%s", name);
    e.displayName[0] = 0;
    e.topLine = e.viewRow = e.viewCol = e.leftColumn = e.cursorPos = 0;
    e.wantedColumn = -1;
    e.block = EditBlock{};
    e.overwrite = false;
    e.modified = false;
    e.quotePending = false;
    e.redrawAll = true;
    e.lineChanged = false;
    e.quit = 0;
    e.pendingBackspace = false;
    e.pressedKey = 0;
    e.shiftState = 0;
    // Recording the current size keeps the first pass from clearing a screen that is already laid
    // out.
    laidOutRows = rows;
    laidOutColumns = columns;
    undo_reset();
}

// Runs before each key is read; true means it carried out a pending backspace and the caller
// passes again without reading a key.
bool prepare_pass() {
    EditorState& e = editor;
    // The table is grown when full, so a command can always add a line.
    if (e.lineCount == e.lineCapacity) grow_line_table();
    follow_screen_size();
    int32_t len = int32_t(strlen(e.workLine));
    int32_t width = text_width(e.workLine, len);
    // A cursor beyond the end of its line, as after moving onto a shorter line, is pulled back to
    // the line's end.
    if (e.leftColumn + e.viewCol > width) {
        e.viewCol = width - e.leftColumn;
        e.cursorPos = len;
    }
    scroll_horizontally(width);
    // A pending backspace is carried out as a Del at the cursor, with shift flags cleared and
    // Del's bookkeeping.
    if (e.pendingBackspace) {
        e.pendingBackspace = false;
        e.shiftState = 0;
        delete_char();
        after_command(KEY_DEL);
        return true;
    }
    draw_status_line();
    // A full redraw reloads the working line from the table first; otherwise only the cursor's row
    // is drawn.
    if (e.redrawAll) {
        load_work_line();
        draw_text_area();
        e.redrawAll = false;
    } else {
        draw_text_row(e.viewRow);
    }
    set_cursor_size(e.overwrite ? 80 : 10);
    select_text_area();
    // The screen calls are 1-based and the view is 0-based.
    move_cursor(e.viewCol + 1, e.viewRow + 1);
    return false;
}

void run_editor() {
    EditorState& e = editor;
    for (;;) {
        while (e.quit == 0) {
            if (prepare_pass()) continue;
            InputEvent event;
            int scan = 0;
            int key = read_input(&scan, &event);
            // The cursor is hidden while the command runs.
            set_cursor_size(0);
            select_text_area();
            editor_input(key, scan, event);
        }
        // Leaving an unmodified text needs no question; when confirm_leave answers false it has
        // reset quit, and editing resumes.
        if (!e.modified || confirm_leave()) return;
    }
}

void save_command() {
    // Saving runs only if the working line reaches the table; save_text returning 0 is success,
    // and only then is the text marked unmodified and the undo history told.
    if (store_work_line() && save_text(editor.fileName) == 0) {
        editor.modified = false;
        undo_mark_saved();
    }
}

void save_as_command() {
    uint8_t colour = settings.colours[COLOUR_MESSAGES];
    Window w(-1, 5, 60, 9, colour, colour);
    put_text(2, 1, "Save As");
    // The name is edited in place; a cancel leaves without saving, and otherwise the text is saved
    // under the name as edited.
    if (edit_line(w, editor.fileName, 2, 3, 56, FILE_NAME_SIZE - 1, 0) != 0) return;
    save_command();
}

bool confirm_leave() {
    EditorState& e = editor;
    // Save and quit: when saving succeeds it leaves without a question, and when it fails the
    // question is asked.
    if (e.quit == 2) {
        save_command();
        if (!e.modified) return true;
    }
    uint8_t colour = settings.colours[COLOUR_ERRORS];
    for (;;) {
        int answer;
        {
            Window w(-1, 5, 35, 9, colour, colour);
            put_text(5, 1, "There are unsaved changes");
            w.add_button(2, 3, "Save", 13);
            w.add_button(12, 3, "Discard", 100);
            w.add_button(25, 3, "Edit", 27);
            answer = w.run_buttons();
        }
        // Enter or s saves, and leaves only if the save cleared modified, asking again otherwise;
        // Esc or e goes back to editing; Discard returns 100, the code of d, and leaves unsaved;
        // any other key asks again.
        if (answer == 13 || answer == 's') {
            save_command();
            if (!e.modified) return true;
        } else if (answer == 27 || answer == 'e') {
            e.quit = 0;
            return false;
        } else if (answer == 'd') {
            return true;
        }
    }
}

int edit_file(const char* path) {
    EditorState& e = editor;
    // A path the editor cannot hold whole would name another file.
    if (strlen(path) >= sizeof e.fileName) {
        message_box("Path too long", path, 0);
        return 1;
    }
    reset_session(path);
    FileHandle file;
    // Failing to open returns before the screen is saved or changed.
    if (open_edit_file(e.fileName, file) < 0) return 1;
    ScreenState saved;
    save_screen_state(saved);
    {
        Window window(1, 1, columns, rows, settings.colours[COLOUR_FILE_VIEWER], -1);
        draw_editor_key_bar();
        // A full program path is shown as the user reads paths.
        bool full = e.fileName[0] && e.fileName[1] == ':' && e.fileName[2] == '\\';
        build_display_name(full ? path_for_user(e.fileName).c_str() : e.fileName, columns,
                           e.displayName);
        hold_clock(true);
        // If loading fails the session is skipped and the screen restored.
        if (load_text(e.fileName, file)) {
            select_text_area();
            run_editor();
            release_text();
            undo_reset(); // the history goes with the text
        }
        hold_clock(false);
    }
    restore_screen_state(saved);
    // 1 comes only from a path too long or a failed open; a failed load still returns 0.
    return 0;
}
