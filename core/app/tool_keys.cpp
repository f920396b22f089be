// The main loop's tool keys: help, menus, history, tree, stored paths, quit.
#include "commands/run.h"
#include "commands/user_menu_window.h"
#include "config/ini.h"
#include "config/settings.h"
#include "core/app/loop_commands.h"
#include "help/help.h"
#include "panels/relayout.h"
#include "terminal/screen.h"
#include "tree/file_find_dialog.h"
#include "tree/stored_paths.h"
#include "tree/tree.h"
#include "ui/window.h"

namespace keys {

void help(KeyCode, InputEvent&) {
    show_help(1);
}

void user_menu(KeyCode key, InputEvent&) {
    ::user_menu(panels, activePanel, key == KEY_SHIFT_F2);
}

void quit(KeyCode, InputEvent&) {
    // With the CONFIRM_OFF_QUIT bit set the loop ends at once; otherwise only an answer of 'Y' or
    // 'y' ends it.
    if (settings.confirmations & CONFIRM_OFF_QUIT) {
        loop.quit = true;
        return;
    }
    int a = message_box("Are you sure you want to exit RO/2 ?", "", 1);
    if (a == 'Y' || a == 'y') loop.quit = true;
}

void stored_paths(KeyCode, InputEvent&) {
    // The active panel jumps only when the dialog returns true.
    if (stored_paths_dialog(panels, activePanel)) jump_to_path(active_panel());
}

void file_find(KeyCode, InputEvent&) {
    ::file_find(panels, activePanel);
}

// The history window's result is the redraw level itself.
void history(KeyCode, InputEvent&) {
    loop.redrawLevel = history_window(panels, loop.line.text, loop.line.cursor, activePanel);
}

void ega_lines(KeyCode, InputEvent&) {
    toggle_ega_lines();
    activate_active_panel();
}

void directory_tree(KeyCode, InputEvent&) {
    Panel& p = active_panel();
    // On a result of 0 the panel jumps to p.path, which was passed to the chooser.
    if (tree_chooser(p, 70, p.path) == 0) jump_to_path(p);
}

void manual(KeyCode, InputEvent&) {
    run_manual(panels, activePanel);
}
void save_setup(KeyCode, InputEvent&) {
    save_settings();
}

} // namespace keys
