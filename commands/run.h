// Running commands: the "!" placeholders of command templates, the command
// that belongs to a file, the commands handled inside (cd, a drive, vcd) and
// the command processor in this terminal or in a session of its own.
//
// Placeholders put host paths into a command as shell words: a name or path
// that holds any character outside [A-Za-z0-9_./+,:@-] is single-quoted, so
// that no character of it can change what the command does.
#pragma once
#include <string>

#include "panels/panel.h"
#include "platform/process.h"

// What the terminal run of a command came to (for the transcript and tests).
struct CommandOutcome {
    bool started = false; // the command processor ran
    int error = 0;        // system error code when it could not be started
    int exitCode = -1;    // its exit status
    int signal = 0;       // the signal that ended it, else 0
};

// Runs a command through the command processor and waits (run_and_wait; tests swap it).
extern RunResult (*command_runner)(const std::string& command);

// Expands the template in command for the file name of panel side of the
// array ps; the result replaces it. 1 when the template used "!t", else 0.
int expand_command(std::string& command, const char* name, const Panel* ps, int side,
                   bool noAppend);
// The command for a file: 0 and the expanded command (an association, or the
// program itself when it is a program file), or -1 when there is none.
int find_program_for(const char* name, std::string& command, const Panel* ps, int side);
// True for a program file: executable, or named *.exe, *.com, *.cmd, *.bat.
bool is_program_file(const FileEntry& entry);
// Runs a command for panel side of the array ps: "cd", a bare drive and "vcd"
// inside, "start" in a new session, anything else through the command
// processor here (the old programs "e" and "list" stand for their host
// equivalents).
int run_command(const std::string& command, Panel* ps, int side, const std::string& echo);
// The directory a "cd" argument names, starting from the panel's path;
// host paths ("/etc", "~", "~/x") are accepted too.
std::string resolve_cd(const char* argument, const Panel& panel);
// The path part of the prompt for a panel: its path as the user reads it
// within half the screen, or with "pathprompt" off only its drive (its
// directory's own name in the host form).
std::string prompt_text(const Panel& p);
// True when Ctrl-O gives the living shell: the setting is on, the terminal
// open, $SHELL one that can live behind the panels and there are panels (ps).
bool live_shell_ready(const Panel* ps);
// The terminal goes to the living shell in panel side's directory until
// Ctrl-O at its prompt; the panel then follows the shell's directory.
void live_shell(Panel* ps, int side);
// "vcd": chooses a directory for panel side through the result file.
void visual_cd(const std::string& command, Panel* ps, int side);

// A shell word standing for exactly these bytes (quoted only when needed).
std::string shell_word(const std::string& bytes);
// True when the command begins with the word "start"; rest gets the command
// after it and its switches ("/f", "/b" ...).
bool split_start_prefix(const std::string& command, std::string& rest);
// The command with a first word "e" or "list" (the old platform's editor and
// viewer) replaced by $VISUAL/$EDITOR (else vi) or $PAGER (else less).
std::string host_program_for(const std::string& command);
// The command that shows the manual: man on the ".1" page the "manual"
// setting stands for (its ".inf" name beside the program), else "man dk".
std::string manual_command(const std::string& manualSetting);
// Runs a command through the command processor in this terminal: the
// screen is given back, the echo line written first, dk's screen taken up
// again afterwards with the panels re-read and panel side activated.
CommandOutcome run_in_terminal(const std::string& command, Panel* ps, int side,
                               const std::string& echo);

// Executes the command line (empty: acts on the current entry); returns the redraw level.
int enter_command(Panel* panels, int& active, char* line, bool newSession);
// Expands and runs a viewer/editor setting for a file of panel side; echo may be empty.
void run_with_setting(const char* setting, const char* name, const char* echo, Panel* ps, int side);
// Shift-F1: the manual in a session of its own (else in this terminal for panel side).
void run_manual(Panel* ps, int side);
