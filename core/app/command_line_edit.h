// The command line typed at the prompt: its text, cursor, scroll and place in
// the history, and the editing steps its keys make.
#pragma once
#include <string>

#include "commands/history.h"
#include "terminal/input.h"

struct CommandLine {
    char text[COMMAND_LINE_MAX + 4] = {};
    int cursor = 0;          // insertion point, 0..length
    int scroll = 0;          // first byte shown
    int historyPosition = 0; // steps back in the history; 0 when not browsing
};

enum class LineStep {
    Left,             // Ctrl-S, Alt-Left (and Left beside a panel not in brief style)
    Right,            // Ctrl-D, Alt-Right
    Home,             // Ctrl-Home
    End,              // Ctrl-End
    WordLeft,         // Ctrl-Left
    WordRight,        // Ctrl-Right
    DeleteBefore,     // Backspace
    DeleteAt,         // Del
    DeleteWordBefore, // Ctrl-Backspace
};

// One editing step at the cursor.
void command_line_step(CommandLine& line, LineStep step);
// A typed character code (32..999): inserted at the cursor unless the line is
// full; SHIFT_CHANGE types nothing. False when nothing was typed.
bool command_line_type(CommandLine& line, KeyCode key);
// Inserts text at the cursor; false, with nothing changed, when it would not fit.
bool command_line_insert(CommandLine& line, const char* text);
// Inserts a host path or name as one shell word and a blank, so that no
// character of it changes what the command does. Refused when the line would
// reach the limit, or with mayReachLimit when it would pass it.
bool command_line_insert_word(CommandLine& line, const std::string& word, bool mayReachLimit);
// Empties the line (Esc); the history position stays.
void command_line_clear(CommandLine& line);
// Ctrl-E (step +1, older) and Ctrl-X (step -1, newer): a command of the history.
void command_line_recall(CommandLine& line, int step);
// True when the character left of the cursor belongs to a word.
bool command_line_word_before_cursor(const CommandLine& line);
// Ctrl-Enter after a word: completes the line from the history.
void command_line_complete(CommandLine& line);
