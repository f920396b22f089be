// Start-up and shut-down of the program, and the break question.
#include "core/app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

// Under AddressSanitizer the leak check runs at every end of the program.
#if defined(__SANITIZE_ADDRESS__)
#define DK_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DK_LEAK_CHECK 1
#endif
#endif
#ifdef DK_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

#include "commands/history.h"
#include "config/ini.h"
#include "config/settings.h"
#include "core/app/hooks.h"
#include "core/app/main_loop.h"
#include "core/base/globals.h"
#include "core/base/pool.h"
#include "core/base/utf8.h"
#include "editor/session.h"
#include "help/help.h"
#include "panels/directory.h"
#include "panels/draw.h"
#include "panels/panel.h"
#include "panels/sort.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/term.h"
#include "terminal/input.h"
#include "terminal/screen.h"
#include "ui/clock.h"
#include "ui/window.h"
#include "viewer/viewer.h"

// on_resize only sets this; run_program installs on_resize as resize_hook.
bool relayoutPending = false;

namespace {

void on_resize() {
    relayoutPending = true;
}

// Installed as idle_hook. now and idleStart are in seconds, and lastClock persists across calls,
// so the clock is redrawn once per new second or on the first poll.
void on_idle(int64_t now, int64_t& idleStart) {
    static int64_t lastClock = 0;
    // Each wait starts by drawing the clock: something may have covered it.
    if (settings.clock && (now != lastClock || inputState.firstPoll)) {
        draw_clock();
        lastClock = now;
    }
    // The saver is off when saver is 0 or the session is windowed. It runs when whole idle minutes
    // reach the setting: with saver 5, 300 idle seconds give 300 / 60 = 5. Afterwards idleStart
    // restarts at the current time.
    if (settings.saver != 0 && !windowedSession && (now - idleStart) / 60 >= settings.saver) {
        run_saver();
        idleStart = time(nullptr);
    }
}

// Installed as the settings save hook: each side's showing flag, style and type are copied in
// before saving. With no panels allocated, s is left unchanged.
void take_panels_into_settings(Settings& s) {
    if (!panels) return;
    s.leftshowing = panels[0].showing;
    s.rightshowing = panels[1].showing;
    s.leftstyle = panels[0].style;
    s.rightstyle = panels[1].style;
    s.lefttype = panels[0].type;
    s.righttype = panels[1].type;
}

void build_date_format() {
    DateOrder order;
    char sep;
    country_date_format(order, sep);
    // Each doubled %% leaves one literal %, so a separator of '.' gives "%02d.%02d.%02d". The
    // order is stored as its int value.
    snprintf(dateFormat, sizeof dateFormat, "%%02d%c%%02d%c%%02d", sep, sep);
    dateOrder = int(order);
}

bool is_directory_path(const char* path) {
    // Null or empty paths are never directories, and a failed query counts as not one.
    if (!path || !path[0]) return false;
    FileInfo info;
    return query_path_info(path, info) == 0 && (info.attributes & ATTR_DIRECTORY);
}

constexpr const char* VERSION_TEXT = "dk 1.21\n";
constexpr const char* USAGE_TEXT =
    "Usage: dk [DIR [DIR2]] [INIFILE]\n"
    "       dk /E FILE | /V FILE\n"
    "A full-screen, dual-panel file manager.\n"
    "  DIR, DIR2    open the left (and the right) panel in these directories\n"
    "  INIFILE      read and save the settings in this file instead of dk.ini\n"
    "  /E FILE      edit FILE and end\n"
    "  /V FILE      view FILE and end\n"
    "  --help       show this text and end\n"
    "  --version    show the version and end\n";

// A host directory named on the command line (absolute or relative to the
// working directory), as a program path; "" when the argument names none.
std::string directory_argument(const char* arg) {
    // For example "src" with working directory /tmp becomes /tmp/src before conversion. A failed
    // conversion or a path that is not a directory gives "".
    if (!arg || !arg[0]) return "";
    std::string host = arg;
    if (host[0] != '/') {
        std::string cwd = current_host_directory();
        if (cwd.empty()) return "";
        host = cwd + "/" + host;
    }
    std::string program;
    if (!to_program_path(host, program) || !is_directory_path(program.c_str())) return "";
    return program;
}

// After a switch's tool: the whole screen, cursor in column 1 of the last row.
[[noreturn]] void end_after_switch() {
    set_output_window(1, 1, columns, rows);
    move_cursor(1, rows);
    set_cursor_size(10);
    end_program(0);
}

} // namespace

void handle_break() {
    // During a file operation the break only records a cancel request. Otherwise the static flag
    // keeps a second break from opening another question while one is open.
    if (operationState != OP_IDLE) {
        operationState = OP_CANCEL_REQUESTED;
        return;
    }
    static bool inside = false;
    if (inside) return;
    inside = true;
    ScreenState saved;
    save_screen_state(saved);
    set_cursor_size(0);
    int answer;
    do {
        term_flush_input();
        // The & 0x5F clears the lowercase bit, so 'y' and 'Y' both read 'Y' and Enter (13) stays
        // 13. A zero result flushes input and asks again. Any other answer restores the saved
        // screen and clears the flag.
        answer = message_box("Terminate RO/2 ?", "", 1) & 0x5F;
    } while (answer == 0);
    if (answer == 'Y' || answer == 13) end_program(3);
    restore_screen_state(saved);
    inside = false;
}

int run_program(int argc, char** argv) {
    // Hooks, the pool and the panels are set up before the arguments are read. So even --help,
    // which returns before the terminal opens, runs after them.
    install_hooks();
    programArgc = argc;
    programArgv = argv;
    pool_init();
    allocate_panels();
    operationState = OP_IDLE;
    // Long options as Linux programs have them.
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0) {
            fputs(USAGE_TEXT, stdout);
            return 0;
        }
        if (strcmp(argv[i], "--version") == 0) {
            fputs(VERSION_TEXT, stdout);
            return 0;
        }
        // Every argument is scanned, so an unknown "--" option anywhere stops start-up with status
        // 2.
        if (strncmp(argv[i], "--", 2) == 0) {
            fprintf(stderr, "dk: unknown option %s\nTry 'dk --help'.\n", argv[i]);
            return 2;
        }
    }
    // Leading directories open the panels there; what follows is as before.
    std::string panelDirs[2];
    int argAt = 1;
    for (int i = 0; i < 2 && argAt < argc; i++) {
        // A two-byte argument starting with '/' counts as a switch and ends the scan. So does the
        // first argument that is not a directory; at most two directories are taken.
        bool onlySwitch = strlen(argv[argAt]) == 2 && argv[argAt][0] == '/';
        std::string dir = onlySwitch ? "" : directory_argument(argv[argAt]);
        if (dir.empty()) break;
        panelDirs[i] = dir;
        argAt++;
    }
    if (argAt > 1) {
        // Consumed directories are dropped by copying argv[0] into the last one's slot and
        // advancing argv. With "dk a b x.ini" argAt is 3, argv moves by 2, and x.ini becomes
        // argv[1] with argc 2.
        argv[argAt - 1] = argv[0];
        argv += argAt - 1;
        argc -= argAt - 1;
    }
    // A switch without its file name, or an unknown switch, ends at once.
    const char* first = argc > 1 ? argv[1] : nullptr;
    char sw = 0;
    // /E or /V needs a file name after it (argc of at least 3), or the program ends with status 1.
    // Any other switch prints its text and ends with status 0.
    if (first && is_switch_argument(first)) {
        sw = char(tolower(uint8_t(first[1])));
        if (sw == 'e' || sw == 'v') {
            if (argc < 3) {
                fputs("No file specified\n", stdout);
                fflush(stdout);
                return 1;
            }
        } else {
            printf("Invalid switch: %s", first);
            fflush(stdout);
            return 0;
        }
    }
    windowedSession = windowed_session();
    clear_stored_paths(storedPaths);
    if (term_locale_is_utf8()) term_set_codepage(CODEPAGE_UTF8);
    if (!term_open()) {
        fputs("dk needs a terminal\n", stderr);
        return 1;
    }
    // The hooks are installed only once term_open has succeeded; terminate ends with status 3,
    // like a confirmed break.
    idle_hook = on_idle;
    resize_hook = on_resize;
    break_hook = handle_break;
    terminate_hook = [] { end_program(3); };
    query_video_mode();
    {
        std::string exeDir = executable_directory();
        // The settings are located from the executable's directory, or from argv[0] when that is
        // unknown. The first remaining argument names the settings file unless it is a switch.
        std::string program = exeDir.empty() ? std::string(argv[0]) : exeDir + "/dk";
        set_settings_location(program.c_str(), first && is_switch_argument(first) ? nullptr : first,
                              user_config_dir().c_str());
    }
    set_settings_save_hook(take_panels_into_settings);
    SettingsLoadResult loaded = load_settings(false, rows, columns);
    for (const std::string& m : loaded.messages)
        message_box(m.c_str(), "", 0);
    set_filter(panels[0], settings.leftfilter);
    set_filter(panels[1], settings.rightfilter);
    // When loading asks for another row count the mode is set; the query after it makes rows and
    // columns match what the terminal gives.
    if (loaded.changeVideoMode) set_video_mode(loaded.wantedRows);
    query_video_mode();
    clear_history();
    load_history();
    load_help();
    build_date_format();
    if (settings.codepage) term_set_codepage(settings.codepage);

    if (sw == 'e' || sw == 'v') {
        // A host path becomes a program path; other names stay as passed
        // (relative ones are taken from the current directory).
        std::string name = argv[2];
        std::string program;
        // Only an absolute name that converts is replaced. end_after_switch ends the program, so
        // /E and /V never reach the panel set-up below.
        if (name[0] == '/' && to_program_path(name, program)) name = program;
        if (sw == 'e')
            edit_file(name.c_str());
        else
            view_file(name.c_str());
        end_after_switch();
    }

    std::string start;
    // A failed query of the current directory falls back to a fixed root path.
    if (query_current_directory(0, start) != 0) start = "C:\\";
    for (int i = 0; i < 2; i++) {
        const char* setting = i == 0 ? settings.left : settings.right;
        std::string path = start;
        // Each side starts in the current directory unless its saved setting names a directory,
        // made full when that succeeds. A directory from the command line overrides both, and
        // snprintf cuts the result to fit.
        if (is_directory_path(setting)) {
            std::string full;
            path = full_program_path(setting, full) == 0 ? full : setting;
        }
        if (!panelDirs[i].empty()) path = panelDirs[i];
        snprintf(panels[i].path, sizeof panels[i].path, "%s", path.c_str());
    }
    initialise_panel(0);
    initialise_panel(1);
    for (int i = 0; i < 2; i++) {
        Panel& p = panels[i];
        // Only file panels in tree style read their directory here, and they are opened only if
        // showing.
        if (p.type == TYPE_FILES && p.style == STYLE_TREE) {
            read_directory(p);
            if (p.showing) open_panel(i);
        }
    }
    // The left side is active unless it is hidden; then the right one is, even if it is hidden
    // too.
    activePanel = panels[0].showing ? 0 : 1;
    activate_panel(panels, activePanel);
    if (desktop_present()) term_set_title("Dirdeck/2 V1.21");
    loop.line.text[0] = 0;
    if (settings.clock) open_clock();

    run_main_loop();

    // term_fill counts rows from 0, so rows - 2 and rows - 1 are the last two rows. move_cursor
    // counts from 1, so (1, rows) is column 1 of the last row.
    if (settings.autosave) save_settings();
    take_panels_down();
    set_output_window(1, 1, columns, rows);
    set_attribute(settings.colours[COLOUR_COMMAND_LINE]);
    term_fill(rows - 2, 0, make_cell(' ', settings.colours[COLOUR_COMMAND_LINE]), columns);
    term_fill(rows - 1, 0, make_cell(' ', settings.colours[COLOUR_COMMAND_LINE]), columns);
    move_cursor(1, rows);
    end_program(0);
}
