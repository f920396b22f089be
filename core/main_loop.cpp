// The main loop: one event per pass, dispatched through the command table.
#include "core/main_loop.h"
#include "core/text_width.h"
#include "core/utf8.h"
#include "terminal/text.h"

#include <cctype>
#include <cstring>
#include <string>

#include "commands/complete.h"
#include "commands/run.h"
#include "config/ini.h"
#include "config/path_style.h"
#include "config/settings.h"
#include "core/commands.h"
#include "core/globals.h"
#include "core/menu_codes.h"
#include "core/startup.h"
#include "core/strings.h"
#include "panels/directory.h"
#include "panels/draw.h"
#include "panels/navigate.h"
#include "panels/panel.h"
#include "panels/remote_drives.h"
#include "platform/drives.h"
#include "terminal/screen.h"
#include "ui/input_line.h"
#include "ui/window.h"

// Shared state of the command line (text, cursor, scroll, history position), the active side,
// queued keys, drag tagging and the redraw level. Every handler here reads or writes it.
LoopState loop;

namespace {

// One label per F-key, each starting with its key number; draw_key_bar_for picks the set from the
// Ctrl/Alt state.
const char* const plainLabels[10] = {"1Help", "2Menu",   "3View",  "4Edit",   "5Copy",
                                     "6RenMov", "7Mkdir", "8Delete", "9PullDn", "10Quit"};
const char* const altLabels[10] = {"1Left",   "2Right",  "3View..", "4Edit..", "5DStore",
                                   "6Object", "7Find",   "8Histry", "9EGA Ln", "10Tree"};
const char* const ctrlLabels[10] = {"1Left", "2Right", "3Name",   "4Exten", "5Time",
                                    "6Size", "7Unsort", "8Revers", "9",     "10"};

Panel& active_panel() { return panels[loop.active]; }
// True when neither panel shows. Several keys then act on the command line instead: Up and Down
// recall history, Home and End move the line cursor.
bool hidden() { return !panels[0].showing && !panels[1].showing; }
bool files_panel() {
    Panel& p = active_panel();
    return p.showing && p.type == TYPE_FILES;
}

// The bar goes at once, and highlightPending makes run_main_loop redraw it at the start of the
// next pass, after the key's work is done.
void remove_cursor_bar() {
    highlight_cursor(panels, loop.active, false);
    loop.highlightPending = true;
}

void activate() { activate_panel(panels, loop.active); }

// "jump": the panel's path was set; read it from the top.
void jump(Panel& p) {
    p.top = p.cursorRow = 0;
    // Resets the scroll position so the reread starts at the first entry.
    p.depth = -1;
    // An empty name rereads the path already stored in p. The side index is found by comparing p's
    // address with panels[0].
    change_directory(panels, &p == &panels[0] ? 0 : 1, "", false);
    // Raises the level to at least 1 without lowering a pending 2, the same as set_level(1).
    loop.redrawLevel = loop.redrawLevel > 1 ? loop.redrawLevel : 1;
}

// Letters and digits; in UTF-8 sessions every character beyond ASCII too.
bool is_word_char(char c) { return isalnum(uint8_t(c)) || (utf8_mode() && (uint8_t(c) & 0x80)); }

// Cursor steps go through text_prev and text_next, so they move by whole characters. In a UTF-8
// session, a letter with its combining mark is crossed in one step.
int char_before(int pos) { return int(text_prev(loop.line, strlen(loop.line), size_t(pos))); }
int char_after(int pos) { return int(text_next(loop.line, strlen(loop.line), size_t(pos))); }

// A start outside the line or a count of 0 or less is ignored, and n is clipped to the line end.
// Moving len-from-n+1 bytes carries the terminating zero: "abcd" with from 1 and n 2 moves "d\0"
// and leaves "ad".
void line_delete(int from, int n) {
    int len = int(strlen(loop.line));
    if (from < 0 || from >= len || n <= 0) return;
    if (from + n > len) n = len - from;
    memmove(loop.line + from, loop.line + from + n, size_t(len - from - n + 1));
}

// Levels only rise between passes; run_main_loop puts the level back to 0 after drawing.
void set_level(int level) {
    if (level > loop.redrawLevel) loop.redrawLevel = level;
}

// Closing sets keepHidden on the panel. If the active side ends up hidden while the other side
// shows, the other side becomes active and is activated, so panel keys keep a visible target.
void toggle_panel(int i) {
    Panel& p = panels[i];
    if (p.showing) {
        close_panel(i);
        p.keepHidden = true;
    } else {
        p.showing = true;
        open_panel(i);
        activate();
    }
    if (!panels[loop.active].showing && panels[1 - loop.active].showing) {
        loop.active = 1 - loop.active;
        activate();
        set_level(1);
    }
}

// With the quit confirmation turned off, the loop ends at once; otherwise only a Y or y answer
// ends it.
void quit_command() {
    if (settings.confirmations & CONFIRM_OFF_QUIT) {
        loop.quit = true;
        return;
    }
    int a = message_box("Are you sure you want to exit RO/2 ?", "", 1);
    if (a == 'Y' || a == 'y') loop.quit = true;
}

// Host path of the current entry for Ctrl-F.
std::string current_full_path() {
    // Tree panels ask the hook for the path of the entry at the cursor's absolute row; other
    // panels join the panel path and the entry name. The result is empty when there is no entry,
    // the hook gives nothing or the host conversion fails.
    Panel& p = active_panel();
    FileEntry* e = current_entry(p);
    if (!e) return "";
    std::string program;
    if (p.style == STYLE_TREE) {
        char path[600] = "";
        if (tree_entry_path_hook) tree_entry_path_hook(p, p.top + p.cursorRow, path, sizeof path);
        program = path;
    } else {
        program = entry_program_path(p, e->name);
    }
    std::string host;
    return to_host_path(program, host) == 0 ? host : "";
}

// Puts a host path or name on the command line as one shell word: no
// character of it can change what the command does.
void insert_quoted(const std::string& text, bool allowEqual) {
    // Nothing is inserted for an empty text, so Ctrl-F with no resolvable path does nothing.
    if (text.empty()) return;
    // shell_word makes the text one word, and the trailing space separates it from whatever is
    // typed next.
    std::string s = shell_word(text) + ' ';
    int len = int(strlen(loop.line));
    // With allowEqual true the new length must stay below COMMAND_LINE_MAX; with false it may
    // reach COMMAND_LINE_MAX exactly. Text that does not fit is dropped whole rather than cut.
    int limit = allowEqual ? COMMAND_LINE_MAX : COMMAND_LINE_MAX + 1;
    if (len + int(s.size()) >= limit) return;
    insert_into_command_line(s.c_str());
}

void prompt_file(bool edit) {
    char name[256] = "";
    int rc;
    {
        uint8_t col = settings.colours[COLOUR_MESSAGES];
        Window w(-1, 6, 74, 9, col, col);
        put_text(2, 1, edit ? "Edit the file:" : "View the file:");
        rc = edit_line(w, name, 2, 2, 70, 255, 0);
    }
    // A result of -1 from edit_line returns without opening anything.
    if (rc == -1) return;
    std::string path = path_from_user(name);
    const char* setting = edit ? settings.editor : settings.viewer;
    // A configured external viewer or editor setting is used in place of the internal tool. Only
    // editing refreshes the panels afterwards.
    if (setting && setting[0]) run_with_setting(setting, path.c_str(), "");
    else if (edit) edit_file(path.c_str());
    else view_file(path.c_str());
    if (edit) refresh_panels();
}

void view_or_edit(bool edit, bool second) {
    if (hidden()) return;
    Panel& p = active_panel();
    FileEntry* e = current_entry(p);
    // Nothing happens with no panels shown, with no entry, on a directory or on a panel that does
    // not list files.
    if (!e || (e->attributes & ATTR_DIRECTORY) || p.type != TYPE_FILES) return;
    const char* setting = edit ? (second ? settings.editor2 : settings.editor)
                               : (second ? settings.viewer2 : settings.viewer);
    std::string full = entry_program_path(p, e->name);
    if (setting && setting[0]) {
        // The external setting gets the bare entry name, while the internal tools get the full
        // program path built from the panel.
        run_with_setting(setting, e->name, "");
    } else if (edit) {
        edit_file(full.c_str());
    } else {
        view_file(full.c_str());
    }
    if (edit) refresh_panels();
    set_level(2);
}

// Hidden panels are skipped. A tree panel has treeReload set before it is read again and redrawn.
void reread(int i) {
    Panel& p = panels[i];
    if (!p.showing) return;
    if (p.style == STYLE_TREE) p.treeReload = true;
    read_directory(p);
    draw_panel(p);
}

} // namespace

std::string command_prompt() {
    Panel& a = active_panel();
    // Info panels and tree panels take their prompt text from the opposite panel; Alt-Tab
    // completion chooses its panel by the same rule.
    const Panel& src = (a.type == TYPE_INFO || (a.type == TYPE_FILES && a.style == STYLE_TREE))
                           ? panels[1 - loop.active] : a;
    return prompt_text(src) + ">";
}

void set_panel_style(int i, int style) {
    Panel& p = panels[i];
    // Nothing is done only when the panel already lists files in that style. Otherwise the old
    // window is deleted, so open_panel builds a new one.
    if (p.style == style && p.type == TYPE_FILES) return;
    p.style = style;
    p.type = TYPE_FILES;
    // A tree panel starts at its first row and, after the read, its cursor is placed on the
    // opposite panel's path.
    if (style == STYLE_TREE) p.cursorRow = p.top = 0;
    if (p.showing && p.window) {
        delete p.window;
        p.window = nullptr;
    }
    p.showing = true;
    read_directory(p);
    if (style == STYLE_TREE) locate_in_tree_panel(panels, i, panels[1 - i].path);
    open_panel(i);
    // If the other side is hidden, this side becomes active.
    if (!panels[1 - i].showing) loop.active = i;
    activate();
    set_level(1);
}

// Returns false without change when the result would exceed COMMAND_LINE_MAX bytes. Otherwise the
// text goes in at the cursor, clamped to the line end, and the cursor ends up after it.
bool insert_into_command_line(const char* text) {
    int len = int(strlen(loop.line)), n = int(strlen(text));
    if (len + n > COMMAND_LINE_MAX) return false;
    if (loop.cursor > len) loop.cursor = len;
    replace_text(loop.line, text, loop.cursor, 0);
    loop.cursor += n;
    set_level(1);
    return true;
}

// The command line in a UTF-8 session: prompt and line measured in columns,
// scrolled by whole characters; the cursor's column.
int draw_command_line_utf8() {
    std::string prompt = command_prompt();
    int plen = text_columns(prompt);
    size_t len = strlen(loop.line);
    if (loop.cursor > int(len)) loop.cursor = int(len);
    // The visible part never starts after the cursor.
    if (loop.scroll > loop.cursor) loop.scroll = loop.cursor;
    // room is the number of columns left for line text before the cursor, with one column kept for
    // the cursor itself. For example, 80 columns and a 4-column prompt leave 75.
    int room = columns - 1 - plen;
    // When the text from scroll to the cursor is wider than room, scroll jumps to the start of the
    // longest tail of whole characters that ends at the cursor and fits. A negative room is passed
    // as 0.
    if (text_columns(loop.line + loop.scroll, size_t(loop.cursor - loop.scroll)) > room)
        loop.scroll = int(text_tail(loop.line, size_t(loop.cursor), room > 0 ? room : 0));
    set_output_window(1, rows - 1, columns, rows);
    set_attribute(settings.colours[COLOUR_COMMAND_LINE]);
    put_string(1, 1, (prompt + (loop.line + loop.scroll)).c_str());
    clear_to_line_end();
    // The cursor's one-based column: the prompt's columns, plus the columns between scroll and
    // cursor, plus 1.
    return plen + text_columns(loop.line + loop.scroll, size_t(loop.cursor - loop.scroll)) + 1;
}

void draw_command_line() {
    if (utf8_mode()) {
        move_cursor(draw_command_line_utf8(), 1);
        return;
    }
    std::string promptText = command_prompt();
    const char* prompt = promptText.c_str();
    int plen = int(promptText.size());
    int len = int(strlen(loop.line));
    if (loop.cursor > len) loop.cursor = len;
    // In the 8-bit modes a byte is a column. scroll stays below len (0 for an empty line) and
    // never after the cursor.
    if (loop.scroll >= len) loop.scroll = len > 0 ? len - 1 : 0;
    if (loop.cursor < loop.scroll) loop.scroll = loop.cursor;
    // When the cursor would reach the screen width, scroll moves so the cursor sits in the last
    // column. With columns 80, plen 4 and cursor 100, scroll becomes 100-79+4 = 25 and the cursor
    // column 100-25+4+1 = 80.
    if (loop.cursor - loop.scroll + plen >= columns) loop.scroll = loop.cursor - (columns - 1) + plen;
    if (loop.scroll < 0) loop.scroll = 0;
    std::string row = prompt;
    row += std::string(loop.line + (loop.scroll < len ? loop.scroll : len));
    // The row is cut to the screen width, so text after the cursor never wraps.
    if (int(row.size()) > columns) row.resize(size_t(columns));
    set_output_window(1, rows - 1, columns, rows);
    set_attribute(settings.colours[COLOUR_COMMAND_LINE]);
    put_text(1, 1, row.c_str());
    clear_to_line_end();
    move_cursor(loop.cursor - loop.scroll + plen + 1, 1);
}

void draw_key_bar_for(uint16_t state) {
    // State 0 gives the plain labels, 4 the Ctrl ones and every other value the Alt ones.
    const char* const* labels = state == 0 ? plainLabels : state == 4 ? ctrlLabels : altLabels;
    set_output_window(1, rows - 1, columns, rows);
    draw_key_bar(1, 2, labels);
}

namespace {

void handle_mouse(InputEvent& ev, KeyCode& key) {
    // key stays 0 unless a key-bar click completes or the top-row case below sets it;
    // run_main_loop drops the pass when it is 0.
    key = 0;
    int L = listRows;
    int half = columns / 2;
    // The side is chosen by which half of the screen the pointer is in.
    int side = ev.column < half ? 0 : 1;
    bool onKeyBar = ev.row == rows - 1;
    auto select_side = [&]() -> bool {
        if (side != loop.active) {
            if (!panels[side].showing) return false;
            remove_cursor_bar();
            loop.active = side;
            activate();
            set_level(1);
        }
        return true;
    };
    int kind = ev.kind;
    bool pressLike = kind == MOUSE_LEFT_PRESS || kind == MOUSE_RIGHT_PRESS ||
                     kind == MOUSE_LEFT_DRAG || kind == MOUSE_RIGHT_DRAG || kind == MOUSE_DOUBLE_CLICK;
    // The second press of a quick double click is a press on the key bar too.
    bool leftPress = kind == MOUSE_LEFT_PRESS || kind == MOUSE_DOUBLE_CLICK;
    // A press on the key bar only records the F-key under the pointer: plain F-keys for the left
    // button, Alt ones for the right. The key fires later, on release.
    if (onKeyBar && (leftPress || kind == MOUSE_RIGHT_PRESS)) {
        int w = columns / 10;
        // Each label takes columns/10 columns, and n is clamped to 9 for the leftover columns at
        // the right. With 80 columns w is 8, and column 17 gives 18/8 = 2, which is F3.
        int n = w > 0 ? (ev.column + 1) / w : 0;
        if (n > 9) n = 9;
        loop.keyBarKey = (leftPress ? KEY_F1 : KEY_ALT_F1) + n;
        return;
    }
    if (kind == MOUSE_LEFT_RELEASE || kind == MOUSE_RIGHT_RELEASE) {
        if (onKeyBar && loop.keyBarKey) {
            int w = columns / 10;
            int n = w > 0 ? (ev.column + 1) / w : 0;
            if (n > 9) n = 9;
            KeyCode k = (kind == MOUSE_LEFT_RELEASE ? KEY_F1 : KEY_ALT_F1) + n;
            // The key fires only if the release comes from the same button over the same label, so
            // sliding off cancels. Every release clears the recorded key.
            if (k == loop.keyBarKey) key = k;
        }
        loop.keyBarKey = 0;
        return;
    }
    // Events that are not presses, drags or double clicks, such as plain moves, end here.
    if (!pressLike) return;
    if (ev.row >= 1 && ev.row <= L) {
        // A click on a hidden side does nothing.
        if (!select_side()) return;
        Panel& p = panels[loop.active];
        if (!p.showing || p.type != TYPE_FILES || !p.window) return;
        int offset = ev.row - 1;
        // Brief panels show three columns, each pitch wide, so the offset is col*L + row. With L =
        // 20, a click in the second column on screen row 5 gives 1*20+4 = 24.
        if (p.style == STYLE_BRIEF) {
            int pitch = brief_pitch();
            int within = ev.column - (p.window->left - 1); // 0 = the left frame
            int col = within < 0 ? 0 : within / pitch;
            if (col > 2) col = 2; // the right frame
            offset = col * L + ev.row - 1;
        }
        // Clicks below the last entry are ignored.
        if (p.top + offset >= p.count) return;
        if (offset != p.cursorRow) {
            remove_cursor_bar();
            p.cursorRow = offset;
            p.quickSearch[0] = 0;
        }
        loop.highlightPending = true;
        // A double click acts like Enter on an empty line, so a directory under the pointer is
        // entered.
        if (kind == MOUSE_DOUBLE_CLICK) {
            char empty[4] = "";
            set_level(enter_command(panels, loop.active, empty, false));
            loop.highlightPending = true;
        } else if (kind == MOUSE_RIGHT_PRESS) {
            int idx = p.top + p.cursorRow;
            set_tag(p, idx, 0);
            loop.dragAnchor = idx;
            loop.dragState = p.entries[idx]->tagged ? 1 : -1;
        } else if (kind == MOUSE_RIGHT_DRAG && loop.dragAnchor >= 0) {
            int idx = p.top + p.cursorRow;
            int step = idx > loop.dragAnchor ? 1 : -1;
            if (idx != loop.dragAnchor)
                for (int k = loop.dragAnchor + step;; k += step) {
                    set_tag(p, k, loop.dragState);
                    if (k == idx) break;
                }
            loop.dragAnchor = idx;
        }
        return;
    }
    if (ev.row == 0 && (kind == MOUSE_RIGHT_PRESS ||
                        (kind == MOUSE_RIGHT_DRAG && inputState.lastPointerRow == 0))) {
        key = 14;
        return;
    }
    // The top row and the three rows below the list scroll the list. The bar stays if the cursor
    // is already on the first entry (top row) or the last one (bottom rows).
    if (ev.row == 0 || (ev.row >= L + 1 && ev.row <= L + 3)) {
        if (!select_side()) return;
        Panel& p = panels[loop.active];
        if (!p.showing || p.type != TYPE_FILES) return;
        int cur = p.top + p.cursorRow;
        bool atEnd = ev.row == 0 ? cur == 0 : cur == p.count - 1;
        if (!atEnd) remove_cursor_bar();
        if (kind == MOUSE_LEFT_PRESS || kind == MOUSE_LEFT_DRAG || kind == MOUSE_DOUBLE_CLICK)
            auto_scroll(p, ev.row, 0);
        else if (kind == MOUSE_RIGHT_DRAG)
            auto_scroll(p, ev.row, loop.dragAnchor >= 0 ? loop.dragState : 0);
        else if (kind == MOUSE_RIGHT_PRESS)
            loop.dragAnchor = -1; // a drag from here paints no tags
        loop.highlightPending = true;
    }
}

} // namespace

void handle_key(KeyCode key, InputEvent& ev) {
    // 1. The menu bar.
    if (key == KEY_F9 || key == KEY_SHIFT_F10 || key == KEY_MENU_BAR) {
        remove_cursor_bar();
        // The menu's result falls through the rest of this function as a key or command; 0 ends
        // the call.
        key = open_menu_bar(loop.active, key == KEY_SHIFT_F10);
        set_level(2);
        if (key == 0) return;
    }
    // 2. Grey keys and group selection on a files panel.
    bool grey = inputState.lastWasGreyKey;
    if (files_panel()) {
        Panel& p = active_panel();
        if ((key == '+' && grey) || key == CMD_SELECT_GROUP) {
            remove_cursor_bar();
            group_select(p, 1);
            return;
        }
        if ((key == '-' && grey) || key == CMD_UNSELECT_GROUP) {
            remove_cursor_bar();
            group_select(p, -1);
            return;
        }
        if ((key == '*' && grey) || key == CMD_INVERT_SELECTION) {
            remove_cursor_bar();
            tag_all(p, 0);
            return;
        }
    }
    // 3. Stored paths.
    if (key >= 300 && key <= 309) {
        remove_cursor_bar();
        go_stored_path(panels, loop.active, key - 300);
        set_level(1);
        return;
    }
    if (key >= 400 && key <= 409) {
        store_path(panels, loop.active, key - 400);
        return;
    }
    // 4. Ctrl-F3..Ctrl-F8 become the sort commands of the active side.
    if (key >= KEY_CTRL_F3 && key <= KEY_CTRL_F8)
        key = (loop.active == 0 ? CMD_LEFT_SORT_NAME : CMD_RIGHT_SORT_NAME) + (key - KEY_CTRL_F3);
    // 5. Characters go into the command line.
    if (key >= 32 && key <= 999 && key != 127) {
        if (key == SHIFT_CHANGE || int(strlen(loop.line)) >= COMMAND_LINE_MAX) return;
        char c[2] = {char(key), 0};
        insert_into_command_line(c);
        return;
    }
    // 6. The cursor bar goes, except for pure line-editing keys.
    bool brief = active_panel().showing && active_panel().type == TYPE_FILES &&
                 active_panel().style == STYLE_BRIEF;
    bool lineKey = key == 8 || key == KEY_DEL || key == KEY_ALT_LEFT || key == KEY_ALT_RIGHT ||
                   key == 19 || key == 4 || key == KEY_CTRL_LEFT || key == KEY_CTRL_RIGHT ||
                   ((key == KEY_LEFT || key == KEY_RIGHT) && !brief);
    if (!lineKey && key != 0) remove_cursor_bar();

    Panel& p = active_panel();
    int len = int(strlen(loop.line));
    switch (key) {
    case 0:
        return;
    case KEY_F1:
        show_help(1);
        return;
    case KEY_F2:
    case KEY_SHIFT_F2:
        user_menu(panels, loop.active, key == KEY_SHIFT_F2);
        set_level(2);
        return;
    case KEY_F3:
    case KEY_ALT_F3:
        view_or_edit(false, key == KEY_ALT_F3);
        return;
    case KEY_F4:
    case KEY_ALT_F4:
        view_or_edit(true, key == KEY_ALT_F4);
        return;
    case KEY_SHIFT_F3:
    case KEY_SHIFT_F4:
        prompt_file(key == KEY_SHIFT_F4);
        set_level(2);
        return;
    case KEY_F5:
    case KEY_F6:
        if (hidden() || !files_panel()) return;
        p.quickSearch[0] = 0;
        copy_files(panels, loop.active, key == KEY_F6);
        return;
    case KEY_F7:
        if (hidden() || !files_panel()) return;
        make_directory(panels, loop.active);
        return;
    case KEY_F8:
        if (hidden() || !files_panel()) return;
        delete_files(panels, loop.active);
        activate();
        return;
    case KEY_F10:
        quit_command();
        return;
    case KEY_ALT_F1:
    case KEY_ALT_F2: {
        int side = key == KEY_ALT_F1 ? 0 : 1;
        choose_drive(side);
        activate();
        set_level(1);
        return;
    }
    case KEY_ALT_F5:
        if (stored_paths_dialog(panels, loop.active)) jump(p);
        return;
    case KEY_ALT_F6:
        desktop_objects(panels, loop.active);
        return;
    case KEY_ALT_F7:
        file_find(panels, loop.active);
        set_level(1);
        return;
    case KEY_ALT_F8:
        loop.redrawLevel = history_window(loop.line, loop.cursor);
        return;
    case KEY_ALT_F9:
        toggle_ega_lines();
        activate();
        set_level(2);
        return;
    case KEY_ALT_F10:
        if (tree_chooser(p, 70, p.path) == 0) jump(p);
        return;
    case KEY_CTRL_F1:
    case KEY_CTRL_F2:
        toggle_panel(key == KEY_CTRL_F1 ? 0 : 1);
        return;
    case 16: // Ctrl-P
        toggle_panel(1 - loop.active);
        return;
    case 15: // Ctrl-O
        // Ctrl-O opens a live shell when one is ready. Otherwise it switches the panels, then
        // makes sure the active side is one that shows.
        if (live_shell_ready()) {
            live_shell(loop.active);
            activate();
            set_level(2);
            return;
        }
        panels_on_off();
        if (!panels[loop.active].showing && panels[1 - loop.active].showing) loop.active = 1 - loop.active;
        activate();
        return;
    case KEY_SHIFT_F1:
    case CMD_MANUAL:
        run_manual();
        return;
    case KEY_SHIFT_F9:
    case CMD_SAVE_SETUP:
        save_settings();
        return;
    case KEY_UP:
        // With panels hidden, Up recalls the next older command (step 1) and Down the next newer
        // (step -1).
        if (hidden()) { history_recall(loop.line, loop.cursor, loop.historyPosition, 1); set_level(1); return; }
        move_panel_cursor(p, -1);
        p.quickSearch[0] = 0;
        return;
    case KEY_DOWN:
        if (hidden()) { history_recall(loop.line, loop.cursor, loop.historyPosition, -1); set_level(1); return; }
        move_panel_cursor(p, 1);
        p.quickSearch[0] = 0;
        return;
    case KEY_LEFT:
        if (brief) { column_left(p); return; }
        loop.cursor = char_before(loop.cursor);
        set_level(1);
        return;
    case KEY_RIGHT:
        if (brief) { column_right(p); return; }
        loop.cursor = char_after(loop.cursor);
        set_level(1);
        return;
    case KEY_PGUP:
        if (hidden()) return;
        page_up(p);
        p.quickSearch[0] = 0;
        return;
    case KEY_PGDN:
        if (hidden()) return;
        page_down(p);
        p.quickSearch[0] = 0;
        return;
    case KEY_HOME:
        if (hidden()) { loop.cursor = 0; set_level(1); return; }
        // Home moves by minus the absolute index, and End by count-1 minus it. With top 10,
        // cursorRow 3 and count 50, Home moves -13 and End moves 36.
        move_panel_cursor(p, -(p.top + p.cursorRow));
        p.quickSearch[0] = 0;
        return;
    case KEY_END:
        if (hidden()) { loop.cursor = len; set_level(1); return; }
        move_panel_cursor(p, p.count - p.top - p.cursorRow - 1);
        p.quickSearch[0] = 0;
        return;
    case KEY_INS:
        if (hidden()) return;
        set_tag(p, p.top + p.cursorRow, 0);
        move_panel_cursor(p, 1);
        p.quickSearch[0] = 0;
        return;
    case KEY_CTRL_PGUP:
        if (hidden()) return;
        change_directory(panels, loop.active, "..", false);
        set_level(1);
        return;
    case KEY_CTRL_PGDN: {
        if (hidden()) return;
        FileEntry* e = current_entry(p);
        if (e && (e->attributes & ATTR_DIRECTORY)) {
            char name[260];
            snprintf(name, sizeof name, "%s", e->name);
            change_directory(panels, loop.active, name, false);
            set_level(1);
        }
        return;
    }
    case 28: // Ctrl-backslash
        // Ctrl-backslash keeps the first three characters of the path, so "C:\Work\Src" becomes
        // "C:\". Paths of three characters or fewer are left as they are.
        if (hidden() || strlen(p.path) <= 3) return;
        p.path[3] = 0;
        jump(p);
        return;
    case 31: // Ctrl-_
        if (!p.previousPath[0]) return;
        strcpy(p.path, p.previousPath);
        jump(p);
        return;
    case 9:
    case KEY_SHIFT_TAB:
        if (panels[1 - loop.active].showing) {
            loop.active = 1 - loop.active;
            activate();
            set_level(1);
        }
        return;
    case 13:
        // The level returned by enter_command is applied. The line, cursor and history position
        // are reset whatever the command did.
        set_level(enter_command(panels, loop.active, loop.line, false));
        loop.line[0] = 0;
        loop.cursor = 0;
        loop.historyPosition = 0;
        return;
    case KEY_ALT_ENTER:
        // Alt-Enter ignores the returned level and always asks for the full redraw.
        enter_command(panels, loop.active, loop.line, true);
        loop.line[0] = 0;
        loop.cursor = 0;
        loop.historyPosition = 0;
        set_level(2);
        return;
    case 27:
        loop.line[0] = 0;
        loop.cursor = 0;
        p.quickSearch[0] = 0;
        set_level(1);
        return;
    case 18: // Ctrl-R
        if (hidden()) return;
        reread(loop.active);
        return;
    case 12: // Ctrl-L
        // The view opposite the index given is switched.
        if (p.type == TYPE_INFO) toggle_info_view(panels, 1 - loop.active);
        else toggle_info_view(panels, loop.active);
        activate();
        return;
    case 21: // Ctrl-U
        swap_panels();
        // The active index flips along with the swap.
        loop.active = 1 - loop.active;
        activate();
        return;
    case 17: // Ctrl-Q
        directory_sizes(panels, loop.active);
        return;
    case 6: { // Ctrl-F
        // Ctrl-F needs a shown files panel with entries.
        if (!p.showing || p.count == 0 || p.type != TYPE_FILES) return;
        insert_quoted(current_full_path(), true);
        return;
    }
    case KEY_ALT_TAB: { // Alt-Tab, Esc Tab: complete the file name before the cursor
        std::string line = loop.line;
        int cursor = loop.cursor;
        const Panel& a = panels[loop.active];
        bool other = a.type == TYPE_INFO || (a.type == TYPE_FILES && a.style == STYLE_TREE);
        const Panel& where = panels[other ? 1 - loop.active : loop.active];
        // The result is used only when completion succeeded and the line still fits
        // COMMAND_LINE_MAX.
        if (complete_file_name(line, cursor, where) && line.size() <= size_t(COMMAND_LINE_MAX)) {
            snprintf(loop.line, sizeof loop.line, "%s", line.c_str());
            loop.cursor = cursor;
            set_level(1);
        }
        return;
    }
    case 10: { // Ctrl-J
        // A word character left of the cursor means history completion. Otherwise Ctrl-J inserts
        // the current entry's host name as one word.
        if (loop.cursor > 0 && is_word_char(loop.line[loop.cursor - 1])) {
            history_complete(loop.line, loop.cursor);
            set_level(1);
            return;
        }
        if (hidden() || p.count == 0) return;
        if (FileEntry* e = current_entry(p)) insert_quoted(host_name(e->name), false);
        return;
    }
    case 5: // Ctrl-E
        history_recall(loop.line, loop.cursor, loop.historyPosition, 1);
        set_level(1);
        return;
    case 24: // Ctrl-X
        history_recall(loop.line, loop.cursor, loop.historyPosition, -1);
        set_level(1);
        return;
    case 8:
        // Backspace removes the whole character before the cursor, which can be several bytes in
        // UTF-8 mode.
        if (loop.cursor > 0) {
            int from = char_before(loop.cursor);
            line_delete(from, loop.cursor - from);
            loop.cursor = from;
        }
        set_level(1);
        return;
    case KEY_DEL:
        line_delete(loop.cursor, char_after(loop.cursor) - loop.cursor);
        set_level(1);
        return;
    case 19:
    case KEY_ALT_LEFT:
        loop.cursor = char_before(loop.cursor);
        set_level(1);
        return;
    case 4:
    case KEY_ALT_RIGHT:
        loop.cursor = char_after(loop.cursor);
        set_level(1);
        return;
    case KEY_CTRL_LEFT: {
        // Ctrl-Left skips separators, then word characters, backwards to the start of the previous
        // word. In "copy abc" with the cursor at 8, it lands at 5.
        int c = loop.cursor;
        while (c > 0 && !is_word_char(loop.line[c - 1])) c--;
        while (c > 0 && is_word_char(loop.line[c - 1])) c--;
        loop.cursor = c;
        set_level(1);
        return;
    }
    case KEY_CTRL_RIGHT: {
        // Ctrl-Right skips the rest of the current word, then the separators, to the start of the
        // next word or the line end.
        int c = loop.cursor;
        while (c < len && is_word_char(loop.line[c])) c++;
        while (c < len && !is_word_char(loop.line[c])) c++;
        loop.cursor = c;
        set_level(1);
        return;
    }
    case 127: { // Ctrl-Backspace
        // Ctrl-Backspace deletes the same span Ctrl-Left would cross.
        int c = loop.cursor;
        while (c > 0 && !is_word_char(loop.line[c - 1])) c--;
        while (c > 0 && is_word_char(loop.line[c - 1])) c--;
        line_delete(c, loop.cursor - c);
        loop.cursor = c;
        set_level(1);
        return;
    }
    case KEY_CTRL_HOME:
        loop.cursor = 0;
        set_level(1);
        return;
    case KEY_CTRL_END:
        loop.cursor = len;
        set_level(1);
        return;
    case KEY_ALT_UP:
    case KEY_ALT_DOWN:
        // Alt-Up and Alt-Down act only while a quick search has text: Alt-Up passes -1, Alt-Down
        // 1. A key that quick_search hands back is queued for the next pass.
        if (p.showing && p.quickSearch[0]) {
            KeyCode out = 0;
            if (quick_search(0, p, out, ev, key == KEY_ALT_UP ? -1 : 1)) {
                loop.pendingKey = out;
                loop.pendingEvent = ev;
                loop.pendingKeySet = true;
            }
        }
        return;
    case KEY_ALT_BACKSPACE: {
        size_t n = strlen(p.quickSearch);
        // Only the last byte of the quick-search text is dropped.
        if (n > 0) p.quickSearch[n - 1] = 0;
        return;
    }
    case KEY_CTRL_GREY_PLUS:
        tag_all(p, 1);
        return;
    case KEY_CTRL_GREY_MINUS:
        tag_all(p, -1);
        return;
    case SHIFT_CHANGE:
        return;
    case CMD_LEFT_INFO:
    case CMD_RIGHT_INFO:
        // The left info command passes index 1, following the same opposite-index rule as Ctrl-L.
        toggle_info_view(panels, key == CMD_LEFT_INFO ? 1 : 0);
        activate();
        return;
    case CMD_LEFT_REVERSE:
    case CMD_RIGHT_REVERSE: {
        int i = key == CMD_LEFT_REVERSE ? 0 : 1;
        int m = panels[i].sort;
        // The sort mode is flipped by 5 in either direction, so mode 2 becomes 7 and 7 becomes 2.
        change_sort_mode(panels, i, m >= 5 ? m - 5 : m + 5);
        activate();
        return;
    }
    case CMD_LEFT_BRIEF: set_panel_style(0, STYLE_BRIEF); return;
    case CMD_RIGHT_BRIEF: set_panel_style(1, STYLE_BRIEF); return;
    case CMD_LEFT_FULL: set_panel_style(0, STYLE_FULL); return;
    case CMD_RIGHT_FULL: set_panel_style(1, STYLE_FULL); return;
    case CMD_LEFT_WIDE: set_panel_style(0, STYLE_WIDE); return;
    case CMD_RIGHT_WIDE: set_panel_style(1, STYLE_WIDE); return;
    case CMD_LEFT_TREE: set_panel_style(0, STYLE_TREE); return;
    case CMD_RIGHT_TREE: set_panel_style(1, STYLE_TREE); return;
    case CMD_COMPARE_DIRECTORIES:
        compare_directories();
        return;
    case CMD_LEFT_FILTER:
    case CMD_RIGHT_FILTER:
        filter_dialog(key == CMD_LEFT_FILTER ? 0 : 1);
        reread(key == CMD_LEFT_FILTER ? 0 : 1);
        return;
    case CMD_LEFT_CONNECT:
    case CMD_RIGHT_CONNECT:
        connect_dialog(key == CMD_LEFT_CONNECT ? 0 : 1);
        return;
    case CMD_LEFT_DISCONNECT:
    case CMD_RIGHT_DISCONNECT:
        disconnect_remote(key == CMD_LEFT_DISCONNECT ? 0 : 1);
        return;
    case CMD_LEFT_REREAD:
        reread(0);
        return;
    case CMD_RIGHT_REREAD:
        reread(1);
        return;
    case CMD_FILE_ATTRIBUTES:
        file_attributes(panels, loop.active);
        draw_panel(p);
        return;
    case CMD_EDIT_ASSOCIATIONS: {
        std::string path = settings_file_path(false);
        FILE* f = fopen(path.c_str(), "r");
        // Only an existing settings file is opened. Afterwards the settings are loaded again with
        // the current screen size.
        if (!f) return;
        fclose(f);
        std::string program;
        if (!to_program_path(path, program)) program = path;
        edit_file(program.c_str());
        refresh_panels();
        load_settings(true, rows, columns);
        return;
    }
    case CMD_CONFIGURATION:
        configuration_dialog();
        set_level(2);
        return;
    case CMD_COLOURS:
        if (colours_dialog()) {
            // After a colour change, both shown panels' windows are deleted (right first) and then
            // reopened.
            for (int i = 1; i >= 0; i--)
                if (panels[i].showing && panels[i].window) {
                    delete panels[i].window;
                    panels[i].window = nullptr;
                }
            for (int i = 0; i < 2; i++)
                if (panels[i].showing) open_panel(i);
            activate();
            set_level(2);
        }
        return;
    case CMD_HIDDEN_FILES:
        settings.hidden = !settings.hidden;
        for (int i = 0; i < 2; i++) reread(i);
        activate();
        return;
    case CMD_PATH_PROMPT:
        settings.pathprompt = !settings.pathprompt;
        set_level(1);
        return;
    case CMD_FULL_SCREEN: {
        settings.fullscreen = !settings.fullscreen;
        // The shown state is saved before the windows are deleted. query_video_mode then runs, and
        // the same panels reopen.
        bool shown[2] = {panels[0].showing, panels[1].showing};
        for (int i = 1; i >= 0; i--)
            if (shown[i] && panels[i].window) {
                delete panels[i].window;
                panels[i].window = nullptr;
            }
        query_video_mode();
        for (int i = 0; i < 2; i++)
            if (shown[i]) open_panel(i);
        activate();
        return;
    }
    case CMD_CLOCK:
        if (settings.clock) {
            settings.clock = false;
            close_clock();
            // With the right panel hidden, the top-right corner is blanked here with ten spaces
            // from column columns-9.
            if (!panels[1].showing) {
                set_output_window(1, 1, columns, rows);
                set_attribute(0);
                put_text(columns - 9, 1, "          ");
            }
        } else {
            settings.clock = true;
            open_clock();
        }
        return;
    case CMD_TAG_DIRECTORIES:
        settings.tagdirs = !settings.tagdirs;
        return;
    case CMD_CONFIRMATIONS:
        confirmations_dialog();
        return;
    default:
        break;
    }
    // After the switch, each side's sort commands give the mode as their offset from that side's
    // name command.
    if (key >= CMD_LEFT_SORT_NAME && key <= CMD_LEFT_UNSORTED) {
        change_sort_mode(panels, 0, key - CMD_LEFT_SORT_NAME);
        activate();
        return;
    }
    if (key >= CMD_RIGHT_SORT_NAME && key <= CMD_RIGHT_UNSORTED) {
        change_sort_mode(panels, 1, key - CMD_RIGHT_SORT_NAME);
        activate();
        return;
    }
    // 7. Anything else may start or continue quick search.
    int c = alt_key_to_char(key, ev);
    // Any key that alt_key_to_char maps to a byte from 1 to 255 feeds quick search on a files
    // panel. A key handed back is queued for the next pass.
    if (c >= 1 && c <= 255 && p.showing && p.type == TYPE_FILES) {
        KeyCode out = 0;
        if (quick_search(c, p, out, ev, 1)) {
            loop.pendingKey = out;
            loop.pendingEvent = ev;
            loop.pendingKeySet = true;
        }
        loop.highlightPending = true;
    }
}

void run_main_loop() {
    while (!loop.quit) {
        // Each pass follows the same order: relayout if pending, restore the bar, redraw by level,
        // place the cursor, then handle one key.
        if (relayoutPending) relayout_after_resize();
        if (loop.highlightPending) {
            highlight_cursor(panels, loop.active, true);
            draw_status_line(panels[1 - loop.active]);
            loop.highlightPending = false;
        }
        // A change in the Ctrl/Alt state forces level 2, so the key bar shows the matching labels.
        if (inputState.ctrlAltState != loop.keyBarState) loop.redrawLevel = 2;
        if (loop.redrawLevel > 0) {
            draw_command_line();
            // Level 1 redraws only the command line; level 2 also redraws the key bar and records
            // the state it drew.
            if (loop.redrawLevel == 2) {
                loop.keyBarState = inputState.ctrlAltState;
                draw_key_bar_for(loop.keyBarState);
            }
            loop.redrawLevel = 0;
        }
        set_output_window(1, rows - 1, columns, rows);
        // The cursor column is worked out again here, in columns for UTF-8 sessions and in bytes
        // otherwise.
        if (utf8_mode())
            move_cursor(text_columns(command_prompt()) +
                            text_columns(loop.line + loop.scroll, size_t(loop.cursor - loop.scroll)) + 1,
                        1);
        else
            move_cursor(loop.cursor - loop.scroll + int(command_prompt().size()) + 1, 1);
        KeyCode key;
        InputEvent ev;
        // A queued key, with its event, is handled before any new input is read.
        if (loop.pendingKeySet) {
            key = loop.pendingKey;
            ev = loop.pendingEvent;
            loop.pendingKeySet = false;
        } else {
            set_cursor_size(10);
            key = read_key(&ev);
            set_cursor_size(0);
        }
        if (key == KEY_MOUSE) {
            handle_mouse(ev, key);
            // Mouse events that produced no key end the pass without calling handle_key.
            if (key == 0) continue;
        }
        handle_key(key, ev);
    }
}
