#include "platform/subshell.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <random>
#include <vector>

#include "platform/errors.h"
#include "platform/pty_run.h"

extern char** environ;

namespace {

const int startMs = 5000; // for the shell to read its rc files and reach its prompt
const int beginMs = 3000; // for the shell to take up a command line
// The shell's descriptors of the two pipes (kept away from those scripts use).
const int reportFd = 61, commandFd = 62;

struct Shell {
    pid_t pid = -1;
    pid_t owner = -1; // the dk process that started it
    int master = -1;
    int report = -1;    // reading end of the pipe the shell reports through
    int commands = -1;  // writing end of the pipe the shell takes commands from
    std::string folder; // its rc files while it starts
    std::string token;
    std::string reports; // report bytes not yet taken
    bool exitHook = false;
};

Shell shell;

std::string marker(char what) {
    return "\033]7770;" + shell.token + what + "\007";
}

std::string random_token() {
    std::random_device device;
    char text[17];
    snprintf(text, sizeof text, "%08x%08x", unsigned(device()), unsigned(device()));
    return text;
}

bool write_file(const std::string& path, const std::string& text) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = write_all(fd, text.data(), text.size());
    return close(fd) == 0 && ok;
}

// The hooks, in the shell's own language: the report after each command
// and the start of a command (which keeps $? of the last one).
std::string hook_text() {
    std::string t;
    t += "__dk_tok=" + shell.token + "\n";
    t += "__dk_report() { local __dk_s=$?; printf '%s %s\\0' \"$__dk_s\" \"$PWD\" >/dev/fd/" +
         std::to_string(reportFd) +
         "; "
         "printf '\\033]7770;%se\\007' \"$__dk_tok\"; return $__dk_s; }\n";
    // The directory and the command come through the pipe, each ended by a
    // NUL: no byte of them passes the terminal's line editing.
    std::string from = " </dev/fd/" + std::to_string(commandFd) + "; ";
    t += "__dk_go() { __dk_d=; __dk_c=; IFS= read -r -d '' __dk_d" + from +
         "IFS= read -r -d '' __dk_c" + from +
         "[ \"$__dk_d\" = \"$PWD\" ] || cd -- \"$__dk_d\"; "
         "printf '\\033]7770;%ss\\007' \"$__dk_tok\"; }\n";
    return t;
}

// The rc files that read the user's own and then add dk's hooks; the
// arguments and environment to start the shell with.
bool write_rc_files(const std::string& program, std::vector<std::string>& argv,
                    std::vector<std::string>& env) {
    std::string kind = subshell_kind(program);
    argv = {program};
    if (kind == "bash") {
        std::string rc = shell.folder + "/bashrc";
        std::string text = "[ -r ~/.bashrc ] && . ~/.bashrc\n" + hook_text() +
                           "PROMPT_COMMAND=\"__dk_report${PROMPT_COMMAND:+;$PROMPT_COMMAND}\"\n";
        // The line dk types stands in the history for the command it ran.
        text +=
            "__dk_go_line() { local __dk_s=$?; __dk_go; if [ -n \"$__dk_c\" ]; then "
            "history -s -- \"$__dk_c\"; else history -d -1 2>/dev/null; fi; return $__dk_s; }\n";
        if (!write_file(rc, text)) return false;
        argv.insert(argv.end(), {"--rcfile", rc, "-i"});
    } else {
        // zsh reads $ZDOTDIR/.zshenv and .zshrc: dk's read the user's.
        auto user = getenv("ZDOTDIR");
        std::string userDir = user ? user : "";
        std::string restore = userDir.empty() ? std::string("unset ZDOTDIR\n")
                                              : "ZDOTDIR=" + shell_quote(userDir) + "\n";
        std::string zshenv =
            restore + "[ -r \"${ZDOTDIR:-$HOME}/.zshenv\" ] && . \"${ZDOTDIR:-$HOME}/.zshenv\"\n" +
            "__dk_zdotdir=\"${ZDOTDIR-}\"; ZDOTDIR=" + shell_quote(shell.folder) + "\n";
        std::string zshrc =
            "if [ -n \"$__dk_zdotdir\" ]; then ZDOTDIR=\"$__dk_zdotdir\"; else unset ZDOTDIR; fi\n"
            "[ -r \"${ZDOTDIR:-$HOME}/.zshrc\" ] && . \"${ZDOTDIR:-$HOME}/.zshrc\"\n" +
            hook_text() + "precmd_functions=(__dk_report $precmd_functions)\n" +
            "__dk_history() { [[ $1 != ' __dk_go_line'* ]]; }\n"
            "zshaddhistory_functions=(__dk_history $zshaddhistory_functions)\n" +
            "__dk_go_line() { local __dk_s=$?; __dk_go; [ -n \"$__dk_c\" ] && print -s -r -- "
            "\"$__dk_c\"; "
            "return $__dk_s; }\n";
        if (!write_file(shell.folder + "/.zshenv", zshenv) ||
            !write_file(shell.folder + "/.zshrc", zshrc))
            return false;
        argv.push_back("-i");
        env.push_back("ZDOTDIR=" + shell.folder);
    }
    return true;
}

void remove_folder() {
    if (shell.folder.empty()) return;
    for (const char* name : {"/bashrc", "/.zshenv", "/.zshrc"})
        unlink((shell.folder + name).c_str());
    rmdir(shell.folder.c_str());
    shell.folder.clear();
}

// Forgets a shell that has ended (or is being ended).
void drop_shell() {
    if (shell.master >= 0) close(shell.master);
    if (shell.report >= 0) close(shell.report);
    if (shell.commands >= 0) close(shell.commands);
    shell.master = shell.report = shell.commands = -1;
    shell.pid = -1;
    shell.reports.clear();
    remove_folder();
}

bool shell_ended() {
    if (shell.pid < 0) return true;
    int status;
    pid_t w = waitpid(shell.pid, &status, WNOHANG);
    return w == shell.pid || (w < 0 && errno == ECHILD);
}

// Hangs the shell up and waits a little for it.
void hang_up() {
    if (shell.pid < 0) return;
    pid_t pid = shell.pid;
    if (shell.master >= 0) close(shell.master); // the foreground job is hung up too
    shell.master = -1;
    kill(pid, SIGHUP);
    kill(pid, SIGCONT);
    int64_t deadline = monotonic_ms() + 500;
    int status;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (monotonic_ms() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(5000);
    }
    drop_shell();
}

void stop_at_exit() {
    if (shell.owner == getpid()) stop_subshell();
}

// Reads what the report pipe holds; true and the last whole report's figures when one came.
bool take_report(int& status, std::string& directory) {
    char buffer[4096];
    for (;;) {
        ssize_t got = read(shell.report, buffer, sizeof buffer);
        if (got > 0) {
            shell.reports.append(buffer, size_t(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        break;
    }
    bool found = false;
    size_t end;
    while ((end = shell.reports.find('\0')) != std::string::npos) {
        std::string one = shell.reports.substr(0, end);
        shell.reports.erase(0, end + 1);
        size_t blank = one.find(' ');
        if (blank == std::string::npos) continue;
        status = atoi(one.c_str());
        directory = one.substr(blank + 1);
        found = true;
    }
    return found;
}

// Finds the marker in a stream read in pieces: before gets the bytes ahead
// of it (or all that cannot be its start); after gets the bytes behind it.
bool scan_for(const std::string& mark, std::string& held, const char* data, size_t n,
              std::string& before, std::string& after) {
    held.append(data, n);
    size_t at = held.find(mark);
    if (at != std::string::npos) {
        before = held.substr(0, at);
        after = held.substr(at + mark.size());
        held.clear();
        return true;
    }
    size_t keep = std::min(held.size(), mark.size() - 1);
    while (keep > 0 && held.compare(held.size() - keep, keep, mark, 0, keep) != 0)
        keep--;
    before = held.substr(0, held.size() - keep);
    held.erase(0, held.size() - keep);
    return false;
}

// True when the keys typed are a lone Esc; other keys are kept in typed.
bool esc_typed(int in, std::string& typed) {
    char keys[64];
    ssize_t got = read(in, keys, sizeof keys);
    if (got == 1 && keys[0] == 0x1B) return true;
    if (got > 0) typed.append(keys, size_t(got));
    return false;
}

// Starts the shell and waits for its first report; false when it cannot be
// had (cancelled set when Esc was typed). Other keys typed go to typed.
bool start_shell(const termios& cooked, const winsize& size, bool& cancelled, std::string& typed) {
    std::string program = subshell_program();
    if (program.empty()) return false;
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dk-shell.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (!mkdtemp(name.data())) return false;
    shell.folder = name.data();
    shell.token = random_token();
    std::vector<std::string> argv, extra;
    int reportPipe[2] = {-1, -1}, commandPipe[2] = {-1, -1}, errorPipe[2] = {-1, -1};
    char slaveName[128];
    if (!write_rc_files(program, argv, extra) || pipe2(reportPipe, O_CLOEXEC) != 0 ||
        pipe2(commandPipe, O_CLOEXEC) != 0 || pipe2(errorPipe, O_CLOEXEC) != 0 ||
        (shell.master = open_pty_master(slaveName, sizeof slaveName)) < 0) {
        for (int fd : {reportPipe[0], reportPipe[1], commandPipe[0], commandPipe[1], errorPipe[0],
                       errorPipe[1]})
            if (fd >= 0) close(fd);
        drop_shell();
        return false;
    }
    shell.report = reportPipe[0];
    shell.commands = commandPipe[1];
    fcntl(shell.report, F_SETFL, O_NONBLOCK);
    std::vector<std::string> envText;
    for (char** e = environ; *e; e++) {
        bool replaced = false;
        for (const std::string& x : extra)
            replaced |= strncmp(*e, x.c_str(), x.find('=') + 1) == 0;
        if (!replaced) envText.push_back(*e);
    }
    envText.insert(envText.end(), extra.begin(), extra.end());
    std::vector<char*> envp;
    for (std::string& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(errorPipe[0]);
        // dup2 leaves the shell's ends open across exec.
        if (dup2(reportPipe[1], reportFd) < 0 || dup2(commandPipe[0], commandFd) < 0) _exit(127);
        exec_on_slave(slaveName, cooked, size, argv, envp.data(), false, errorPipe[1]);
    }
    close(errorPipe[1]);
    close(reportPipe[1]);
    close(commandPipe[0]);
    int err = 0;
    if (pid > 0) {
        ssize_t n;
        do
            n = read(errorPipe[0], &err, sizeof err);
        while (n < 0 && errno == EINTR);
        if (n != sizeof err) err = 0;
    }
    close(errorPipe[0]);
    if (pid < 0 || err != 0) {
        if (pid > 0) waitpid(pid, nullptr, 0);
        drop_shell();
        return false;
    }
    shell.pid = pid;
    if (shell.owner != getpid()) {
        shell.owner = getpid();
        if (!shell.exitHook) atexit(stop_at_exit);
        shell.exitHook = true;
    }
    // Up to its first prompt: what it writes is not shown; a cursor
    // position request is answered so that an rc file asking goes on.
    int64_t deadline = monotonic_ms() + startMs;
    std::string seen;
    int status;
    std::string directory;
    while (monotonic_ms() < deadline) {
        if (take_report(status, directory)) {
            remove_folder(); // the rc files have been read
            return true;
        }
        if (shell_ended()) break;
        pollfd fds[3] = {
            {shell.master, POLLIN, 0}, {shell.report, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (poll(fds, 3, 50) <= 0) continue;
        if (fds[2].revents & POLLIN && esc_typed(STDIN_FILENO, typed)) {
            cancelled = true;
            break;
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            ssize_t got = read(shell.master, buffer, sizeof buffer);
            if (got <= 0) continue;
            seen.append(buffer, size_t(got));
            size_t at;
            while ((at = seen.find("\033[6n")) != std::string::npos) {
                write_all(shell.master, "\033[1;1R", 6);
                seen.erase(0, at + 4);
            }
            if (seen.size() > 8) seen.erase(0, seen.size() - 8);
        }
    }
    hang_up();
    return false;
}

// Reads and drops what the shell wrote while no command ran (its prompt).
void drain_master() {
    char buffer[4096];
    pollfd p = {shell.master, POLLIN, 0};
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
        if (read(shell.master, buffer, sizeof buffer) <= 0) break;
    }
}

} // namespace

std::string subshell_kind(const std::string& shellProgram) {
    size_t slash = shellProgram.rfind('/');
    std::string base = slash == std::string::npos ? shellProgram : shellProgram.substr(slash + 1);
    if (base == "bash" || base == "zsh") return base;
    return "";
}

std::string subshell_program() {
    const char* program = getenv("SHELL");
    if (!program || subshell_kind(program).empty()) return "";
    return program;
}

pid_t subshell_pid() {
    return shell.pid;
}

void stop_subshell() {
    hang_up();
}

namespace {

void show(const std::string& bytes, ScreenPicture& picture) {
    write_all(STDOUT_FILENO, bytes.data(), bytes.size());
    picture_feed(picture, bytes.data(), bytes.size());
}

// The terminal is the shell's until Ctrl-O is typed at its prompt or it
// ends; tail is what it wrote after its last report, typed the keys that
// came before it was there. Its markers are taken
// out and its reports keep run.directory up to date.
void live_phase(std::string tail, std::string typed, ScreenPicture& picture, winsize& size,
                SubshellRun& run) {
    std::string endMark = marker('e'), held, before, rest;
    bool atPrompt = true;
    char buffer[8192];
    auto take_output = [&](std::string chunk) {
        for (;;) {
            bool found = scan_for(endMark, held, chunk.data(), chunk.size(), before, rest);
            show(before, picture);
            if (!found) return;
            atPrompt = true;
            int status;
            take_report(status, run.directory);
            chunk = rest;
        }
    };
    // Ctrl-O at the prompt ends it; true when that came.
    auto give_keys = [&](const char* keys, size_t count) {
        for (size_t i = 0; i < count; i++) {
            if (keys[i] == 0x0F && atPrompt) {
                // A line half typed is dropped, so that the next command stands alone.
                write_all(shell.master, keys, i);
                write_all(shell.master, "\005\025", 2);
                return true;
            }
            if (keys[i] == '\r' || keys[i] == '\n') atPrompt = false;
        }
        write_all(shell.master, keys, count);
        return false;
    };
    take_output(tail);
    if (give_keys(typed.data(), typed.size())) return;
    for (;;) {
        if (shell_ended()) {
            run.ended = true;
            pollfd p = {shell.master, POLLIN, 0};
            ssize_t got;
            while (poll(&p, 1, 20) > 0 && (got = read(shell.master, buffer, sizeof buffer)) > 0)
                take_output(std::string(buffer, size_t(got)));
            return;
        }
        pollfd fds[2] = {{shell.master, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        int n = poll(fds, 2, 50);
        if (n < 0 && errno != EINTR) return;
        if (n <= 0) {
            winsize now = {};
            if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &now) == 0 && now.ws_row &&
                (now.ws_row != size.ws_row || now.ws_col != size.ws_col)) {
                size = now;
                ioctl(shell.master, TIOCSWINSZ, &size);
            }
            continue;
        }
        if (fds[1].revents & POLLIN) {
            ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got > 0 && give_keys(buffer, size_t(got))) return;
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t got = read(shell.master, buffer, sizeof buffer);
            if (got > 0)
                take_output(std::string(buffer, size_t(got)));
            else if (got == 0 || (errno != EINTR && errno != EAGAIN))
                usleep(10000); // the shell is going: waitpid tells next round
        }
    }
}

// Moves the shell to directory and runs command there, or with live set
// and no command gives it the terminal (see live_phase).
SubshellRun talk(const std::string& command, const std::string& directory, ScreenPicture& picture,
                 bool live) {
    SubshellRun run;
    const int in = STDIN_FILENO, out = STDOUT_FILENO;
    termios cooked;
    if (tcgetattr(in, &cooked) != 0) return run;
    winsize size = {};
    if (ioctl(out, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) {
        size.ws_row = uint16_t(picture.rows);
        size.ws_col = uint16_t(picture.cols);
    }
    if (shell.pid >= 0 && shell_ended()) {
        drop_shell();
        run.replaced = true;
    }
    struct sigaction ignore = {}, oldInt, oldQuit;
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    termios raw = cooked;
    cfmakeraw(&raw);
    tcsetattr(in, TCSANOW, &raw);
    auto finish = [&] {
        tcsetattr(in, TCSADRAIN, &cooked);
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGQUIT, &oldQuit, nullptr);
        return run;
    };
    std::string typed; // keys that came before the command or the live shell was there
    if (shell.pid < 0 && !start_shell(cooked, size, run.cancelled, typed)) return finish();
    ioctl(shell.master, TIOCSWINSZ, &size);
    drain_master();
    int status = 0;
    std::string ignored;
    take_report(status, ignored);
    std::string handed = directory + '\0' + command + '\0';
    if (!write_all(shell.commands, handed.data(), handed.size())) return finish();
    std::string line = live ? " __dk_go_line\r" : " __dk_go_line; eval \"$__dk_c\"\r";
    write_all(shell.master, line.data(), line.size());
    // The command begins with the start marker; what comes before is the
    // line's echo. It ends with the end marker; the prompt comes after.
    std::string startMark = marker('s'), endMark = marker('e');
    std::string held, before, after;
    bool begun = false, exited = false;
    int64_t deadline = monotonic_ms() + beginMs;
    char buffer[8192];
    for (;;) {
        if (!begun && monotonic_ms() > deadline) {
            hang_up();
            run.cancelled = true;
            return finish();
        }
        // When the shell has ended, what it wrote last still counts.
        if (!exited) exited = shell_ended();
        pollfd fds[2] = {{shell.master, POLLIN, 0}, {exited ? -1 : in, POLLIN, 0}};
        int n = poll(fds, 2, exited ? 20 : 50);
        if (n < 0 && errno != EINTR) break;
        if (n == 0 && exited) break;
        if (n <= 0) {
            winsize now = {};
            if (ioctl(out, TIOCGWINSZ, &now) == 0 && now.ws_row &&
                (now.ws_row != size.ws_row || now.ws_col != size.ws_col)) {
                size = now;
                ioctl(shell.master, TIOCSWINSZ, &size);
            }
            continue;
        }
        if (fds[1].revents & POLLIN) {
            ssize_t got = read(in, buffer, sizeof buffer);
            if (!begun && got == 1 && buffer[0] == 0x1B) {
                hang_up();
                run.cancelled = true;
                return finish();
            }
            // Keys typed ahead wait for the command.
            if (got > 0) typed.append(buffer, size_t(got));
            if (begun && !live && !typed.empty()) {
                write_all(shell.master, typed.data(), typed.size());
                typed.clear();
            }
        }
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t got = read(shell.master, buffer, sizeof buffer);
        if (got <= 0) {
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (exited) break;
            usleep(10000); // the shell is going: waitpid tells next round
            continue;
        }
        if (!begun) {
            if (!scan_for(startMark, held, buffer, size_t(got), before, after)) continue;
            begun = true;
            run.result.started = true;
            held.clear();
            if (!live && !typed.empty()) write_all(shell.master, typed.data(), typed.size());
            if (!live) typed.clear();
        } else {
            after.assign(buffer, size_t(got));
        }
        bool done = scan_for(endMark, held, after.data(), after.size(), before, ignored);
        show(before, picture);
        if (done) break;
    }
    run.result.started = begun;
    run.cancelled = !begun;
    if (exited) {
        run.ended = true;
        drop_shell();
        return finish();
    }
    // The report was written before the end marker.
    std::string shellDirectory;
    if (take_report(status, shellDirectory)) {
        run.result.exitCode = status;
        run.directory = shellDirectory;
    }
    if (live) {
        live_phase(ignored, typed, picture, size, run);
        if (run.ended) drop_shell();
    }
    return finish();
}

} // namespace

SubshellRun run_in_subshell(const std::string& command, const std::string& directory,
                            ScreenPicture& picture) {
    return talk(command, directory, picture, false);
}

SubshellRun live_subshell(const std::string& directory, ScreenPicture& picture) {
    return talk("", directory, picture, true);
}
