// The main loop's panel keys: cursor, tags, directories, the two panels.
#include <cstdio>
#include <cstring>

#include "commands/run.h"
#include "core/app/loop_commands.h"
#include "menus/menu_codes.h"
#include "panels/directory.h"
#include "panels/info.h"
#include "panels/navigate.h"
#include "tree/stored_paths.h"

namespace {

// The cursor moved by a key: quick search starts afresh.
void moved(Panel& p) {
    // Emptying the first byte clears the quick-search text, so search_back and search_again have
    // nothing to repeat until new text is typed.
    p.quickSearch[0] = 0;
}

// Ctrl-F1, Ctrl-F2, Ctrl-P: panel i off or on; the active panel stays one that is on.
void toggle(int i) {
    // Closing a panel also sets keepHidden; opening sets showing before open_panel. After either
    // branch, a hidden active side whose partner shows hands activity over with a level-1 redraw;
    // with both hidden, activePanel stays.
    Panel& p = panels[i];
    if (p.showing) {
        close_panel(i);
        p.keepHidden = true;
    } else {
        p.showing = true;
        open_panel(i);
        activate_active_panel();
    }
    if (!panels[activePanel].showing && panels[1 - activePanel].showing) {
        activePanel = 1 - activePanel;
        activate_active_panel();
        raise_redraw(1);
    }
}

void search(InputEvent& event, int step) {
    Panel& p = active_panel();
    // With no quick-search text there is nothing to repeat. step is -1 backwards and 1 forwards; a
    // key quick_search hands back in out becomes the loop's pending key.
    if (!p.quickSearch[0]) return;
    KeyCode out = 0;
    if (quick_search(0, p, out, event, step)) set_pending_key(out, event);
}

} // namespace

namespace keys {

void cursor_up(KeyCode, InputEvent&) {
    move_panel_cursor(active_panel(), -1);
    moved(active_panel());
}

void cursor_down(KeyCode, InputEvent&) {
    move_panel_cursor(active_panel(), 1);
    moved(active_panel());
}

void column_left(KeyCode, InputEvent&) {
    ::column_left(active_panel());
}
void column_right(KeyCode, InputEvent&) {
    ::column_right(active_panel());
}

void page_up(KeyCode, InputEvent&) {
    ::page_up(active_panel());
    moved(active_panel());
}

void page_down(KeyCode, InputEvent&) {
    ::page_down(active_panel());
    moved(active_panel());
}

void first_entry(KeyCode, InputEvent&) {
    Panel& p = active_panel();
    // The entry index is top + cursorRow, so moving by its negative lands on index 0: top 20 and
    // row 3 move by -23.
    move_panel_cursor(p, -(p.top + p.cursorRow));
    moved(p);
}

void last_entry(KeyCode, InputEvent&) {
    Panel& p = active_panel();
    // Moving by count minus the index minus 1 reaches the last entry: count 50, top 20 and row 3
    // give +26, to index 49.
    move_panel_cursor(p, p.count - p.top - p.cursorRow - 1);
    moved(p);
}

void tag_and_down(KeyCode, InputEvent&) {
    Panel& p = active_panel();
    // The entry under the cursor is passed to set_tag with 0 before the step down, so each press
    // works on the next entry.
    set_tag(p, p.top + p.cursorRow, 0);
    move_panel_cursor(p, 1);
    moved(p);
}

void select_group(KeyCode, InputEvent&) {
    group_select(active_panel(), 1);
}
void unselect_group(KeyCode, InputEvent&) {
    group_select(active_panel(), -1);
}
void invert_selection(KeyCode, InputEvent&) {
    ::tag_all(active_panel(), 0);
}
void tag_all(KeyCode, InputEvent&) {
    ::tag_all(active_panel(), 1);
}
void untag_all(KeyCode, InputEvent&) {
    ::tag_all(active_panel(), -1);
}

void parent_directory(KeyCode, InputEvent&) {
    change_directory(panels, activePanel, "..", false);
}

void enter_directory(KeyCode, InputEvent&) {
    FileEntry* e = current_entry(active_panel());
    // Only a directory entry is entered. Its name is copied to a local buffer (at most 259 bytes)
    // so change_directory gets a name that doesn't point into the panel's entries.
    if (!e || !(e->attributes & ATTR_DIRECTORY)) return;
    char name[260];
    snprintf(name, sizeof name, "%s", e->name);
    change_directory(panels, activePanel, name, false);
    raise_redraw(1);
}

void root_directory(KeyCode, InputEvent&) {
    Panel& p = active_panel();
    // A path of three bytes or fewer is left alone. A longer one is cut after its first three
    // bytes before the jump.
    if (strlen(p.path) <= 3) return;
    p.path[3] = 0;
    jump_to_path(p);
}

void previous_directory(KeyCode, InputEvent&) {
    Panel& p = active_panel();
    // With no previous path stored nothing happens; otherwise it overwrites path before
    // jump_to_path.
    if (!p.previousPath[0]) return;
    strcpy(p.path, p.previousPath);
    jump_to_path(p);
}

void activate_other_panel(KeyCode, InputEvent&) {
    // The active side switches only when the other panel is showing.
    if (!panels[1 - activePanel].showing) return;
    switch_active_panel();
    raise_redraw(1);
}

void reread_active(KeyCode, InputEvent&) {
    reread_panel(activePanel);
}

void info_view(KeyCode, InputEvent&) {
    // The view opposite the index given is switched.
    if (active_panel().type == TYPE_INFO)
        toggle_info_view(panels, 1 - activePanel);
    else
        toggle_info_view(panels, activePanel);
    activate_active_panel();
}

void swap_panels(KeyCode, InputEvent&) {
    ::swap_panels();
    switch_active_panel();
}

void toggle_panel(KeyCode key, InputEvent&) {
    // Ctrl-F1 toggles side 0; any other key bound here toggles side 1.
    toggle(key == KEY_CTRL_F1 ? 0 : 1);
}
void toggle_other_panel(KeyCode, InputEvent&) {
    toggle(1 - activePanel);
}

void panels_on_off(KeyCode, InputEvent&) {
    // When a live shell is ready it runs instead of the panels being switched, followed by a
    // level-2 redraw. Otherwise, after the switch, a hidden active side gives way to the other one
    // if that one shows.
    if (live_shell_ready(panels)) {
        live_shell(panels, activePanel);
        activate_active_panel();
        raise_redraw(2);
        return;
    }
    ::panels_on_off(panels);
    if (!panels[activePanel].showing && panels[1 - activePanel].showing)
        activePanel = 1 - activePanel;
    activate_active_panel();
}

void search_back(KeyCode, InputEvent& event) {
    search(event, -1);
}
void search_again(KeyCode, InputEvent& event) {
    search(event, 1);
}

void shorten_search(KeyCode, InputEvent&) {
    Panel& p = active_panel();
    size_t n = strlen(p.quickSearch);
    // Only the last byte goes; empty text stays as it is.
    if (n > 0) p.quickSearch[n - 1] = 0;
}

void go_stored_path(KeyCode key, InputEvent&) {
    ::go_stored_path(panels, activePanel, key - 300);
}
void store_path(KeyCode key, InputEvent&) {
    ::store_path(panels, activePanel, key - 400);
}

void choose_drive(KeyCode key, InputEvent&) {
    ::choose_drive(key == KEY_ALT_F1 ? 0 : 1);
    activate_active_panel();
}

} // namespace keys
