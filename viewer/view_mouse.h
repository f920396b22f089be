// The viewer's mouse rules, apart from the screen: clicks on the key bar act
// as function keys; a button held elsewhere picks a direction to scroll in.
#pragma once
#include "terminal/input.h"

// What the mouse left behind between events.
struct ViewMouse {
    KeyCode zone = 0;        // key the auto-scroll repeats; 0 none
    KeyCode pressedKey = 0;  // key-bar key under the last press; 0 none
    bool rightPress = false; // the zone came from a right-button press (first step waits longer)
};

// Handles one mouse event on a W x H screen; returns a key to act on now, else 0.
KeyCode view_mouse_event(ViewMouse& mouse, const InputEvent& event, int W, int H);
