// Running a command in this terminal through a pseudo-terminal of its own:
// what it writes goes on to the terminal and into a ScreenPicture, and the
// keys typed go to it, so that its output can stand beneath the panels later.
#pragma once
#include <sys/ioctl.h>
#include <termios.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/screen_picture.h"

// Runs the command through the command processor on a new pseudo-terminal
// with the terminal's current (given back, cooked) settings and size; waits
// until it ends. started false with error set when no pseudo-terminal could
// be had or the processor could not be run. Programs it leaves in the
// background do not get the hang-up signal when it ends.
RunResult run_on_pty(const std::string& command, ScreenPicture& picture);

// --- Pieces shared with other programs kept on a pseudo-terminal ---
// Milliseconds of the monotonic clock.
int64_t monotonic_ms();
// Writes all bytes, waiting while the descriptor is full; false on an error.
bool write_all(int fd, const char* data, size_t n);
// A new pseudo-terminal master (close-on-exec) and its slave's name; -1 and
// errno on failure.
int open_pty_master(char* slaveName, size_t size);
// In a forked child: a new session on the slave with these settings and
// size, then argv (envp nullptr: this environment). Hang-up ignored when
// ignoreHangup. On failure errno goes to errorFd and the child exits 127.
[[noreturn]] void exec_on_slave(const char* slaveName, const termios& cooked, const winsize& size,
                                const std::vector<std::string>& argv, char* const* envp,
                                bool ignoreHangup, int errorFd);
