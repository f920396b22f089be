// Signal handlers: flags, a wake pipe, and the emergency restore.
#include "platform/termsignal.h"

#include "platform/termraw.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace {

// Set by handlers and cleared by termsig_take; sig_atomic_t so a handler's store is seen whole.
volatile sig_atomic_t g_flags[TSIG_COUNT];
// 1 while our modes are on the terminal; emergency_restore clears it, so a second restore writes
// nothing.
volatile sig_atomic_t g_raw = 0;
int g_inFd = -1;
int g_outFd = -1;
// Copied at install so handlers can restore without the layer's state.
termios g_cooked;
// Handlers write a byte to [1] and poll watches [0]. Both ends are non-blocking: a full pipe drops
// the byte instead of stopping a handler, and draining stops when the pipe is empty.
int g_pipe[2] = {-1, -1};
bool g_installed = false;

// Everything that undoes our modes, ready for a signal handler.
constexpr char EMERGENCY[] = TERM_LEAVE_MODES TERM_TITLE_POP;

// Same order as g_old, where install saves the earlier handler of each.
constexpr int HANDLED[] = {SIGINT,  SIGTERM, SIGHUP,  SIGWINCH, SIGCONT, SIGTSTP,
                           SIGSEGV, SIGBUS,  SIGABRT, SIGFPE,   SIGILL};
constexpr int NHANDLED = sizeof(HANDLED) / sizeof(HANDLED[0]);
struct sigaction g_old[NHANDLED];

void wake() {
    if (g_pipe[1] >= 0) {
        ssize_t r = write(g_pipe[1], "s", 1);
        (void)r;
    }
}

// Uses only write and tcsetattr, which may be called from a handler.
void emergency_restore() {
    if (!g_raw || g_inFd < 0) return;
    ssize_t r = write(g_outFd, EMERGENCY, sizeof(EMERGENCY) - 1);
    (void)r;
    tcsetattr(g_inFd, TCSANOW, &g_cooked);
    g_raw = 0;
}

void set_handler(int sig, void (*fn)(int), int flags) {
    struct sigaction sa {};
    sa.sa_handler = fn;
    sa.sa_flags = flags;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

void on_flag(int sig) {
    int saved = errno;
    TermSignal s = sig == SIGINT ? TSIG_BREAK : sig == SIGWINCH ? TSIG_RESIZE : TSIG_TERMINATE;
    if (s == TSIG_TERMINATE && g_flags[TSIG_TERMINATE]) {
        // Asked twice and the program did not end: end now.
        emergency_restore();
        _exit(128 + sig);
    }
    g_flags[s] = 1;
    wake();
    errno = saved;
}

void on_stop(int sig) {
    int saved = errno;
    emergency_restore();
    // Default action back so the raise really stops the process; on_continue puts this handler
    // back afterwards.
    set_handler(SIGTSTP, SIG_DFL, 0);
    raise(sig); // stops once this handler returns
    errno = saved;
}

void on_continue(int) {
    int saved = errno;
    set_handler(SIGTSTP, on_stop, SA_RESTART);
    g_flags[TSIG_CONTINUE] = 1;
    wake();
    errno = saved;
}

// Installed with SA_NODEFER, so the signal raised again once the old handler is back is not held
// until this one returns.
void on_fatal(int sig, siginfo_t* info, void*) {
    emergency_restore();
    // The handler that was there before (the default, or a sanitizer's) takes over.
    for (int i = 0; i < NHANDLED; i++)
        if (HANDLED[i] == sig) sigaction(sig, &g_old[i], nullptr);
    // A fault happens again when the instruction is retried; a sent signal is sent again.
    if (info->si_code <= 0 || sig == SIGABRT) raise(sig);
}

} // namespace

void termsig_install(int inFd, int outFd, const termios& cooked) {
    g_inFd = inFd;
    g_outFd = outFd;
    g_cooked = cooked;
    // Repeat calls only refresh what the handlers restore; handlers and pipe are set up once.
    if (g_installed) return;
    if (g_pipe[0] < 0 && pipe(g_pipe) == 0) {
        for (int p : g_pipe) {
            fcntl(p, F_SETFL, fcntl(p, F_GETFL) | O_NONBLOCK);
            fcntl(p, F_SETFD, FD_CLOEXEC);
        }
    }
    // Earlier handlers are saved before any is replaced, for termsig_remove and on_fatal.
    for (int i = 0; i < NHANDLED; i++)
        sigaction(HANDLED[i], nullptr, &g_old[i]);
    set_handler(SIGINT, on_flag, SA_RESTART);
    set_handler(SIGTERM, on_flag, SA_RESTART);
    set_handler(SIGHUP, on_flag, SA_RESTART);
    set_handler(SIGWINCH, on_flag, SA_RESTART);
    set_handler(SIGCONT, on_continue, SA_RESTART);
    set_handler(SIGTSTP, on_stop, SA_RESTART);
    for (int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) {
        struct sigaction sa {};
        sa.sa_sigaction = on_fatal;
        sa.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
    g_installed = true;
}

void termsig_remove() {
    if (!g_installed) return;
    for (int i = 0; i < NHANDLED; i++)
        sigaction(HANDLED[i], &g_old[i], nullptr);
    g_installed = false;
    // No handler is left to restore, so the raw mark is cleared.
    g_raw = 0;
}

void termsig_set_raw(bool raw) {
    g_raw = raw ? 1 : 0;
}

int termsig_wake_fd() {
    return g_installed ? g_pipe[0] : -1;
}

// Called before flags are taken, so a signal landing in between still has its flag read.
void termsig_drain() {
    char buf[64];
    if (g_pipe[0] >= 0)
        while (read(g_pipe[0], buf, sizeof buf) > 0) {
        }
}

bool termsig_take(TermSignal s) {
    if (!g_flags[s]) return false;
    g_flags[s] = 0;
    return true;
}

bool termsig_pending(TermSignal s) {
    return g_flags[s] != 0;
}

void termsig_raise_flag(TermSignal s) {
    g_flags[s] = 1;
    wake();
}
