// Processes, sessions and the desktop: the command processor, quoting for
// the host shell, running a command in this terminal or in a new session,
// environment, country date format, memory, and the user's directories.
#pragma once
#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// The command processor and the switch that passes it a command.
struct CommandProcessor {
    std::string program; // COMSPEC, else $SHELL, else /bin/sh
    std::string flag;    // "-c" for a POSIX shell, "/c" otherwise
};

// How a command ended.
struct RunResult {
    bool started = false; // false: the processor could not be run (error holds the code)
    int error = 0;        // system error code when not started
    int exitCode = -1;    // exit status when it exited
    int signal = 0;       // the signal that ended it, else 0
};

// Where start_session puts a command.
enum class SessionKind : uint8_t {
    TerminalWindow, // a new terminal emulator window (desktop present)
    TmuxWindow,     // a new tmux window ($TMUX)
    Background,     // detached, output to /dev/null
};

// Date order of the country: month-day-year, day-month-year, year-month-day.
enum class DateOrder : uint8_t { MDY = 0, DMY = 1, YMD = 2 };

// System memory figures in bytes.
struct MemoryInfo {
    uint64_t total = 0;
    uint64_t available = 0;
};

// --- Command processor ---
// The command processor from COMSPEC, $SHELL, /bin/sh (first one that can be run).
CommandProcessor command_processor();
// A host-shell word that stands for exactly these bytes ('...' with ' as '\'').
std::string shell_quote(const std::string& bytes);
// Runs a command through the command processor in this terminal and waits.
// The break signal is ignored by this process while the command runs.
RunResult run_and_wait(const std::string& command);
// Runs a program (argv[0] searched along PATH) in this terminal and waits.
RunResult run_program_and_wait(const std::vector<std::string>& argv);
// In a child before exec: default handling and no mask for the signals this process changes.
void reset_child_signals();
// argv for execv/execvp, pointing into args. Make it before a fork: the
// child of a threaded process should not allocate.
std::vector<char*> to_argv(const std::vector<std::string>& args);
// Waits for a child to end, letting it go on when it stops (no job control
// here); waitpid's result (< 0 when it was reaped elsewhere).
pid_t wait_for_child(pid_t pid, int& status);
// While one lives, the break keys (SIGINT, SIGQUIT) belong to a command run.
struct BreakKeysIgnored {
    BreakKeysIgnored();
    ~BreakKeysIgnored();
    BreakKeysIgnored(const BreakKeysIgnored&) = delete;
    BreakKeysIgnored& operator=(const BreakKeysIgnored&) = delete;
    struct sigaction oldInt, oldQuit;
};

// --- New sessions ---
// Where a new session would go in this environment.
SessionKind session_kind();
// Starts a command through the command processor in a new session without
// waiting; 0, or the code of the failure to start it.
int start_session(const std::string& command);
// Starts a program detached in the background (own session, no terminal,
// output to /dev/null) without waiting; 0 or the failure code.
int start_detached(const std::vector<std::string>& argv);

// --- Desktop and environment ---
// A desktop is present: DISPLAY or WAYLAND_DISPLAY is set.
bool desktop_present();
// Running in a terminal emulator rather than on the Linux console (tests may
// declare a console with DK_TEST_CONSOLE=1).
bool windowed_session();
// The value of an environment variable, none when unset.
std::optional<std::string> get_env(const std::string& name);
// Sets (or with unset true removes) an environment variable.
void set_env(const std::string& name, const std::string& value, bool unset = false);

// --- Country, memory, directories ---
// Date order and separator from the locale's date format (LC_TIME).
void country_date_format(DateOrder& order, char& separator);
// Date order and separator read from a strftime date format ("%d.%m.%Y").
void parse_date_format(const std::string& format, DateOrder& order, char& separator);
// Total and available memory (/proc/meminfo); false when unknown.
bool query_memory(MemoryInfo& info);
// Figures read from /proc/meminfo text.
bool parse_meminfo(const std::string& text, MemoryInfo& info);
// Host directory holding the running program.
std::string executable_directory();
// A program name as exec would find it: a path with a slash, else along PATH; "" when none.
std::string find_program(const std::string& name);
// Where one of the program's data files is: beside the program (the build tree
// and a private copy), else in ../share/dk (an installed program); the first
// when it is in neither.
std::string program_data_file(const std::string& name);
// Where a helper program of dk's is: beside it, else in ../libexec/dk.
std::string program_helper_file(const std::string& name);
// The process's working directory as a host path ("" when it cannot be told).
std::string current_host_directory();
// User's configuration directory for dk ($XDG_CONFIG_HOME/dk or ~/.config/dk).
std::string user_config_dir();
// The user's directory for dk's state ($XDG_STATE_HOME/dk, else ~/.local/state/dk).
std::string user_state_dir();
// User's cache directory for dk ($XDG_CACHE_HOME/dk or ~/.cache/dk).
std::string user_cache_dir();
// User's desktop directory (XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop).
std::string user_desktop_dir();
