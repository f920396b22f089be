// Mouse gestures of the main loop: clicks and drags on the panels and the
// key bar; a gesture that stands for a key gives it back in key.
#include "commands/run.h"
#include "core/app/loop_commands.h"
#include "panels/draw.h"
#include "panels/navigate.h"
#include "terminal/screen.h"
#include "ui/window.h"

// key starts as 0 and stays 0 unless a key-bar click or a right press on row 0 stands for a key.
// The side is chosen by which half of the screen the column falls in.
void handle_mouse(InputEvent& ev, KeyCode& key) {
    key = 0;
    int L = listRows;
    int half = columns / 2;
    int side = ev.column < half ? 0 : 1;
    // The last screen row is the key bar.
    bool onKeyBar = ev.row == rows - 1;
    // Clicking the inactive side makes it active, but only if that panel is on; a false result
    // makes the caller ignore the gesture.
    auto select_side = [&]() -> bool {
        if (side != activePanel) {
            if (!panels[side].showing) return false;
            remove_cursor_bar();
            activePanel = side;
            activate_active_panel();
            raise_redraw(1);
        }
        return true;
    };
    int kind = ev.kind;
    bool pressLike = kind == MOUSE_LEFT_PRESS || kind == MOUSE_RIGHT_PRESS ||
                     kind == MOUSE_LEFT_DRAG || kind == MOUSE_RIGHT_DRAG ||
                     kind == MOUSE_DOUBLE_CLICK;
    // The second press of a quick double click is a press on the key bar too.
    bool leftPress = kind == MOUSE_LEFT_PRESS || kind == MOUSE_DOUBLE_CLICK;
    // A press only remembers its slot; the key fires on release. Ten slots of columns/10 each:
    // with 80 columns, w is 8, so column 6 gives 0 (F1) and column 7 gives 1 (F2). The result is
    // clamped to 9 for the leftover columns.
    if (onKeyBar && (leftPress || kind == MOUSE_RIGHT_PRESS)) {
        int w = columns / 10;
        int n = w > 0 ? (ev.column + 1) / w : 0;
        if (n > 9) n = 9;
        loop.keyBarKey = (leftPress ? KEY_F1 : KEY_ALT_F1) + n;
        return;
    }
    // The key is returned only if the release lands on the same slot with the same button.
    // keyBarKey is cleared on every release, so releasing elsewhere cancels the click.
    if (kind == MOUSE_LEFT_RELEASE || kind == MOUSE_RIGHT_RELEASE) {
        if (onKeyBar && loop.keyBarKey) {
            int w = columns / 10;
            int n = w > 0 ? (ev.column + 1) / w : 0;
            if (n > 9) n = 9;
            KeyCode k = (kind == MOUSE_LEFT_RELEASE ? KEY_F1 : KEY_ALT_F1) + n;
            if (k == loop.keyBarKey) key = k;
        }
        loop.keyBarKey = 0;
        return;
    }
    // From here on, only presses, drags and double clicks are handled.
    if (!pressLike) return;
    // Rows 1..L are the panel's list rows; offset is the row counted from the panel's top entry.
    if (ev.row >= 1 && ev.row <= L) {
        if (!select_side()) return;
        Panel& p = panels[activePanel];
        if (!p.showing || p.type != TYPE_FILES || !p.window) return;
        int offset = ev.row - 1;
        // Brief style lists three columns of L rows each. With L=20, a click in column 1 on row 5
        // gives offset 20+4=24.
        if (p.style == STYLE_BRIEF) {
            int pitch = brief_pitch();
            int within = ev.column - (p.window->left - 1); // 0 = the left frame
            int col = within < 0 ? 0 : within / pitch;
            if (col > 2) col = 2; // the right frame
            offset = col * L + ev.row - 1;
        }
        // Clicks below the last entry leave everything as it was.
        if (p.top + offset >= p.count) return;
        if (offset != p.cursorRow) {
            remove_cursor_bar();
            p.cursorRow = offset;
            p.quickSearch[0] = 0;
        }
        loop.highlightPending = true;
        // A double click runs an empty command line through enter_command, just as Enter does on
        // an empty line, with the cursor already moved to the clicked entry.
        if (kind == MOUSE_DOUBLE_CLICK) {
            char empty[4] = "";
            raise_redraw(enter_command(panels, activePanel, empty, false));
            loop.highlightPending = true;
        } else if (kind == MOUSE_RIGHT_PRESS) {
            // A right press toggles the entry's tag (state 0). It then remembers the entry and its
            // new tag state (1 or -1) so that a following drag paints that same state.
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
    // A right press on row 0, or a right drag that stays on row 0, is handed to the table as key
    // 14.
    if (ev.row == 0 && (kind == MOUSE_RIGHT_PRESS ||
                        (kind == MOUSE_RIGHT_DRAG && inputState.lastPointerRow == 0))) {
        key = 14;
        return;
    }
    // Presses on row 0 or on the three rows below the list scroll the panel. Left gestures only
    // scroll; a right drag also paints dragState while an anchor is set.
    if (ev.row == 0 || (ev.row >= L + 1 && ev.row <= L + 3)) {
        if (!select_side()) return;
        Panel& p = panels[activePanel];
        if (!p.showing || p.type != TYPE_FILES) return;
        int cur = p.top + p.cursorRow;
        // When the cursor is already at the first entry (row 0) or the last one (rows below), the
        // cursor bar is left alone because nothing will move.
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
