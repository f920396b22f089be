// Framed and unframed windows that save the cells they cover and put them
// back when closed, with a small table of push buttons.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/term.h"
#include "terminal/input.h"

struct Button {
    int16_t x = 0;      // interior column, 1-based
    int16_t y = 0;      // interior row
    char text[15] = {}; // "[ label ]"
    int16_t value = 0;
};

struct Window {
    std::vector<Cell> savedCells;
    Button buttons[10];
    int16_t buttonCount = 0;
    int16_t currentButton = 0;                        // 1-based; 0 none
    int32_t left = 0, top = 0, right = 0, bottom = 0; // 1-based inclusive, frame included
    uint8_t attribute = 0;
    bool centred = false; // placed in the middle of the screen's width

    // left < 0 centres horizontally with right as the width; top < 0 places
    // vertically with bottom as the height and -top as the divisor.
    Window(int left, int top, int right, int bottom, int attribute, int frameAttribute);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Output window := whole rectangle, attribute := the window's.
    void select();
    // Output window := rectangle shrunk by the insets.
    void select_inset(int dLeft, int dTop, int dRight, int dBottom);
    // Double-line frame; leaves the interior selected in the body attribute.
    void draw_frame(int frameAttribute, int bodyAttribute);
    // Event position to interior-relative; true when inside the rectangle.
    bool to_local(InputEvent& event) const;
    // Appends a button "[ label ]" at interior (x, y) and draws it.
    void add_button(int x, int y, const char* label, int value);
    // Moves the button highlight to button n (0 none).
    void highlight_button(int n);
    // Press/release logic of the buttons for one mouse event.
    int mouse_on_buttons(InputEvent& event);
    // Lets the user choose a button; returns its value or the key pressed
    // (SHIFT_CHANGE after a resize, the window then moved into the new screen).
    int run_buttons();
    // The cells the window shows now.
    std::vector<Cell> contents() const;
    // After the terminal changed its size: moves the window (centred again
    // when it was) so that all of it is on the screen, showing content, what
    // it showed before the change.
    void follow_screen_size(const std::vector<Cell>& content);
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// Runs a question's buttons until one is chosen (through resizes): OK
// answers 'y', a lost input ' ', else the button's value or the key typed.
int answer_of_buttons(Window& win);
// Two-line box with a button set (kind 0 OK; 1 OK Cancel; 2 OK Cancel Skip
// All; 3 Retry Skip Cancel). Returns 'y', 27, 's', 'a', 'r' or a typed key.
int message_box(const char* line1, const char* line2, int kind);
// Hook for tests and unattended runs: when set, answers message boxes.
extern int (*message_box_hook)(const char* line1, const char* line2, int kind);
