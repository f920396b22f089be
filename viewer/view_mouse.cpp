// The viewer's mouse rules.
#include "viewer/view_mouse.h"

KeyCode view_mouse_event(ViewMouse& ms, const InputEvent& e, int W, int H) {
    bool right =
        e.kind == MOUSE_RIGHT_PRESS || e.kind == MOUSE_RIGHT_DRAG || e.kind == MOUSE_RIGHT_RELEASE;
    if (e.row == H - 1) {
        // The bottom row is the key bar in ten cells; with W 80 a cell is 8 columns, and column 7
        // already maps to F2 because of the +1.
        int cell = W / 10 > 0 ? W / 10 : 1;
        int index = (e.column + 1) / cell;
        if (index > 9) index = 9;
        KeyCode key = (right ? KEY_ALT_F1 : KEY_F1) + index;
        if (e.kind == MOUSE_LEFT_PRESS || e.kind == MOUSE_RIGHT_PRESS) {
            ms.pressedKey = key;
        } else if (e.kind == MOUSE_LEFT_RELEASE || e.kind == MOUSE_RIGHT_RELEASE) {
            KeyCode pressed = ms.pressedKey;
            ms.pressedKey = 0;
            if (pressed == key) return key;
        }
        return 0;
    }
    // Releases off the bar return before the zone is set, leaving it as the last press or drag
    // made it.
    if (e.kind == MOUSE_LEFT_RELEASE || e.kind == MOUSE_RIGHT_RELEASE) return 0;
    KeyCode zone = 0;
    if (e.row > 2 * (H / 3))
        zone = right ? KEY_PGDN : KEY_DOWN;
    else if (e.row < H / 3)
        zone = right ? KEY_PGUP : KEY_UP;
    else if (e.column < W / 3)
        zone = right ? KEY_CTRL_LEFT : KEY_LEFT;
    else if (e.column > 2 * (W / 3))
        zone = right ? KEY_CTRL_RIGHT : KEY_RIGHT;
    ms.zone = zone;
    ms.rightPress = zone != 0 && e.kind == MOUSE_RIGHT_PRESS;
    return 0;
}
