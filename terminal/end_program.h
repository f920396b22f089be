// Ending the program from anywhere.
#pragma once

// Ends the program at once with status, giving the terminal back.
[[noreturn]] void end_program(int status);
