// The main loop's command table and the dispatch through it.
#include "core/app/key_table.h"

#include "core/app/loop_commands.h"
#include "menus/menu_codes.h"
#include "panels/navigate.h"

namespace {

// A row for a single code: first and last are equal and keepsCursorBar is false, so dispatch_key
// takes the panel's cursor bar off before the command runs.
constexpr KeyCommand key(KeyCode k, uint16_t needs, KeyHandler run, int8_t redraw = 0) {
    return {k, k, needs, run, redraw, false};
}
// A row for the inclusive range first..last; the handler receives the actual code, so one handler
// can tell, for example, KEY_CTRL_F3 from KEY_CTRL_F8.
constexpr KeyCommand keys_from(KeyCode first, KeyCode last, uint16_t needs, KeyHandler run,
                               int8_t redraw = 0) {
    return {first, last, needs, run, redraw, false};
}
// A key that only edits the command line: the cursor bar stays.
constexpr KeyCommand line_key(KeyCode k, uint16_t needs, KeyHandler run, int8_t redraw = 1) {
    // Unlike key() and keys_from(), this defaults to redraw level 1, so the command line is drawn
    // again after the edit while the cursor bar is left in place.
    return {k, k, needs, run, redraw, true};
}

// These are the ASCII control codes of Ctrl plus a letter or punctuation key; CTRL_BACKSPACE is
// 127 (DEL). The typing ranges below skip 127 so that it reaches its own row.
constexpr KeyCode CTRL_D = 4, CTRL_E = 5, CTRL_F = 6, BACKSPACE = 8, TAB = 9, CTRL_J = 10,
                  CTRL_L = 12, ENTER = 13, CTRL_O = 15, CTRL_P = 16, CTRL_Q = 17, CTRL_R = 18,
                  CTRL_S = 19, CTRL_U = 21, CTRL_X = 24, ESC = 27, CTRL_BACKSLASH = 28,
                  CTRL_UNDERSCORE = 31, CTRL_BACKSPACE = 127;

} // namespace

// Order matters: find_key_command takes the first row whose range holds the key and whose needs
// hold. For example, '+' from the keypad on a files panel hits select_group. From the main
// keyboard, GREY_KEY fails, the scan goes on, and the 32..126 row types it. KEY_UP has two rows
// with opposite panel needs. CTRL_J tries history completion first and falls back to inserting the
// entry name only when no word precedes the cursor. The typing ranges leave 127, 300..309 and
// 400..409 to their own rows.
const KeyCommand keyCommands[] = {
    // Grey keys and the group commands on a files panel (else '+' '-' '*' are typed).
    key('+', FILES_PANEL | GREY_KEY, keys::select_group),
    key('-', FILES_PANEL | GREY_KEY, keys::unselect_group),
    key('*', FILES_PANEL | GREY_KEY, keys::invert_selection),
    key(CMD_SELECT_GROUP, FILES_PANEL, keys::select_group),
    key(CMD_UNSELECT_GROUP, FILES_PANEL, keys::unselect_group),
    key(CMD_INVERT_SELECTION, FILES_PANEL, keys::invert_selection),
    // Ctrl and Ctrl+Shift with a keypad digit: stored paths.
    keys_from(300, 309, NEEDS_NOTHING, keys::go_stored_path, 1),
    {400, 409, NEEDS_NOTHING, keys::store_path, 0, true},
    // Ctrl-F3 .. Ctrl-F8: the sort commands of the active side.
    keys_from(KEY_CTRL_F3, KEY_CTRL_F8, NEEDS_NOTHING, keys::sort_active_side),
    // Characters go into the command line (the codes around them are commands).
    {32, CTRL_BACKSPACE - 1, NEEDS_NOTHING, keys::type_character, 0, true},
    {CTRL_BACKSPACE + 1, 299, NEEDS_NOTHING, keys::type_character, 0, true},
    {310, 399, NEEDS_NOTHING, keys::type_character, 0, true},
    {410, 999, NEEDS_NOTHING, keys::type_character, 0, true},
    {0, 0, NEEDS_NOTHING, keys::nothing, 0, true},

    key(KEY_F1, NEEDS_NOTHING, keys::help),
    key(KEY_F2, NEEDS_NOTHING, keys::user_menu, 2),
    key(KEY_SHIFT_F2, NEEDS_NOTHING, keys::user_menu, 2),
    key(KEY_F3, PANELS_SHOWN | FILE_UNDER_CURSOR, keys::view_entry, 2),
    key(KEY_ALT_F3, PANELS_SHOWN | FILE_UNDER_CURSOR, keys::view_entry, 2),
    key(KEY_F4, PANELS_SHOWN | FILE_UNDER_CURSOR, keys::edit_entry, 2),
    key(KEY_ALT_F4, PANELS_SHOWN | FILE_UNDER_CURSOR, keys::edit_entry, 2),
    key(KEY_SHIFT_F3, NEEDS_NOTHING, keys::view_or_edit_named, 2),
    key(KEY_SHIFT_F4, NEEDS_NOTHING, keys::view_or_edit_named, 2),
    key(KEY_F5, PANELS_SHOWN | FILES_PANEL, keys::copy_or_move),
    key(KEY_F6, PANELS_SHOWN | FILES_PANEL, keys::copy_or_move),
    key(KEY_F7, PANELS_SHOWN | FILES_PANEL, keys::make_directory),
    key(KEY_F8, PANELS_SHOWN | FILES_PANEL, keys::delete_entries),
    key(KEY_F10, NEEDS_NOTHING, keys::quit),
    key(KEY_ALT_F1, NEEDS_NOTHING, keys::choose_drive, 1),
    key(KEY_ALT_F2, NEEDS_NOTHING, keys::choose_drive, 1),
    key(KEY_ALT_F5, NEEDS_NOTHING, keys::stored_paths),
    key(KEY_ALT_F6, NEEDS_NOTHING, keys::desktop_objects),
    key(KEY_ALT_F7, NEEDS_NOTHING, keys::file_find, 1),
    key(KEY_ALT_F8, NEEDS_NOTHING, keys::history),
    key(KEY_ALT_F9, NEEDS_NOTHING, keys::ega_lines, 2),
    key(KEY_ALT_F10, NEEDS_NOTHING, keys::directory_tree),
    key(KEY_CTRL_F1, NEEDS_NOTHING, keys::toggle_panel),
    key(KEY_CTRL_F2, NEEDS_NOTHING, keys::toggle_panel),
    key(CTRL_P, NEEDS_NOTHING, keys::toggle_other_panel),
    key(CTRL_O, NEEDS_NOTHING, keys::panels_on_off),
    key(KEY_SHIFT_F1, NEEDS_NOTHING, keys::manual),
    key(CMD_MANUAL, NEEDS_NOTHING, keys::manual),
    key(KEY_SHIFT_F9, NEEDS_NOTHING, keys::save_setup),
    key(CMD_SAVE_SETUP, NEEDS_NOTHING, keys::save_setup),

    // Panel keys; with both panels off several of them edit the command line.
    key(KEY_UP, PANELS_HIDDEN, keys::recall_older, 1),
    key(KEY_UP, PANELS_SHOWN, keys::cursor_up),
    key(KEY_DOWN, PANELS_HIDDEN, keys::recall_newer, 1),
    key(KEY_DOWN, PANELS_SHOWN, keys::cursor_down),
    key(KEY_LEFT, BRIEF_PANEL, keys::column_left),
    line_key(KEY_LEFT, NOT_BRIEF_PANEL, keys::line_left),
    key(KEY_RIGHT, BRIEF_PANEL, keys::column_right),
    line_key(KEY_RIGHT, NOT_BRIEF_PANEL, keys::line_right),
    key(KEY_PGUP, PANELS_SHOWN, keys::page_up),
    key(KEY_PGDN, PANELS_SHOWN, keys::page_down),
    key(KEY_HOME, PANELS_HIDDEN, keys::line_home, 1),
    key(KEY_HOME, PANELS_SHOWN, keys::first_entry),
    key(KEY_END, PANELS_HIDDEN, keys::line_end, 1),
    key(KEY_END, PANELS_SHOWN, keys::last_entry),
    key(KEY_INS, PANELS_SHOWN, keys::tag_and_down),
    key(KEY_CTRL_PGUP, PANELS_SHOWN, keys::parent_directory, 1),
    key(KEY_CTRL_PGDN, PANELS_SHOWN, keys::enter_directory),
    key(CTRL_BACKSLASH, PANELS_SHOWN, keys::root_directory),
    key(CTRL_UNDERSCORE, NEEDS_NOTHING, keys::previous_directory),
    key(TAB, NEEDS_NOTHING, keys::activate_other_panel),
    key(KEY_SHIFT_TAB, NEEDS_NOTHING, keys::activate_other_panel),
    key(CTRL_R, PANELS_SHOWN, keys::reread_active),
    key(CTRL_L, NEEDS_NOTHING, keys::info_view),
    key(CTRL_U, NEEDS_NOTHING, keys::swap_panels),
    key(CTRL_Q, NEEDS_NOTHING, keys::directory_sizes),
    key(KEY_ALT_UP, ACTIVE_SHOWING, keys::search_back),
    key(KEY_ALT_DOWN, ACTIVE_SHOWING, keys::search_again),
    key(KEY_CTRL_GREY_PLUS, NEEDS_NOTHING, keys::tag_all),
    key(KEY_CTRL_GREY_MINUS, NEEDS_NOTHING, keys::untag_all),

    // The command line.
    key(ENTER, NEEDS_NOTHING, keys::execute_line),
    key(KEY_ALT_ENTER, NEEDS_NOTHING, keys::execute_line_in_session, 2),
    key(ESC, NEEDS_NOTHING, keys::clear_line, 1),
    key(CTRL_F, FILES_PANEL | PANEL_ENTRIES, keys::insert_entry_path),
    key(KEY_ALT_TAB, NEEDS_NOTHING, keys::complete_file_name),
    key(CTRL_J, WORD_BEFORE_CURSOR, keys::complete_from_history, 1),
    key(CTRL_J, PANELS_SHOWN | PANEL_ENTRIES, keys::insert_entry_name),
    key(CTRL_E, NEEDS_NOTHING, keys::recall_older, 1),
    key(CTRL_X, NEEDS_NOTHING, keys::recall_newer, 1),
    line_key(BACKSPACE, NEEDS_NOTHING, keys::line_delete_before),
    line_key(KEY_DEL, NEEDS_NOTHING, keys::line_delete_at),
    line_key(CTRL_S, NEEDS_NOTHING, keys::line_left),
    line_key(KEY_ALT_LEFT, NEEDS_NOTHING, keys::line_left),
    line_key(CTRL_D, NEEDS_NOTHING, keys::line_right),
    line_key(KEY_ALT_RIGHT, NEEDS_NOTHING, keys::line_right),
    line_key(KEY_CTRL_LEFT, NEEDS_NOTHING, keys::line_word_left),
    line_key(KEY_CTRL_RIGHT, NEEDS_NOTHING, keys::line_word_right),
    key(CTRL_BACKSPACE, NEEDS_NOTHING, keys::line_delete_word, 1),
    key(KEY_CTRL_HOME, NEEDS_NOTHING, keys::line_home, 1),
    key(KEY_CTRL_END, NEEDS_NOTHING, keys::line_end, 1),
    key(KEY_ALT_BACKSPACE, NEEDS_NOTHING, keys::shorten_search),

    // Menu commands of the panels.
    key(CMD_LEFT_INFO, NEEDS_NOTHING, keys::side_info_view),
    key(CMD_RIGHT_INFO, NEEDS_NOTHING, keys::side_info_view),
    keys_from(CMD_LEFT_SORT_NAME, CMD_LEFT_UNSORTED, NEEDS_NOTHING, keys::sort_left),
    keys_from(CMD_RIGHT_SORT_NAME, CMD_RIGHT_UNSORTED, NEEDS_NOTHING, keys::sort_right),
    key(CMD_LEFT_REVERSE, NEEDS_NOTHING, keys::reverse_sort),
    key(CMD_RIGHT_REVERSE, NEEDS_NOTHING, keys::reverse_sort),
    keys_from(CMD_LEFT_BRIEF, CMD_RIGHT_FULL, NEEDS_NOTHING, keys::panel_style),
    keys_from(CMD_LEFT_WIDE, CMD_RIGHT_TREE, NEEDS_NOTHING, keys::panel_style),
    key(CMD_COMPARE_DIRECTORIES, NEEDS_NOTHING, keys::compare_directories),
    key(CMD_LEFT_FILTER, NEEDS_NOTHING, keys::filter),
    key(CMD_RIGHT_FILTER, NEEDS_NOTHING, keys::filter),
    key(CMD_LEFT_CONNECT, NEEDS_NOTHING, keys::connect),
    key(CMD_RIGHT_CONNECT, NEEDS_NOTHING, keys::connect),
    key(CMD_LEFT_DISCONNECT, NEEDS_NOTHING, keys::disconnect),
    key(CMD_RIGHT_DISCONNECT, NEEDS_NOTHING, keys::disconnect),
    key(CMD_LEFT_REREAD, NEEDS_NOTHING, keys::reread_side),
    key(CMD_RIGHT_REREAD, NEEDS_NOTHING, keys::reread_side),
    key(CMD_FILE_ATTRIBUTES, NEEDS_NOTHING, keys::file_attributes),
    key(CMD_EDIT_ASSOCIATIONS, NEEDS_NOTHING, keys::edit_associations),
    // Options.
    key(CMD_CONFIGURATION, NEEDS_NOTHING, keys::configuration, 2),
    key(CMD_COLOURS, NEEDS_NOTHING, keys::colours),
    key(CMD_HIDDEN_FILES, NEEDS_NOTHING, keys::hidden_files),
    key(CMD_PATH_PROMPT, NEEDS_NOTHING, keys::path_prompt, 1),
    key(CMD_FULL_SCREEN, NEEDS_NOTHING, keys::full_screen),
    key(CMD_CLOCK, NEEDS_NOTHING, keys::clock),
    key(CMD_TAG_DIRECTORIES, NEEDS_NOTHING, keys::tag_directories),
    key(CMD_CONFIRMATIONS, NEEDS_NOTHING, keys::confirmations),
};

// Derived from the array's size, so adding or removing rows needs no other change here.
const size_t keyCommandCount = sizeof keyCommands / sizeof keyCommands[0];

// All bits set in needs must hold; the first one that fails returns false. NEEDS_NOTHING returns
// before the active panel is even looked at.
bool needs_hold(uint16_t needs) {
    if (needs == NEEDS_NOTHING) return true;
    Panel& p = active_panel();
    bool files = files_panel_active();
    // Brief only counts on a shown files panel, so NOT_BRIEF_PANEL holds with the panels off or on
    // an info panel. That is how KEY_LEFT reaches line_left there.
    bool brief = files && p.style == STYLE_BRIEF;
    // PANELS_SHOWN asks only that one of the two panels is on, not that it is the active one.
    if ((needs & PANELS_SHOWN) && panels_hidden()) return false;
    if ((needs & PANELS_HIDDEN) && !panels_hidden()) return false;
    if ((needs & FILES_PANEL) && !files) return false;
    if ((needs & BRIEF_PANEL) && !brief) return false;
    if ((needs & NOT_BRIEF_PANEL) && brief) return false;
    if ((needs & ACTIVE_SHOWING) && !p.showing) return false;
    if ((needs & PANEL_ENTRIES) && p.count == 0) return false;
    // Fails on an empty panel (no current entry), on a directory and on a panel whose type is not
    // TYPE_FILES.
    if (needs & FILE_UNDER_CURSOR) {
        FileEntry* e = current_entry(p);
        if (!e || (e->attributes & ATTR_DIRECTORY) || p.type != TYPE_FILES) return false;
    }
    // lastWasGreyKey describes the key just read, so this bit separates keypad '+' '-' '*' from
    // the typed characters.
    if ((needs & GREY_KEY) && !inputState.lastWasGreyKey) return false;
    if ((needs & WORD_BEFORE_CURSOR) && !command_line_word_before_cursor(loop.line)) return false;
    return true;
}

// A linear scan over every row. known becomes true as soon as any range holds the key, even if
// every matching row's needs then fail.
const KeyCommand* find_key_command(KeyCode key, bool& known) {
    known = false;
    for (const KeyCommand& c : keyCommands) {
        // Both ends of a range are inclusive.
        if (key < c.first || key > c.last) continue;
        known = true;
        if (needs_hold(c.needs)) return &c;
    }
    return nullptr;
}

void dispatch_key(KeyCode key, InputEvent& event) {
    bool known = false;
    const KeyCommand* c = find_key_command(key, known);
    // The cursor bar also goes when no row ran, so a quick-search keystroke or an ignored key
    // redraws it through highlightPending later.
    if (!c || !c->keepsCursorBar) remove_cursor_bar();
    if (c) {
        c->run(key, event);
        // Only raises the level, so a handler that asked for level 2 itself keeps it even if its
        // row says 0.
        raise_redraw(c->redraw);
        return;
    }
    // A key that some row names but whose needs failed does nothing, for example F3 on a
    // directory; it never starts quick search.
    if (known) return;
    // Any other key may start or continue quick search.
    int ch = alt_key_to_char(key, event);
    Panel& p = active_panel();
    if (ch >= 1 && ch <= 255 && p.showing && p.type == TYPE_FILES) {
        KeyCode out = 0;
        // quick_search can hand back, in out, the key that ended the search. That key is queued so
        // the next pass of run_main_loop dispatches it instead of reading input.
        if (quick_search(ch, p, out, event, 1)) set_pending_key(out, event);
        // Brings back the cursor bar that was taken off above.
        loop.highlightPending = true;
    }
}
