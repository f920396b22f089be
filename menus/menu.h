// The menu bar on the top row and its five pull-down menus.
#pragma once
#include <cstdint>

#include "terminal/input.h"

struct MenuItem {
    const char* text;
    uint8_t quickIndex;
    uint8_t mark;  // 0xFB check mark or a blank
    int32_t value; // 0 disabled
};

struct Menu {
    int32_t count;
    uint8_t width;
    MenuItem items[16];
};

struct MenuState {
    int menu = 0;
    int item = 0;
    bool dropped = false;
};

extern Menu menus[5];
extern MenuState menuState;

// Runs the menu bar for the active side; resume continues where it was left.
int run_menu(int side, bool resume);
// Check marks from the panels and the settings.
void update_menu_marks();
// Menu under a top-row column: 0..4.
int menu_at_column(int column);

// The menu bar; reopen true continues where it was left. Returns a KeyCode or command.
KeyCode open_menu_bar(int active, bool reopen);
