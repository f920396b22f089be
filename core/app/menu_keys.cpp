// The main loop's menu commands: sorting, views, filters and the options.
#include "config/settings.h"
#include "core/app/loop_commands.h"
#include "menus/menu_codes.h"
#include "options/dialogs.h"
#include "panels/directory.h"
#include "panels/filter_dialog.h"
#include "panels/info.h"
#include "panels/navigate.h"
#include "panels/remote_drives.h"
#include "terminal/screen.h"
#include "terminal/text.h"
#include "ui/clock.h"
#include "ui/window.h"

namespace {

// Every sort command ends by re-activating the active panel, even when i names the other side.
void sort_side(int i, int mode) {
    change_sort_mode(panels, i, mode);
    activate_active_panel();
}

// Reverse: mode m of 5 or more becomes m - 5, any other m + 5.
void reverse_side(int i) {
    // Two reversals restore the first mode: mode 2 becomes 7, and 7 becomes 2 again.
    int m = panels[i].sort;
    sort_side(i, m >= 5 ? m - 5 : m + 5);
}

} // namespace

namespace keys {

// Ctrl-F3 .. Ctrl-F8: the sort commands of the active side.
void sort_active_side(KeyCode key, InputEvent&) {
    // This relies on the Ctrl-F key codes being consecutive: Ctrl-F3 gives 0 and Ctrl-F7 gives 4,
    // and these set that mode directly. Any offset of 5 or more reverses the current mode instead
    // of setting one.
    int mode = key - KEY_CTRL_F3;
    if (mode < 5)
        sort_side(activePanel, mode);
    else
        reverse_side(activePanel);
}

void sort_left(KeyCode key, InputEvent&) {
    // The left sort commands are consecutive codes starting at CMD_LEFT_SORT_NAME, so the offset
    // is the sort mode; the right ones work the same way from CMD_RIGHT_SORT_NAME.
    sort_side(0, key - CMD_LEFT_SORT_NAME);
}
void sort_right(KeyCode key, InputEvent&) {
    sort_side(1, key - CMD_RIGHT_SORT_NAME);
}

void reverse_sort(KeyCode key, InputEvent&) {
    // Any code other than CMD_LEFT_REVERSE reverses the right panel.
    reverse_side(key == CMD_LEFT_REVERSE ? 0 : 1);
}

void side_info_view(KeyCode key, InputEvent&) {
    // The view opposite the index given is switched.
    toggle_info_view(panels, key == CMD_LEFT_INFO ? 1 : 0);
    activate_active_panel();
}

// Each case maps a side (0 left, 1 right) to one style; codes not listed are ignored.
void panel_style(KeyCode key, InputEvent&) {
    switch (key) {
    case CMD_LEFT_BRIEF:
        set_panel_style(0, STYLE_BRIEF);
        break;
    case CMD_RIGHT_BRIEF:
        set_panel_style(1, STYLE_BRIEF);
        break;
    case CMD_LEFT_FULL:
        set_panel_style(0, STYLE_FULL);
        break;
    case CMD_RIGHT_FULL:
        set_panel_style(1, STYLE_FULL);
        break;
    case CMD_LEFT_WIDE:
        set_panel_style(0, STYLE_WIDE);
        break;
    case CMD_RIGHT_WIDE:
        set_panel_style(1, STYLE_WIDE);
        break;
    case CMD_LEFT_TREE:
        set_panel_style(0, STYLE_TREE);
        break;
    case CMD_RIGHT_TREE:
        set_panel_style(1, STYLE_TREE);
        break;
    default:
        break;
    }
}

void compare_directories(KeyCode, InputEvent&) {
    ::compare_directories();
}

void filter(KeyCode key, InputEvent&) {
    // The panel is reread whatever the dialog returns, so the listing is rebuilt under the filter
    // as it now stands.
    int i = key == CMD_LEFT_FILTER ? 0 : 1;
    filter_dialog(i);
    reread_panel(i);
}

void connect(KeyCode key, InputEvent&) {
    // Here, as in the disconnect and reread handlers, the left code picks side 0 and every other
    // code picks side 1.
    connect_dialog(key == CMD_LEFT_CONNECT ? 0 : 1);
}

void disconnect(KeyCode key, InputEvent&) {
    disconnect_remote(key == CMD_LEFT_DISCONNECT ? 0 : 1);
}

void reread_side(KeyCode key, InputEvent&) {
    reread_panel(key == CMD_LEFT_REREAD ? 0 : 1);
}

void configuration(KeyCode, InputEvent&) {
    configuration_dialog();
}

void colours(KeyCode, InputEvent&) {
    // When the colours dialog returns false nothing is redrawn. Otherwise the panels are taken
    // down and put back, handing take_panels_down's result back to put_panels_back, and a level-2
    // redraw is raised.
    if (!colours_dialog()) return;
    put_panels_back(take_panels_down());
    activate_active_panel();
    raise_redraw(2);
}

void hidden_files(KeyCode, InputEvent&) {
    settings.hidden = !settings.hidden;
    // Both panels are reread because the hidden-files setting changes which entries either listing
    // holds.
    for (int i = 0; i < 2; i++)
        reread_panel(i);
    activate_active_panel();
}

void path_prompt(KeyCode, InputEvent&) {
    settings.pathprompt = !settings.pathprompt;
}

void full_screen(KeyCode, InputEvent&) {
    settings.fullscreen = !settings.fullscreen;
    // take_panels_down reports whether the clock was open. That flag goes back to put_panels_back
    // after the video mode is queried under the new full-screen setting.
    bool clockWasOpen = take_panels_down();
    query_video_mode();
    put_panels_back(clockWasOpen);
    activate_active_panel();
}

void clock(KeyCode, InputEvent&) {
    if (settings.clock) {
        settings.clock = false;
        close_clock();
        // Without the right panel showing, the clock's spot on the top row is blanked in a window
        // spanning the whole screen. With 80 columns, ten spaces go from column 71 to 80 with
        // attribute 0.
        if (!panels[1].showing) {
            set_output_window(1, 1, columns, rows);
            set_attribute(0);
            put_text(columns - 9, 1, "          ");
        }
    } else {
        settings.clock = true;
        open_clock();
    }
}

void tag_directories(KeyCode, InputEvent&) {
    settings.tagdirs = !settings.tagdirs;
}
void confirmations(KeyCode, InputEvent&) {
    confirmations_dialog();
}

void nothing(KeyCode, InputEvent&) {}

} // namespace keys
