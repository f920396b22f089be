// The main loop: command line, key bar, and the command table.
#pragma once
#include <string>

#include "core/app/command_line_edit.h"
#include "terminal/input.h"

// Loop state.
// Which panel is active is activePanel (panels/directory.h).
struct LoopState {
    CommandLine line;
    int redrawLevel = 2;
    bool highlightPending = true;
    bool quit = false;
    bool pendingKeySet = false;
    KeyCode pendingKey = 0;
    InputEvent pendingEvent; // the mouse event of a pending KEY_MOUSE
    int dragAnchor = -1;
    int dragState = 1;
    KeyCode keyBarKey = 0;
    uint16_t keyBarState = 0; // Ctrl/Alt state the key bar was drawn for
};

extern LoopState loop;

// Runs until the quit command.
void run_main_loop();
// Handles one key or command code as the loop would.
void handle_key(KeyCode key, InputEvent& event);
// The prompt: the path shown (or its drive), shortened, with ">".
std::string command_prompt();
// Redraws the command line with its prompt.
void draw_command_line();
// Draws the key bar for a Ctrl/Alt state (0 plain, 4 Ctrl, else Alt).
void draw_key_bar_for(uint16_t state);
// Switches the style of panel p (a style command).
void set_panel_style(int p, int style);
