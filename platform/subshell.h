// The user's shell living behind the panels: one interactive bash or zsh on a
// pseudo-terminal of its own, with the user's rc files, started on the first
// command and kept until dk ends, so that variables, aliases and functions
// last from one command to the next.
//
// After each command a prompt hook (put before the user's own hooks, which
// keep running) writes the exit status and the shell's directory to a pipe
// of dk's, and writes a private marker to the terminal so that the command's
// output can be told from the prompt. dk types only a fixed line; the
// panel's directory and the command go through a pipe, so that no byte of
// a name passes the shell's line editing.
#pragma once
#include <sys/types.h>

#include <string>

#include "platform/process.h"
#include "platform/screen_picture.h"

// What running one command in the shell came to.
struct SubshellRun {
    RunResult result;       // started false: there was no shell to run it in
    std::string directory;  // the shell's directory afterwards ("" when not told)
    bool cancelled = false; // Esc or a deadline before the command began: not run
    bool ended = false;     // the shell ended during the command
    bool replaced = false;  // an earlier shell had ended: this is a new one
};

// Which shell family a program is: "bash", "zsh", or "" for one without
// the hooks dk needs (these run each command with "-c" instead).
std::string subshell_kind(const std::string& shellProgram);
// The shell dk would keep ($SHELL), "" when it is not one of the kinds.
std::string subshell_program();
// Runs the command in the shell after moving it to directory (a host path),
// in this terminal (given back, cooked): output goes to the terminal and
// into picture, keys go to the command. Starts the shell when there is none.
SubshellRun run_in_subshell(const std::string& command, const std::string& directory,
                            ScreenPicture& picture);
// Gives this terminal to the shell, moved to directory, at its prompt: keys
// go to it and what it writes to the terminal and picture, until Ctrl-O is
// typed at the prompt or the shell ends. directory gets where it was left.
SubshellRun live_subshell(const std::string& directory, ScreenPicture& picture);
// The process id of the living shell, -1 when there is none.
pid_t subshell_pid();
// Ends the shell: it and its jobs get the hang-up signal.
void stop_subshell();
