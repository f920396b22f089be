// The editor's commands: cursor movement, editing keys, block marking, the
// clipboard, files and search, and the mouse.
#include "editor/edit_commands.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/base/utf8.h"
#include "editor/buffer.h"
#include "editor/clip.h"
#include "editor/display.h"
#include "editor/goto_line.h"
#include "editor/replace.h"
#include "editor/search.h"
#include "editor/session.h"
#include "editor/undo.h"
#include "help/help.h"
#include "terminal/screen.h"

namespace {

// Bytes of a typed character whose other bytes are still to come (UTF-8 mode).
std::string typedBytes;

bool shift_held(uint16_t shift) {
    // True when either of the two lowest bits of the shift state is set; this bit test decides
    // block marking and the Shift forms of Del and Ins.
    return (shift & 0x03) != 0;
}

int32_t line_width(const char* s) {
    return text_width(s, int32_t(strlen(s)));
}

int32_t absolute_column() {
    return editor.leftColumn + editor.viewCol;
}

void cursor_home() {
    editor.cursorPos = 0;
    // viewCol is relative to leftColumn, so -leftColumn is absolute column 0; a negative viewCol
    // also makes after_command reload the line.
    editor.viewCol = -editor.leftColumn;
    editor.wantedColumn = -1;
}

void cursor_end() {
    // Only the column changes here; wantedColumn -1 makes the next Up or Down start keeping the
    // new column.
    editor.viewCol = END_OF_LINE;
    editor.wantedColumn = -1;
}

// After a vertical move: keep the wanted column (or start keeping the current one).
void apply_wanted_column() {
    EditorState& e = editor;
    // -1 means no column is kept: the first vertical move records the current absolute column and
    // later ones ask for it again, so a move at column 30 across a 10-column line comes back to
    // column 30.
    if (e.wantedColumn == -1)
        e.wantedColumn = e.leftColumn + e.viewCol;
    else
        e.viewCol = e.wantedColumn - e.leftColumn;
    // lineChanged makes after_command load the line the cursor moved to.
    e.lineChanged = true;
}

void text_start() {
    editor.viewRow = 0;
    editor.lineChanged = true;
    cursor_home();
}

void text_page_end() {
    EditorState& e = editor;
    int32_t last = e.lineCount - 1 - e.topLine;
    // The cursor goes to the bottom row, or to the last line's row when the text ends earlier on
    // the screen.
    e.viewRow = text_rows() - 1 < last ? text_rows() - 1 : last;
    e.lineChanged = true;
    cursor_end();
}

void page_up() {
    EditorState& e = editor;
    if (e.topLine == 0) {
        text_start();
        return;
    }
    // A page keeps two lines of the last one; on a screen of fewer lines, one line.
    e.topLine -= std::max<int32_t>(1, text_rows() - 2);
    // The cursor keeps its screen row, so it lands on the line that scrolls into that row.
    if (e.topLine < 0) e.topLine = 0;
    e.lineChanged = true;
    e.redrawAll = true;
}

void page_down() {
    EditorState& e = editor;
    int32_t step = std::max<int32_t>(1, text_rows() - 2);
    // When a full step would put topLine past the last line, the view does not scroll; the cursor
    // goes to the last line shown instead.
    if (e.topLine + step >= e.lineCount) {
        text_page_end();
        return;
    }
    e.topLine += step;
    e.redrawAll = true;
    e.lineChanged = true;
    // After scrolling, the cursor's row may lie below the text: with 50 lines, topLine 45 and
    // viewRow 10 the line would be 55, so viewRow becomes 4.
    if (cursor_line() > e.lineCount - 1) e.viewRow = e.lineCount - e.topLine - 1;
}

void text_top() {
    EditorState& e = editor;
    e.viewCol = -e.leftColumn;
    e.cursorPos = 0;
    e.wantedColumn = -1;
    if (cursor_line() == 0) return;
    e.topLine = 0;
    e.viewRow = 0;
    e.lineChanged = true;
    e.redrawAll = true;
}

void text_end() {
    EditorState& e = editor;
    // The view scrolls only when the last line is below the screen, and then just far enough that
    // it sits on the bottom row.
    if (e.topLine + text_rows() < e.lineCount) {
        e.topLine = e.lineCount - text_rows();
        e.redrawAll = true;
    }
    e.viewRow = e.lineCount - e.topLine - 1;
    e.lineChanged = true;
    cursor_end();
}

void word_left() {
    EditorState& e = editor;
    const char* s = e.workLine;
    if (e.cursorPos == 0) {
        cursor_left();
        return;
    }
    int32_t p = e.cursorPos - 1;
    // The search starts at the byte before the cursor and passes back over everything that is not
    // part of a word.
    while (p > 0 && !word_char_at(s, p))
        p--;
    if (p == 0 && !word_char_at(s, 0)) {
        // Only blanks before the cursor: on to the end of the previous line.
        e.cursorPos = 0;
        e.viewCol = -e.leftColumn;
        cursor_left();
        return;
    }
    // Then it goes back to the word's first byte; char_boundary keeps the result on a character
    // start in UTF-8 mode.
    while (p > 0 && word_char_at(s, p - 1))
        p--;
    p = char_boundary(s, p);
    e.cursorPos = p;
    e.viewCol = text_width(s, p) - e.leftColumn;
    e.wantedColumn = -1;
}

void word_right() {
    EditorState& e = editor;
    const char* s = e.workLine;
    int32_t len = int32_t(strlen(s));
    if (e.cursorPos >= len) {
        cursor_right();
        return;
    }
    // Starting after the cursor's character, the cursor moves to the end of a word: on "ab  cd" it
    // goes from 0 to 2 and from 2 to 6.
    int32_t p = char_end(s, e.cursorPos);
    while (p < len && !word_char_at(s, p))
        p++;
    // Only non-word characters remain, so the cursor goes to the line's end and cursor_right
    // carries it to the start of the next line, if there is one.
    if (p >= len) {
        e.cursorPos = len;
        e.viewCol = text_width(s, len) - e.leftColumn;
        cursor_right();
        return;
    }
    while (p < len && word_char_at(s, p))
        p++;
    // A stop inside a multi-byte character moves on to that character's end, so positions stay on
    // character starts.
    if (char_boundary(s, p) != p) p = char_end(s, char_boundary(s, p));
    e.cursorPos = p;
    e.viewCol = text_width(s, p) - e.leftColumn;
    e.wantedColumn = -1;
}

void backspace() {
    // At the very start of the text nothing happens; elsewhere only the cursor moves here, and the
    // deletion is left to whatever reads pendingBackspace.
    if (cursor_line() == 0 && absolute_column() == 0) return;
    cursor_left();
    editor.pendingBackspace = true;
}

void cut() {
    // The block is deleted only when copying it succeeded, so a failed copy loses no text.
    if (editor.block.marked && copy_block()) delete_block();
}

void delete_line() {
    EditorState& e = editor;
    unmark_block();
    // The working line is emptied in place; delete_char at position 0 of the empty line then joins
    // the next line onto it, so the line disappears from the text.
    if (e.workLine[0]) undo_note(e.workLineIndex, 1, 1);
    e.workLine[0] = 0;
    e.cursorPos = 0;
    e.viewCol = -e.leftColumn;
    e.modified = true;
    delete_char();
}

// A byte (128-255) of a character that may take several keys.
bool high_byte(KeyCode code) {
    // Quoted codes carry the ED_QUOTED offset, which is removed before the range test.
    if (code >= ED_QUOTED) code -= ED_QUOTED;
    return code >= 128 && code <= 255;
}

void type_key(KeyCode code) {
    EditorState& e = editor;
    bool quoted = code >= ED_QUOTED;
    int c = quoted ? code - ED_QUOTED : code;
    // In UTF-8 mode high bytes are gathered in typedBytes until they make a whole character, which
    // then goes in with a single type_bytes call.
    if (high_byte(code) && utf8_mode()) {
        // A character typed as several bytes goes in whole, once complete.
        typedBytes += char(c);
        if (utf8_incomplete_end(typedBytes.data(), typedBytes.size())) {
            // While the character is incomplete nothing changes, and the undo run is kept open so
            // that the finished character joins the typing before it.
            undo_keep_run(); // the character goes in with the typing before it
        } else {
            type_bytes(typedBytes.data(), int32_t(typedBytes.size()));
            typedBytes.clear();
        }
    } else if (quoted || (c >= 32 && c <= 126) || c == '\t' || (c >= 128 && c <= 255)) {
        type_char(c);
    }
    e.wantedColumn = -1;
    e.quotePending = false;
    // Clearing shiftState keeps after_command from taking typing as a block extension.
    e.shiftState = 0;
}

// A mouse event: the key bar acts on release, the text rows place the cursor
// and mark. Returns the key to carry out, or KEY_MOUSE.
KeyCode mouse_event(const InputEvent& ev) {
    EditorState& e = editor;
    int kind = ev.kind;
    if (ev.row == rows - 1) {
        // The bottom row holds ten labels of columns / 10 cells each: at 80 columns, column 15
        // gives (15 + 1) / 8 = 2, the third key, and the right button gives the Alt key codes.
        int per = columns / 10 > 0 ? columns / 10 : 1;
        int index = (ev.column + 1) / per;
        if (index > 9) index = 9;
        bool right = kind == MOUSE_RIGHT_PRESS || kind == MOUSE_RIGHT_RELEASE;
        KeyCode key = (right ? KEY_ALT_F1 : KEY_F1) + index;
        // A key fires only when the release lands on the same label as the press, so moving off
        // the label before letting go cancels it.
        if (kind == MOUSE_LEFT_PRESS || kind == MOUSE_RIGHT_PRESS) {
            e.pressedKey = key;
        } else if (kind == MOUSE_LEFT_RELEASE || kind == MOUSE_RIGHT_RELEASE) {
            bool same = key == e.pressedKey;
            e.pressedKey = 0;
            if (same) return key;
        }
        return KEY_MOUSE;
    }
    if (ev.row <= 0 || ev.row > text_rows() ||
        (kind != MOUSE_LEFT_PRESS && kind != MOUSE_LEFT_DRAG && kind != MOUSE_DOUBLE_CLICK)) {
        const EditBlock& b = e.block;
        // A left release that leaves an empty block, as a click without a drag does, unmarks it.
        if (kind == MOUSE_LEFT_RELEASE && b.marked && b.startLine == b.endLine &&
            b.startPos == b.endPos)
            unmark_block();
        return KEY_MOUSE;
    }
    // Screen row 0 is the status line, so event row 1 shows topLine.
    int32_t line = e.topLine + ev.row - 1;
    int32_t col = ev.column;
    // A click below the text puts the cursor at the end of the last line.
    if (line >= e.lineCount) {
        line = e.lineCount - 1;
        col = END_OF_LINE;
    }
    if (kind == MOUSE_LEFT_PRESS && e.block.marked) unmark_block();
    const char* s = line_text(line);
    int32_t width = line_width(s);
    e.viewCol = col;
    // A click past a line's end puts the cursor at that end.
    if (e.leftColumn + e.viewCol > width) e.viewCol = width - e.leftColumn;
    if (line != cursor_line()) {
        e.viewRow = line - e.topLine;
        e.lineChanged = true;
    }
    // column_to_index can move viewCol back to the start of a TAB or wide character under the
    // click.
    e.cursorPos = column_to_index(s, e.viewCol, e.leftColumn);
    // The set bit makes after_command extend the block: editor_input has already taken the clicked
    // position as the anchor, so a press marks an empty block there and each drag moves its end.
    e.shiftState |= 0x01;
    if (kind == MOUSE_DOUBLE_CLICK && word_char_at(s, e.cursorPos)) {
        // A double click marks the word under the cursor and puts the cursor at its end;
        // shiftState is cleared so after_command keeps the block instead of extending it.
        int32_t a = e.cursorPos, b = e.cursorPos;
        while (a > 0 && word_char_at(s, a - 1))
            a--;
        while (word_char_at(s, b))
            b++;
        a = char_boundary(s, a);
        if (char_boundary(s, b) != b) b = char_end(s, char_boundary(s, b));
        e.block = EditBlock{line, a, line, b, true, true};
        e.cursorPos = b;
        e.viewCol = text_width(s, b) - e.leftColumn;
        e.shiftState = 0;
    }
    return KEY_MOUSE;
}

// Commands after which a marked block stays marked.
bool keeps_block(KeyCode code) {
    // While a character's bytes are still coming in, the block is left alone.
    if (!typedBytes.empty()) return true;
    switch (code) {
    case 0:
    case KEY_MOUSE:
    case ED_CTRL_KEYPAD_INS:
    case SHIFT_CHANGE:
    case KEY_F1:
    case KEY_F7:
    case ED_SHIFT_F7:
    case ED_ALT_F7:
    case ED_CTRL_INS:
        return true;
    default:
        return false;
    }
}

// Moves the block's moving end to the cursor, marking from the anchor first.
void extend_block() {
    EditorState& e = editor;
    EditBlock& b = e.block;
    int32_t len = int32_t(strlen(e.workLine));
    // A cursor past the line's end is pulled back to it, so the block ends on real text.
    if (absolute_column() > line_width(e.workLine)) {
        e.viewCol = line_width(e.workLine) - e.leftColumn;
        e.cursorPos = len;
    }
    // The first extension starts with an empty block at the anchor editor_input recorded, with the
    // end as the moving side.
    if (!b.marked) {
        b.marked = true;
        b.cursorAtEnd = true;
        b.endLine = b.startLine;
        b.endPos = b.startPos;
    }
    int32_t previous = b.cursorAtEnd ? b.endLine : b.startLine;
    int32_t line = cursor_line();
    if (b.cursorAtEnd) {
        b.endLine = line;
        b.endPos = e.cursorPos;
    } else {
        b.startLine = line;
        b.startPos = e.cursorPos;
    }
    // When the moving end passes the anchor the ends swap and the moving side flips: anchor (5, 3)
    // and cursor (4, 0) give start (4, 0), end (5, 3) and cursorAtEnd false.
    if (b.startLine > b.endLine || (b.startLine == b.endLine && b.startPos > b.endPos)) {
        std::swap(b.startLine, b.endLine);
        std::swap(b.startPos, b.endPos);
        b.cursorAtEnd = !b.cursorAtEnd;
    }
    // Only the rows from the old moving line to the new one, without the new line, are redrawn; an
    // old line off screen forces a full redraw.
    if (e.redrawAll || previous < e.topLine || previous >= e.topLine + text_rows()) {
        e.redrawAll = true;
    } else if (previous < line) {
        draw_line_range(previous, line - 1);
    } else if (previous > line) {
        draw_line_range(line + 1, previous);
    }
}

} // namespace

void cursor_up() {
    EditorState& e = editor;
    if (e.viewRow > 0) {
        e.viewRow--;
    } else if (e.topLine > 0) {
        // On the top row, insert_line at the text area's first row shifts the screen down by one,
        // so only the new top row has to be drawn.
        select_text_area();
        move_cursor(1, 1);
        insert_line();
        e.topLine--;
        draw_text_row(0);
    } else {
        return;
    }
    apply_wanted_column();
}

void cursor_down() {
    EditorState& e = editor;
    if (cursor_line() >= e.lineCount - 1) return;
    // On the bottom row the screen scrolls up by one and only the new bottom row is drawn.
    if (e.viewRow >= text_rows() - 1) {
        select_text_area();
        move_cursor(1, 1);
        scroll_up_lines(1);
        e.topLine++;
        draw_text_row(text_rows() - 1);
    } else {
        e.viewRow++;
    }
    apply_wanted_column();
}

void cursor_left() {
    EditorState& e = editor;
    e.wantedColumn = -1;
    // In UTF-8 mode the cursor steps back over a whole character and its column is recomputed.
    if (absolute_column() > 0 && e.cursorPos > 0 && utf8_mode()) {
        e.cursorPos = char_start(e.workLine, e.cursorPos);
        e.viewCol = text_width(e.workLine, e.cursorPos) - e.leftColumn;
    } else if (absolute_column() > 0 && e.cursorPos > 0) {
        e.viewCol--;
        e.cursorPos--;
        // Stepping onto a TAB puts the column at the TAB's start instead of one column back.
        if (e.workLine[e.cursorPos] == '\t')
            e.viewCol = text_width(e.workLine, e.cursorPos) - e.leftColumn;
    } else if (cursor_line() > 0) {
        e.viewCol = END_OF_LINE;
        cursor_up();
    }
}

void cursor_right() {
    EditorState& e = editor;
    e.wantedColumn = -1;
    int32_t column = absolute_column();
    if (column < line_width(e.workLine) && utf8_mode()) {
        e.cursorPos = char_end(e.workLine, e.cursorPos);
        e.viewCol = text_width(e.workLine, e.cursorPos) - e.leftColumn;
    } else if (column < line_width(e.workLine)) {
        // Over a TAB the column goes to the next multiple of 8: column 3 gives (3 | 7) + 1 = 8.
        if (e.workLine[e.cursorPos] == '\t') e.viewCol = (column | 7) - e.leftColumn;
        e.viewCol++;
        e.cursorPos++;
    } else if (cursor_line() < e.lineCount - 1) {
        e.viewCol = -e.leftColumn;
        cursor_down();
    }
}

KeyCode editor_key_code(int key, int scan, uint16_t shift) {
    // Such a digit key is taken as key 0 and so goes on as a scan code below.
    if (key >= '0' && key <= '9' && scan > 0x46 && !(shift & 0x20) && shift_held(shift)) key = 0;
    if (key == 0) {
        editor.quotePending = false;
        // Keys without a character become 1000 + scan code and cancel a pending quote.
        return 1000 + scan;
    }
    // After the quote command, the next byte-sized key gets the ED_QUOTED offset, so it is typed
    // as it is, control codes included.
    if (editor.quotePending && key > 0 && key < 256) return key + ED_QUOTED;
    return key;
}

void run_editor_command(KeyCode code, uint16_t shift) {
    EditorState& e = editor;
    switch (code) {
    case KEY_UP:
        cursor_up();
        break;
    case KEY_DOWN:
        cursor_down();
        break;
    case KEY_LEFT:
        cursor_left();
        break;
    case KEY_RIGHT:
        cursor_right();
        break;
    case KEY_HOME:
        cursor_home();
        break;
    case KEY_END:
        cursor_end();
        break;
    case KEY_PGUP:
    case KEY_F8:
        page_up();
        break;
    case KEY_PGDN:
    case KEY_F9:
        page_down();
        break;
    case KEY_CTRL_HOME:
    case ED_CTRL_KEYPAD_HOME:
        text_start();
        break;
    case KEY_CTRL_END:
    case ED_CTRL_KEYPAD_END:
        text_page_end();
        break;
    case KEY_CTRL_PGUP:
    case ED_CTRL_KEYPAD_PGUP:
        text_top();
        break;
    case KEY_CTRL_PGDN:
    case ED_CTRL_KEYPAD_PGDN:
        text_end();
        break;
    case KEY_CTRL_LEFT:
    case ED_CTRL_KEYPAD_LEFT:
        word_left();
        break;
    case KEY_CTRL_RIGHT:
    case ED_CTRL_KEYPAD_RIGHT:
        word_right();
        break;
    case 13: {
        int32_t indent = split_line();
        if (indent >= 0) {
            // The wanted column set to the indent makes cursor_down land at the new line's indent.
            e.wantedColumn = indent;
            cursor_down();
        }
        break;
    }
    case 8:
        backspace();
        break;
    case KEY_DEL:
        if (shift_held(shift)) {
            cut();
            e.shiftState = 0;
        } else if (e.block.marked) {
            delete_block();
        } else {
            delete_char();
        }
        break;
    case ED_CTRL_DEL:
        if (e.block.marked)
            delete_block();
        else
            delete_word_right();
        break;
    case 127:
        // At position 0 this acts as backspace and reaches the previous line; elsewhere it deletes
        // the word to the left.
        if (e.cursorPos == 0)
            backspace();
        else
            delete_word_left();
        break;
    case 25:
        delete_line();
        break;
    case 17:
        e.quotePending = true;
        // The undo run stays open so that the quoted character joins the typing before it.
        undo_keep_run();
        break;
    case ED_ALT_I:
        autoIndent = !autoIndent;
        break;
    case KEY_INS:
        if (shift_held(shift)) {
            paste_clip();
            e.shiftState = 0;
        } else {
            e.overwrite = !e.overwrite;
        }
        break;
    case KEY_F4:
        cut();
        break;
    case KEY_F5:
    case ED_CTRL_INS:
    case ED_CTRL_KEYPAD_INS:
        copy_block();
        break;
    case KEY_F6:
        paste_clip();
        e.shiftState = 0;
        break;
    case KEY_F7:
        e.shiftState = 0;
        editor_search(true);
        break;
    case ED_SHIFT_F7:
    case ED_ALT_F7:
        e.shiftState = 0;
        editor_search(false);
        break;
    case KEY_CTRL_F7:
    case ED_ALT_R:
        e.shiftState = 0;
        editor_replace();
        break;
    case ED_CTRL_G:
        e.shiftState = 0;
        go_to_line_command();
        break;
    case KEY_F1:
        show_help(3);
        break;
    case ED_CTRL_Z:
    case KEY_ALT_BACKSPACE:
        unmark_block();
        undo_last();
        break;
    case ED_ALT_Z:
        unmark_block();
        redo_last();
        break;
    case KEY_F2:
        save_command();
        break;
    case KEY_F3:
        save_as_command();
        break;
    case 27:
    case KEY_F10:
        e.quit = 1;
        break;
    case ED_SHIFT_F10:
        e.quit = 2;
        e.shiftState = 0;
        break;
    default:
        // Any other byte-sized code, or any quoted code, is typed.
        if ((code > 0 && code < 256) || code >= ED_QUOTED) type_key(code);
        break;
    }
}

void after_command(KeyCode code) {
    EditorState& e = editor;
    // The line is reloaded, after being stored, when the cursor changed line, the column left the
    // screen, on quit or before a full redraw.
    if (e.lineChanged || e.viewCol < 0 || e.viewCol >= columns || e.quit || e.redrawAll) {
        load_work_line();
        e.lineChanged = false;
    }
    // A held shift extends the block to the cursor; otherwise a marked block survives only the
    // commands keeps_block names.
    if (shift_held(e.shiftState)) {
        extend_block();
    } else if (e.block.marked && !keeps_block(code)) {
        unmark_block();
    }
    const EditBlock& b = e.block;
    if (b.marked) {
        int32_t line = b.cursorAtEnd ? b.endLine : b.startLine;
        int32_t pos = b.cursorAtEnd ? b.endPos : b.startPos;
        // The block's moving end must stay at the cursor; a command that moved the cursor without
        // extending the block unmarks it.
        if (line != cursor_line() || pos != e.cursorPos) {
            unmark_block();
            load_work_line();
        }
    }
}

namespace {

// How a command changes the text, so that runs of typing and deleting group.
UndoKind undo_kind(KeyCode code, uint16_t shift) {
    if (code == 8) return UNDO_BACKSPACE;
    // Del counts as deleting only without shift and without a block, since those cases cut or
    // delete the block.
    if (code == KEY_DEL && !shift_held(shift) && !editor.block.marked) return UNDO_DELETE;
    if (code >= ED_QUOTED || (code >= 32 && code <= 126) || code == '\t' ||
        (code >= 128 && code <= 255))
        return UNDO_TYPING;
    return UNDO_OTHER;
}

} // namespace

void editor_input(int key, int scan, const InputEvent& event) {
    EditorState& e = editor;
    KeyCode code;
    // Commands may clear shiftState; after_command reads what is left of it.
    e.shiftState = event.shiftState;
    if (key == KEY_MOUSE)
        code = mouse_event(event);
    else
        code = editor_key_code(key, scan, event.shiftState);
    // Another key cuts a character short: its first bytes are dropped.
    if (!high_byte(code) && code != SHIFT_CHANGE) typedBytes.clear();
    // With no block marked, the anchor follows the cursor before every command, so a shifted move
    // marks from where the cursor was; for the mouse, mouse_event has already moved the cursor to
    // the click.
    if (!e.block.marked) {
        e.block.startLine = cursor_line();
        e.block.startPos = e.cursorPos;
    }
    // The undo run is opened before the command changes anything, with its kind telling whether it
    // continues the last run.
    undo_command_start(undo_kind(code, event.shiftState));
    run_editor_command(code, event.shiftState);
    after_command(code);
}
