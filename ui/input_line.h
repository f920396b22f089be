// The one-line text editor of every dialog and prompt.
#pragma once
#include "ui/window.h"

// Edits text in place in a field of width cells at interior (x, y) of the
// selected output window. maxLength < 0 selects the navigation form.
// attribute 0 uses the Input Fields colour. Results: 0 accepted, -1
// cancelled (text restored), 1068 F10-Tree, and in the navigation form 1072
// previous field, 1080 next field, 1059 help, KEY_LEFT / KEY_RIGHT for Left
// before the text / Right after it, -2 click elsewhere, -v button v.
// The most characters an input line holds.
constexpr int EDIT_LINE_LIMIT = 255;

int edit_line(Window& window, char* text, int x, int y, int width, int maxLength, int attribute);
