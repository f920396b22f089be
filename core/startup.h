// Start-up, shut-down and the break question.
#pragma once

// The whole program: start-up, main loop, shut-down; returns the exit status.
int run_program(int argc, char** argv);
// Ends the program at once with status, giving the terminal back.
[[noreturn]] void end_program(int status);
// The break signal outside a file operation: "Terminate RO/2 ?".
void handle_break();
// Set when the terminal was resized; the main loop lays the screen out again.
extern bool relayoutPending;
