// The command history: a ring of the last 500 command lines, stepped through
// from the command line (Ctrl-E, Ctrl-X), searched by prefix (Ctrl-Enter) and
// shown in the " History " window (Alt-F8). With the "history" setting on it
// is also kept across runs in the user's state directory, as one command a
// line, without the commands typed with a leading blank.
#pragma once
#include <string>

struct Panel;

constexpr int HISTORY_SIZE = 500;
// Characters a command line holds.
constexpr int COMMAND_LINE_MAX = 512;

// Remembers a command (a repeat of the newest one is not stored again).
void history_add(const char* command);
// Number of commands remembered, 0 .. 500.
int history_count();
// Entry i counted from the oldest (0) to the newest (count - 1); null outside.
const char* history_entry(int i);
// Forgets every command.
void clear_history();
// Takes the kept history of earlier runs (setting "history" on).
void load_history();
// Writes the history for later runs (setting "history" on); false when it could not.
bool save_history();
// The file of the kept history.
std::string history_file();
// Ctrl-E (step +1) / Ctrl-X (step -1) on a line of room for 512 characters;
// position is the recall position kept with the command line.
void recall_history(char* line, int& cursor, int& position, int step);
// Ctrl-Enter: the text before the cursor as a prefix, searched from the
// recall position towards older commands; the cursor stays after the prefix.
void complete_from_history(char* line, int& cursor, int& position);

// Alt-F8: history window over the command line; a command chosen to run
// runs for the active panel of the array ps. Returns the redraw level.
int history_window(Panel* ps, char* line, int& cursor, int& active);
