// Running a command in this terminal through a pseudo-terminal of its own:
// what it writes goes on to the terminal and into a ScreenPicture, and the
// keys typed go to it, so that its output can stand beneath the panels later.
#pragma once
#include <string>

#include "platform/process.h"
#include "platform/screen_picture.h"

// Runs the command through the command processor on a new pseudo-terminal
// with the terminal's current (given back, cooked) settings and size; waits
// until it ends. started false with error set when no pseudo-terminal could
// be had or the processor could not be run. Programs it leaves in the
// background do not get the hang-up signal when it ends.
RunResult run_on_pty(const std::string& command, ScreenPicture& picture);
