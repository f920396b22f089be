// Start-up, shut-down and the break question.
#pragma once
#include "terminal/end_program.h"

// The whole program: start-up, main loop, shut-down; returns the exit status.
int run_program(int argc, char** argv);
// The break signal outside a file operation: "Terminate RO/2 ?".
void handle_break();
// Set when the terminal was resized; the main loop lays the screen out again.
extern bool relayoutPending;
