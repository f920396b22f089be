// Running a command: the commands handled inside, new sessions, and the
// command processor in this terminal with the panels taken off the screen.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/run.h"
#include "config/settings.h"
#include "core/base/strings.h"
#include "core/base/utf8.h"
#include "panels/directory.h"
#include "panels/navigate.h"
#include "panels/remote_drives.h"
#include "platform/codepage.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/pty_run.h"
#include "platform/screen_picture.h"
#include "platform/subshell.h"
#include "platform/term.h"
#include "terminal/screen.h"
#include "ui/clock.h"
#include "ui/window.h"

RunResult (*command_runner)(const std::string&) = run_and_wait;

namespace {

// Terminal colour numbers of the low three attribute bits.
const int colourTable[8] = {30, 34, 32, 36, 31, 35, 33, 37};

// "/f", "/win": a slash and up to three letters that name no host file.
bool is_switch_word(const std::string& word) {
    if (word.size() < 2 || word.size() > 4 || word[0] != '/') return false;
    for (size_t i = 1; i < word.size(); i++)
        if (!isalpha(uint8_t(word[i]))) return false;
    std::string program;
    FileInfo info;
    return !to_program_path(word, program) || query_path_info(program, info) != 0;
}

// The first word of a command (up to the first blank).
std::string first_word(const std::string& command, size_t& end) {
    size_t start = 0;
    while (start < command.size() && command[start] == ' ')
        start++;
    end = command.find(' ', start);
    if (end == std::string::npos) end = command.size();
    return command.substr(start, end - start);
}

// "cd": the panel goes to the directory the argument names.
void change_to(Panel* ps, int side, const std::string& target) {
    Panel& p = ps[side];
    if (target.size() >= sizeof p.path) {
        message_box("Path too long", target.c_str(), 0);
        return;
    }
    set_current_drive(target[0]);
    set_current_directory(target);
    snprintf(p.path, sizeof p.path, "%s", target.c_str());
    p.cursorRow = p.top = 0;
    p.type = TYPE_FILES;
    change_directory(ps, side, "", false);
    p.depth = -1;
}

// The sequence that writes the program's output in the command line's colours.
std::string colour_sequence(uint8_t attribute) {
    // The default white on black is the terminal's own default colours.
    if (attribute == 0x07) return "\033[0m";
    char text[32];
    snprintf(text, sizeof text, "\033[0;%d;%d;%dm", colourTable[attribute & 7],
             colourTable[(attribute >> 4) & 7] + 10, (attribute & 8) ? 1 : 22);
    return text;
}

// The picture starts as the screen: the echo line on the second-last row,
// the cursor at the start of the cleared last row.
void start_picture(ScreenPicture& picture, uint8_t colour, const std::string& echo) {
    picture_reset(picture, rows, columns, colour, term_codepage());
    for (int row = 0; row < rows; row++)
        read_cells(row, 0, &picture.cells[size_t(row) * size_t(columns)], columns);
    Cell blank = make_cell(' ', colour);
    for (int row = rows - 2; row < rows; row++) {
        if (row < 0) continue;
        Cell* line = &picture.cells[size_t(row) * size_t(columns)];
        std::fill(line, line + columns, blank);
        if (row == rows - 2)
            for (size_t c = 0; c < echo.size() && int(c) < columns; c++)
                line[c] = make_cell(uint8_t(echo[c]), colour);
    }
    picture.row = std::max(0, rows - 1);
    picture.col = 0;
}

// The panel goes where the shell's directory went.
void follow_shell(Panel* ps, int side, const std::string& directory) {
    std::string host, program;
    if (directory.empty() || (to_host_path(ps[side].path, host) == 0 && host == directory)) return;
    if (to_program_path(directory, program)) change_to(ps, side, program);
}

// The echo line for the terminal: control characters of names are shown, not obeyed.
std::string printable(std::string text) {
    for (char& c : text)
        if (uint8_t(c) < 0x20 || c == 0x7F) c = '?';
    return text;
}

void start_in_session(const std::string& command) {
    if (command.empty()) return;
    int rc = start_session(command);
    if (rc != 0) message_box("Cannot start the session", command.c_str(), 0);
}

} // namespace

bool split_start_prefix(const std::string& command, std::string& rest) {
    size_t end;
    std::string word = first_word(command, end);
    if (strcasecmp(word.c_str(), "start") != 0) return false;
    size_t i = end;
    for (;;) {
        while (i < command.size() && command[i] == ' ')
            i++;
        size_t next = command.find(' ', i);
        if (next == std::string::npos) next = command.size();
        if (i >= command.size() || !is_switch_word(command.substr(i, next - i))) break;
        i = next;
    }
    rest = command.substr(i);
    trim_blanks(rest);
    return true;
}

std::string host_program_for(const std::string& command) {
    size_t end;
    std::string word = first_word(command, end);
    std::string program;
    if (strcasecmp(word.c_str(), "e") == 0) {
        for (const char* var : {"VISUAL", "EDITOR"})
            if (auto v = get_env(var); v && !v->empty()) {
                program = *v;
                break;
            }
        if (program.empty()) program = "vi";
    } else if (strcasecmp(word.c_str(), "list") == 0) {
        auto v = get_env("PAGER");
        program = v && !v->empty() ? *v : "less";
    } else {
        return command;
    }
    return program + command.substr(end);
}

std::string manual_command(const std::string& manualSetting) {
    std::string page = manualSetting;
    trim_blanks(page);
    if (page.size() >= 2 && page[1] == ':') {
        std::string host;
        if (to_host_path(page, host) == 0) page = host;
    }
    if (page.empty()) page = program_data_file("dk.inf");
    if (page.size() > 4 && strcasecmp(page.c_str() + page.size() - 4, ".inf") == 0)
        page = page.substr(0, page.size() - 4) + ".1";
    if (!page.empty() && page[0] == '/') {
        std::string program;
        FileInfo info;
        if (to_program_path(page, program) && query_path_info(program, info) == 0 &&
            !(info.attributes & ATTR_DIRECTORY))
            return "man -l " + shell_word(page);
        return "man dk";
    }
    return "man " + shell_word(page);
}

namespace {

// Takes the clock and the panels off the screen: what is beneath them shows.
bool uncover_screen() {
    bool clockWasOpen = take_panels_down();
    set_output_window(1, 1, columns, rows);
    set_attribute(settings.colours[COLOUR_COMMAND_LINE]);
    return clockWasOpen;
}

// Makes picture the screen beneath the panels (its last two rows kept free for
// the command line and the key bar) and puts the panels and the clock back.
void cover_screen_again(ScreenPicture& picture, Panel* ps, int side, bool clockWasOpen) {
    int keep = 0;
    for (int k = 1; k <= 2; k++)
        if (picture_row_text(picture, picture.rows - k).find_first_not_of(' ') != std::string::npos)
            keep = std::max(keep, 3 - k);
    if (keep) picture_feed(picture, keep == 2 ? "\033[2S" : "\033[1S", 4);
    for (int row = 0; row < rows - 2 && row < picture.rows - 2; row++)
        write_cells_at(row, 0, &picture.cells[size_t(row) * size_t(picture.cols)],
                       std::min(int(columns), picture.cols));
    for (int i = 0; i < 2; i++)
        ps[i].rereadPending = true;
    put_panels_back(clockWasOpen);
    activate_panel(ps, side);
}

// After a run on the terminal: the closing text written (when the terminal
// is ours) and kept in the picture, the full screen back, the panels over
// the picture again, and the panel where the shell was left.
void back_from_terminal(ScreenPicture& picture, const std::string& after, bool terminal, Panel* ps,
                        int side, bool clockWasOpen, const std::string& shellDirectory) {
    if (terminal) {
        fputs((after + "\033[0m").c_str(), stdout);
        fflush(stdout);
    }
    for (char c : after)
        picture_feed(picture, c == '\n' ? "\r\n" : &c, c == '\n' ? 2 : 1);
    term_resume();
    query_video_mode();
    // The last two rows stay the command line's and the key bar's.
    cover_screen_again(picture, ps, side, clockWasOpen);
    follow_shell(ps, side, shellDirectory);
}

// The echo line of a command that runs elsewhere, written beneath the panels.
void echo_beneath(const std::string& echo, Panel* ps, int side) {
    if (echo.empty()) return;
    bool clockWasOpen = uncover_screen();
    ScreenPicture picture;
    start_picture(picture, settings.colours[COLOUR_COMMAND_LINE], echo);
    picture_feed(picture, "\r\n\r\n", 4); // as after a command that wrote nothing
    cover_screen_again(picture, ps, side, clockWasOpen);
}

} // namespace

CommandOutcome run_in_terminal(const std::string& command, Panel* ps, int side,
                               const std::string& echo) {
    CommandOutcome outcome;
    bool clockWasOpen = uncover_screen();
    uint8_t colour = settings.colours[COLOUR_COMMAND_LINE];
    // The screen beneath the panels, with the echo line, is what the command writes on.
    ScreenPicture picture;
    start_picture(picture, colour, echo);
    term_flush();
    bool terminal = term_is_open();
    term_suspend();
    if (terminal) {
        fputs(colour_sequence(colour).c_str(), stdout);
        if (!echo.empty()) printf("%s\n", printable(echo).c_str());
        fflush(stdout);
    }
    RunResult r;
    SubshellRun shellRun;
    bool inShell = terminal && settings.subshell && !subshell_program().empty();
    std::string note;
    if (inShell) {
        std::string directory;
        if (to_host_path(ps[side].path, directory) != 0) directory = current_host_directory();
        shellRun = run_in_subshell(command, directory, picture);
        r = shellRun.result;
        if (shellRun.replaced) note += "\n[the shell had ended: a new one was started]";
        if (shellRun.ended) note += "\n[the shell ended: a new one starts with the next command]";
        if (shellRun.cancelled) {
            note += "\n[the shell did not take the command: it was not run]";
            r.started = true;
        } else if (!r.started) {
            note += "\n[no shell could be started: the command ran on its own]";
        }
    }
    if (!r.started && terminal) r = run_on_pty(command, picture);
    if (!r.started) r = command_runner(command);
    outcome.started = r.started;
    outcome.error = r.error;
    outcome.exitCode = r.exitCode;
    outcome.signal = r.signal;
    std::string after = note.empty() ? note : note + "\n";
    if (r.started && r.signal != 0)
        after += "\n[ended by signal " + std::to_string(r.signal) + "]\n";
    if (!echo.empty()) after += "\n\n";
    if (picture.alternate) picture_feed(picture, "\033[?1049l", 8);
    back_from_terminal(picture, after, terminal, ps, side, clockWasOpen, shellRun.directory);
    if (!r.started) {
        char code[32];
        snprintf(code, sizeof code, " (error %d)", r.error);
        std::string line2 = command_processor().program + code;
        message_box("Cannot run the command processor", line2.c_str(), 0);
    }
    return outcome;
}

namespace {

// What makes the terminal's screen show the picture, colours and cursor too:
// echo lines of commands run elsewhere stand only in the picture.
std::string picture_sequence(const ScreenPicture& picture) {
    std::string out = "\033[0m\033[H\033[2J";
    int current = -1;
    for (int row = 0; row < picture.rows; row++) {
        out += "\033[" + std::to_string(row + 1) + ";1H";
        for (int col = 0; col < picture.cols; col++) {
            Cell c = picture_cell(picture, row, col);
            if (cell_is_tail(c)) continue;
            if (cell_attr(c) != current) {
                current = cell_attr(c);
                out += colour_sequence(uint8_t(current));
            }
            uint8_t byte = cell_char(c);
            if (cell_is_unicode(c))
                cell_unicode_text(c, out);
            else if (byte >= 0x80 && utf8_mode())
                out += codepage_text_to_utf8(picture.codepage, std::string(1, char(byte)));
            else
                out += char(byte < 0x20 || byte == 0x7F ? ' ' : byte);
        }
    }
    return out + "\033[0m\033[" + std::to_string(picture.row + 1) + ";" +
           std::to_string(picture.col + 1) + "H";
}

} // namespace

bool live_shell_ready(const Panel* ps) {
    return settings.subshell && term_is_open() && !subshell_program().empty() && ps;
}

void live_shell(Panel* ps, int side) {
    bool clockWasOpen = uncover_screen();
    ScreenPicture picture;
    start_picture(picture, settings.colours[COLOUR_COMMAND_LINE], "");
    term_flush();
    bool terminal = term_is_open();
    term_suspend();
    if (terminal) {
        fputs(picture_sequence(picture).c_str(), stdout);
        fflush(stdout);
    }
    std::string directory;
    if (to_host_path(ps[side].path, directory) != 0) directory = current_host_directory();
    SubshellRun run = live_subshell(directory, picture);
    std::string after = "\n";
    if (run.replaced) after += "[the shell had ended: a new one was started]\n";
    if (run.ended) after += "[the shell ended: a new one starts with the next command]\n";
    if (run.cancelled || !run.result.started) after += "[no shell could be had]\n";
    back_from_terminal(picture, after, terminal, ps, side, clockWasOpen, run.directory);
}

int run_command(const std::string& command, Panel* ps, int side, const std::string& echo) {
    if (!ps || side < 0 || side > 1) return -1;
    Panel& p = ps[side];
    const char* text = command.c_str();
    if (wildcard_match("cd[\\. ]*", text)) {
        change_to(ps, side, resolve_cd(text + 2, p));
        return 0;
    }
    if (wildcard_match("?:", text)) {
        if (set_drive(ps, side, text[0], 1) == 0) set_current_drive(text[0]);
        return 0;
    }
    if (run_remote_command(command, side)) return 0;
    if (wildcard_match("vcd", text) || wildcard_match("vcd[\\ ]*", text)) {
        visual_cd(command, ps, side);
        set_current_drive(p.path[0]);
        set_current_directory(p.path);
        return 0;
    }
    std::string rest;
    if (split_start_prefix(command, rest)) {
        echo_beneath(echo, ps, side);
        start_in_session(host_program_for(rest));
        return 0;
    }
    CommandOutcome o = run_in_terminal(host_program_for(command), ps, side, echo);
    return o.started ? 0 : -1;
}

void run_with_setting(const char* setting, const char* name, const char* echo, Panel* ps,
                      int side) {
    std::string command = setting ? setting : "";
    expand_command(command, name, ps, side, false);
    run_command(command, ps, side, echo ? echo : "");
}

void run_manual(Panel* ps, int side) {
    std::string command = manual_command(settings.manual ? settings.manual : "");
    // Without a desktop or tmux a detached session shows nothing: use this terminal.
    if (session_kind() == SessionKind::Background) {
        if (ps) run_in_terminal(command, ps, side, "");
        return;
    }
    start_session(command);
}
