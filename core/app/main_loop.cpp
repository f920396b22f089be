// The main loop: one event per pass, dispatched through the command table.
#include "core/app/main_loop.h"
#include "core/base/text_width.h"
#include "core/base/utf8.h"
#include "terminal/text.h"

#include <cstring>
#include <string>

#include "commands/run.h"
#include "config/settings.h"
#include "core/app/key_table.h"
#include "core/app/loop_commands.h"
#include "core/app/startup.h"
#include "menus/menu.h"
#include "menus/menu_codes.h"
#include "panels/directory.h"
#include "panels/draw.h"
#include "panels/panel.h"
#include "panels/relayout.h"
#include "terminal/screen.h"
#include "tree/tree.h"
#include "ui/window.h"

// The one loop state shared by every command in the key table and by the mouse handler.
LoopState loop;

namespace {

// Key-bar labels per modifier state; draw_key_bar_for uses the plain set for state 0, the Ctrl set
// for 4 and the Alt set for any other state.
const char* const plainLabels[10] = {"1Help",   "2Menu",  "3View",   "4Edit",   "5Copy",
                                     "6RenMov", "7Mkdir", "8Delete", "9PullDn", "10Quit"};
const char* const altLabels[10] = {"1Left",   "2Right", "3View..", "4Edit..", "5DStore",
                                   "6Object", "7Find",  "8Histry", "9EGA Ln", "10Tree"};
const char* const ctrlLabels[10] = {"1Left", "2Right",  "3Name",   "4Exten", "5Time",
                                    "6Size", "7Unsort", "8Revers", "9",      "10"};

} // namespace

Panel& active_panel() {
    return panels[activePanel];
}
bool panels_hidden() {
    return !panels[0].showing && !panels[1].showing;
}
bool files_panel_active() {
    Panel& p = active_panel();
    return p.showing && p.type == TYPE_FILES;
}

void remove_cursor_bar() {
    highlight_cursor(panels, activePanel, false);
    loop.highlightPending = true;
}

void activate_active_panel() {
    activate_panel(panels, activePanel);
}

// Levels only go up here; run_main_loop draws and then resets the level to 0 once per pass.
void raise_redraw(int level) {
    if (level > loop.redrawLevel) loop.redrawLevel = level;
}

// "jump": the panel's path was set; read it from the top.
void jump_to_path(Panel& p) {
    p.top = p.cursorRow = 0;
    p.depth = -1;
    // The directory is changed only when panel_side finds the panel on a side, that is, a
    // non-negative index.
    if (panel_side(p) >= 0) change_directory(p.pair, panel_side(p), "", false);
    raise_redraw(1);
}

void reread_panel(int i) {
    Panel& p = panels[i];
    if (!p.showing) return;
    // The flag makes read_directory rebuild the tree instead of keeping the one it has.
    if (p.style == STYLE_TREE) p.treeReload = true;
    read_directory(p);
    draw_panel(p);
}

void switch_active_panel() {
    // Valid only while activePanel is 0 or 1.
    activePanel = 1 - activePanel;
    activate_active_panel();
}

// The queued key is taken at the top of the next pass, in place of read_key.
void set_pending_key(KeyCode key, const InputEvent& event) {
    loop.pendingKey = key;
    loop.pendingEvent = event;
    loop.pendingKeySet = true;
}

std::string command_prompt() {
    Panel& a = active_panel();
    // An info panel or a tree panel shows the other side's path in the prompt; complete_file_name
    // makes the same choice.
    const Panel& src = (a.type == TYPE_INFO || (a.type == TYPE_FILES && a.style == STYLE_TREE))
                           ? panels[1 - activePanel]
                           : a;
    return prompt_text(src) + ">";
}

void set_panel_style(int i, int style) {
    Panel& p = panels[i];
    // Nothing happens when the panel already lists files in that style. Otherwise the panel's
    // window is closed and opened again around the new read.
    if (p.style == style && p.type == TYPE_FILES) return;
    p.style = style;
    p.type = TYPE_FILES;
    if (style == STYLE_TREE) p.cursorRow = p.top = 0;
    if (p.showing && p.window) close_panel(i);
    p.showing = true;
    read_directory(p);
    // A new tree panel puts its cursor on the other side's current path.
    if (style == STYLE_TREE) locate_in_tree_panel(panels, i, panels[1 - i].path);
    open_panel(i);
    // The styled panel becomes active only when the other side is off.
    if (!panels[1 - i].showing) activePanel = i;
    activate_active_panel();
    raise_redraw(1);
}

// The command line in a UTF-8 session: prompt and line measured in columns,
// scrolled by whole characters; the cursor's column.
int draw_command_line_utf8() {
    CommandLine& l = loop.line;
    std::string prompt = command_prompt();
    int plen = text_columns(prompt);
    size_t len = strlen(l.text);
    // The cursor is clamped to the text, and the scroll start to the cursor, before anything is
    // measured.
    if (l.cursor > int(len)) l.cursor = int(len);
    if (l.scroll > l.cursor) l.scroll = l.cursor;
    // One column is held back so that a cursor at the line's end still fits on the screen.
    int room = columns - 1 - plen;
    // When the text from scroll to the cursor is wider than room, text_tail picks a new start so
    // that the text up to the cursor just fits.
    if (text_columns(l.text + l.scroll, size_t(l.cursor - l.scroll)) > room)
        l.scroll = int(text_tail(l.text, size_t(l.cursor), room > 0 ? room : 0));
    set_output_window(1, rows - 1, columns, rows);
    set_attribute(settings.colours[COLOUR_COMMAND_LINE]);
    put_string(1, 1, (prompt + (l.text + l.scroll)).c_str());
    clear_to_line_end();
    // The cursor's screen column, counted from 1: prompt width plus the width of the shown text
    // before the cursor, plus one.
    return plen + text_columns(l.text + l.scroll, size_t(l.cursor - l.scroll)) + 1;
}

void draw_command_line() {
    CommandLine& l = loop.line;
    if (utf8_mode()) {
        move_cursor(draw_command_line_utf8(), 1);
        return;
    }
    std::string promptText = command_prompt();
    const char* prompt = promptText.c_str();
    int plen = int(promptText.size());
    int len = int(strlen(l.text));
    if (l.cursor > len) l.cursor = len;
    // Byte mode counts one column per byte. For example, with 80 columns, a prompt of 10 and the
    // cursor at 100, the check at the third step sees 100+10>=80 and sets scroll to 100-79+10=31.
    // The cursor then lands in column 80.
    if (l.scroll >= len) l.scroll = len > 0 ? len - 1 : 0;
    if (l.cursor < l.scroll) l.scroll = l.cursor;
    if (l.cursor - l.scroll + plen >= columns) l.scroll = l.cursor - (columns - 1) + plen;
    if (l.scroll < 0) l.scroll = 0;
    std::string row = prompt;
    row += std::string(l.text + (l.scroll < len ? l.scroll : len));
    if (int(row.size()) > columns) row.resize(size_t(columns));
    set_output_window(1, rows - 1, columns, rows);
    set_attribute(settings.colours[COLOUR_COMMAND_LINE]);
    put_text(1, 1, row.c_str());
    clear_to_line_end();
    move_cursor(l.cursor - l.scroll + plen + 1, 1);
}

void draw_key_bar_for(uint16_t state) {
    // The modifier state picks the label set: 0 plain, 4 Ctrl, anything else Alt.
    const char* const* labels = state == 0 ? plainLabels : state == 4 ? ctrlLabels : altLabels;
    set_output_window(1, rows - 1, columns, rows);
    draw_key_bar(1, 2, labels);
}

void handle_key(KeyCode key, InputEvent& ev) {
    // The menu bar: what it returns goes through the table in the key's place.
    if (key == KEY_F9 || key == KEY_SHIFT_F10 || key == KEY_MENU_BAR) {
        remove_cursor_bar();
        // The menu returns a command code that then goes through the table in the key's place; 0
        // means the menu was left without a choice.
        key = open_menu_bar(activePanel, key == KEY_SHIFT_F10);
        raise_redraw(2);
        if (key == 0) return;
    }
    dispatch_key(key, ev);
}

void run_main_loop() {
    // Each pass first redoes layout, cursor bar and redraws as flagged, then places the cursor,
    // takes one key (queued or read) and dispatches it.
    while (!loop.quit) {
        if (relayoutPending) {
            relayoutPending = false;
            relayout_screen(true);
            activate_active_panel();
            loop.redrawLevel = 2;
            loop.highlightPending = true;
        }
        if (loop.highlightPending) {
            highlight_cursor(panels, activePanel, true);
            draw_status_line(panels[1 - activePanel]);
            loop.highlightPending = false;
        }
        // A change in held Ctrl/Alt forces level 2 so the key-bar labels follow the modifiers.
        if (inputState.ctrlAltState != loop.keyBarState) loop.redrawLevel = 2;
        if (loop.redrawLevel > 0) {
            draw_command_line();
            if (loop.redrawLevel == 2) {
                loop.keyBarState = inputState.ctrlAltState;
                draw_key_bar_for(loop.keyBarState);
            }
            loop.redrawLevel = 0;
        }
        set_output_window(1, rows - 1, columns, rows);
        const CommandLine& l = loop.line;
        // The cursor is placed again on every pass, even when nothing was redrawn, because
        // commands may have moved output elsewhere.
        if (utf8_mode())
            move_cursor(text_columns(command_prompt()) +
                            text_columns(l.text + l.scroll, size_t(l.cursor - l.scroll)) + 1,
                        1);
        else
            move_cursor(l.cursor - l.scroll + int(command_prompt().size()) + 1, 1);
        KeyCode key;
        InputEvent ev;
        if (loop.pendingKeySet) {
            key = loop.pendingKey;
            ev = loop.pendingEvent;
            loop.pendingKeySet = false;
        } else {
            // The cursor size changes only around a blocking read; a queued key skips the read and
            // the resize.
            set_cursor_size(10);
            key = read_key(&ev);
            set_cursor_size(0);
        }
        if (key == KEY_MOUSE) {
            handle_mouse(ev, key);
            // A mouse gesture that stands for no key ends the pass here without going through the
            // table.
            if (key == 0) continue;
        }
        handle_key(key, ev);
    }
}
