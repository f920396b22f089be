/*
 * Runs a shell command on a pseudo-terminal of its own and relays bytes between the real terminal
 * and the pseudo-terminal master until the command ends. run_on_pty opens the master with
 * open_pty_master and forks. The child calls exec_on_slave, which reports a failed open or exec by
 * writing errno into a close-on-exec pipe. The parent reads that pipe, switches its own terminal
 * to raw mode, and then polls the master and stdin: output goes to stdout through write_all and
 * into the ScreenPicture through picture_feed. SIGINT and SIGQUIT stay ignored in the parent until
 * every return path restores them.
 */
#include "platform/pty_run.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <vector>

#include "platform/errors.h"

int64_t monotonic_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // For example, 3 s and 1,999,999 ns give 3001; sub-millisecond parts are dropped.
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool write_all(int fd, const char* data, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        // A non-blocking descriptor that is full is waited on for up to 100 ms, then the write is
        // retried, so the loop only ends once everything is written or another error occurs.
        if (w < 0 && errno == EAGAIN) {
            pollfd p = {fd, POLLOUT, 0};
            poll(&p, 1, 100);
            continue;
        }
        // A zero-byte write counts as failure so the loop cannot spin forever.
        if (w <= 0) return false;
        data += w;
        n -= size_t(w);
    }
    return true;
}

int open_pty_master(char* slaveName, size_t size) {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return -1;
    // The slave cannot be opened until grantpt and unlockpt succeed. errno is saved around close
    // so the caller sees the cause of the first failure.
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, slaveName, size) != 0) {
        int err = errno;
        close(master);
        errno = err;
        return -1;
    }
    return master;
}

void exec_on_slave(const char* slaveName, const termios& cooked, const winsize& size,
                   const std::vector<std::string>& argv, char* const* envp, bool ignoreHangup,
                   int errorFd) {
    // Ignored dispositions and the signal mask survive exec, and the parent ignores SIGINT and
    // SIGQUIT while forking, so both are reset here before the command starts.
    for (int sig :
         {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGCHLD, SIGTERM, SIGWINCH})
        signal(sig, SIG_DFL);
    signal(SIGHUP, ignoreHangup ? SIG_IGN : SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // As a new session leader with no controlling terminal, the child can make the slave it opens
    // next its controlling terminal through TIOCSCTTY.
    setsid();
    int slave = open(slaveName, O_RDWR);
    if (slave >= 0) {
        ioctl(slave, TIOCSCTTY, 0);
        tcsetattr(slave, TCSANOW, &cooked);
        ioctl(slave, TIOCSWINSZ, &size);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        // This check keeps the descriptor from being closed when it was itself 0, 1 or 2 and is
        // now one of the standard streams.
        if (slave > 2) close(slave);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (envp)
            execvpe(args[0], args.data(), envp);
        else
            execvp(args[0], args.data());
    }
    // This is reached only when open or exec failed. On success, the close-on-exec pipe end simply
    // closes, and the parent reads end-of-file.
    int err = errno;
    ssize_t ignored = write(errorFd, &err, sizeof err);
    (void)ignored;
    _exit(127);
}

RunResult run_on_pty(const std::string& command, ScreenPicture& picture) {
    RunResult r;
    const int in = STDIN_FILENO, out = STDOUT_FILENO;
    termios cooked;
    // stdin must be a terminal, because its settings are copied to the slave and restored here at
    // the end.
    if (tcgetattr(in, &cooked) != 0) {
        r.error = ERR_INVALID_HANDLE;
        return r;
    }
    winsize size = {};
    // When stdout reports no size, or zero rows, the picture's dimensions are used instead.
    if (ioctl(out, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) {
        size.ws_row = uint16_t(picture.rows);
        size.ws_col = uint16_t(picture.cols);
    }
    char slaveName[128];
    int master = open_pty_master(slaveName, sizeof slaveName);
    if (master < 0) {
        r.error = error_from_errno(errno);
        return r;
    }
    int pipefd[2];
    if (pipe2(pipefd, O_CLOEXEC) != 0) {
        r.error = error_from_errno(errno);
        close(master);
        return r;
    }
    CommandProcessor processor = command_processor();
    std::vector<std::string> argv = {processor.program, processor.flag, command};
    struct sigaction ignore = {}, oldInt, oldQuit;
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    pid_t pid = fork();
    if (pid == 0) {
        close(master);
        close(pipefd[0]);
        // Background programs outlive the pseudo-terminal, as they would the shell.
        exec_on_slave(slaveName, cooked, size, argv, nullptr, true, pipefd[1]);
    }
    close(pipefd[1]);
    int err = 0;
    if (pid > 0) {
        ssize_t n;
        do
            n = read(pipefd[0], &err, sizeof err);
        while (n < 0 && errno == EINTR);
        // End-of-file means the exec succeeded; a short read is treated the same way, as success.
        if (n != sizeof err) err = 0;
    } else {
        err = errno;
    }
    close(pipefd[0]);
    if (pid < 0 || err != 0) {
        if (pid > 0)
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        close(master);
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGQUIT, &oldQuit, nullptr);
        // A fork failure leaves err at 0 and takes errno; EAGAIN stands in only if both are zero.
        r.error = error_from_errno(err ? err : EAGAIN);
        return r;
    }
    r.started = true;
    // Keys pass byte for byte; the pseudo-terminal does the line editing.
    termios raw = cooked;
    cfmakeraw(&raw);
    tcsetattr(in, TCSANOW, &raw);
    char buffer[8192];
    bool exited = false, masterOpen = true;
    int status = 0;
    int64_t deadline = 0;
    for (;;) {
        if (!exited) {
            // WUNTRACED reports a stopped child, which is continued at once because nothing here
            // could resume it later.
            pid_t w = waitpid(pid, &status, WNOHANG | WUNTRACED);
            if (w == pid && WIFSTOPPED(status)) {
                kill(pid, SIGCONT); // no job control here
            } else if (w == pid) {
                exited = true;
                // After the exit, output still in the master is drained for up to 250 ms.
                deadline = monotonic_ms() + 250;
            }
        }
        if (exited && (!masterOpen || monotonic_ms() > deadline)) break;
        // poll skips negative descriptors, so stdin stops being read once the child has exited,
        // and the master stops being polled once it is closed.
        pollfd fds[2] = {{masterOpen ? master : -1, POLLIN, 0}, {exited ? -1 : in, POLLIN, 0}};
        int n = poll(fds, 2, exited ? 20 : 50);
        if (n < 0 && errno != EINTR) break;
        if (n == 0 && exited) break; // nothing more came: the rest belongs to programs left behind
        // On a timeout or EINTR, the terminal's size is checked and any change is passed to the
        // slave through the master.
        if (n <= 0) {
            winsize now = {};
            if (ioctl(out, TIOCGWINSZ, &now) == 0 && now.ws_row &&
                (now.ws_row != size.ws_row || now.ws_col != size.ws_col)) {
                size = now;
                ioctl(master, TIOCSWINSZ, &size);
            }
            continue;
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t got = read(master, buffer, sizeof buffer);
            if (got > 0) {
                write_all(out, buffer, size_t(got));
                picture_feed(picture, buffer, size_t(got));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                masterOpen = false; // every holder of the slave is gone
            }
        }
        if (fds[1].revents & POLLIN) {
            ssize_t got = read(in, buffer, sizeof buffer);
            // Keys typed after the master has closed are dropped.
            if (got > 0 && masterOpen) write_all(master, buffer, size_t(got));
        }
    }
    // TCSADRAIN lets queued output reach the terminal before the cooked settings return.
    tcsetattr(in, TCSADRAIN, &cooked);
    close(master);
    // Without a seen exit, for example after a poll error, this blocks until the child ends so
    // that status is filled.
    if (!exited)
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    // If status shows neither an exit nor a signal, exitCode and signal keep RunResult's defaults.
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    return r;
}
