// Ending the program from anywhere, giving the terminal back first.
#include "terminal/end_program.h"

#include <cstdio>
#include <cstdlib>
#include <sanitizer/lsan_interface.h>

#include "platform/fuse_mount.h"
#include "platform/term.h"

void end_program(int status) {
    unmount_all_made();
    term_flush();
    term_close();
    fflush(stdout);
#ifdef DK_LEAK_CHECK
    // _Exit skips the leak check made at a normal exit.
    __lsan_do_leak_check();
#endif
    _Exit(status);
}
