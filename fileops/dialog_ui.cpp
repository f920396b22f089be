// Windows and boxes of the file operations.
#include "fileops/dialog_ui.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/path_style.h"
#include "config/settings.h"
#include "core/base/globals.h"
#include "core/base/pool.h"
#include "core/base/strings.h"
#include "fileops/progress_figures.h"
#include "panels/draw.h"
#include "platform/files.h"
#include "terminal/input.h"
#include "terminal/screen.h"
#include "tree/escape_poll.h"
#include "ui/input_line.h"
#include "ui/window.h"

namespace {

// Names longer than this many characters are cut: a move keeps their last 76 characters, anything
// else goes through shorten_text.
constexpr int NAME_SHOWN = 76;
constexpr int FIGURES_WIDTH = 50; // room for the figures line of a copy window
// The least time between two redraws of a copy window's bar; the call that completes the bar is
// never held back.
constexpr uint64_t BAR_REDRAW_MS = 100;

// One copy or move window with its bar and figures.
struct ItemWindow {
    Window* window = nullptr;
    // Starts at -1 so the first progress call always paints the bar, because progress_filled never
    // returns less than 0.
    int barFilled = -1;
    bool drawn = false;
    uint64_t drawnMs = 0;
    // False until the figures line has been drawn once, so the first call draws it without waiting
    // for a new rate sample.
    bool figuresShown = false;
};

// The single file-scope instance shared by every callback. items and removing are stacks that open
// and close in nested order, while deleteWindow is shared by consecutive batch deletions.
struct DialogState {
    std::vector<ItemWindow> items;
    Window* deleteWindow = nullptr;
    int deleteWidth = 0;
    std::vector<Window*> removing;
    std::string namesFrom; // with a trailing backslash, or empty
    RateMeter meter;       // the throughput of the command running
    uint64_t deleted = 0;  // files shown in the deletion window since it opened
    RateMeter deleteMeter; // files a second
    bool deleteFiguresShown = false;
} state;

uint64_t now_ms() {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint8_t colour(int slot) {
    return settings.colours[slot];
}

Window* open_window(int width, int top, int bottom, int slot) {
    return pool_new<Window>(-1, top, width, bottom, colour(slot), colour(slot));
}

std::string shown(const std::string& full, bool tail) {
    std::string name = name_shown(full);
    if (int(name.size()) <= NAME_SHOWN) return name;
    if (tail) return name.substr(name.size() - NAME_SHOWN);
    std::string s = name;
    shorten_text(s, NAME_SHOWN);
    return s;
}

// The width is the largest of the two names, the "(k of n)" text and FIGURES_WIDTH, made even,
// plus 4. For example, a 51-character source gives 51 + 1 + 4 = 56. The item is pushed even when
// the window could not open, so the matching end_item still pops it.
void begin_item(void*, const char* title, const std::string& source, const std::string& target,
                int k, int n) {
    bool tail = strcmp(title, "Moving") == 0;
    std::string from = shown(source, tail), to = shown(target, tail);
    char count[48] = "";
    if (n > 1) snprintf(count, sizeof count, "(%d of %d)", k, n);
    int w = FIGURES_WIDTH;
    for (int len : {int(from.size()), int(to.size()), int(strlen(count))})
        if (len > w) w = len;
    ItemWindow item;
    item.window = open_window(w + (w % 2) + 4, 6, 14, COLOUR_MESSAGES);
    if (item.window) {
        put_text(CENTRED, 1, title);
        put_text(CENTRED, 2, from.c_str());
        put_text(CENTRED, 3, "to");
        put_text(CENTRED, 4, to.c_str());
        if (n > 1) put_text(CENTRED, 5, count);
    }
    state.items.push_back(item);
}

void end_item(void*) {
    if (state.items.empty()) return;
    pool_delete(state.items.back().window);
    state.items.pop_back();
}

// For example, 30 of 120 bytes on a 50-cell bar gives 12 cells of 0xDB and 38 of 0xB0. The bar is
// rewritten only when that count changes.
void show_progress(void*, const CopyProgress& progress) {
    if (state.items.empty() || progress.total == 0) return;
    ItemWindow& item = state.items.back();
    Window* win = item.window;
    if (!win) return;
    // At most one redraw every BAR_REDRAW_MS, and the last one.
    uint64_t now = now_ms();
    bool complete = progress.done >= progress.total;
    if (item.drawn && now - item.drawnMs < BAR_REDRAW_MS && !complete) return;
    item.drawn = true;
    item.drawnMs = now;
    int w = win->right - win->left - 3;
    int filled = progress_filled(progress.done, progress.total, w);
    if (filled != item.barFilled) {
        item.barFilled = filled;
        std::string bar(size_t(filled), '\xDB');
        bar.append(size_t(w - filled), '\xB0');
        win->select_inset(1, 1, 1, 1);
        put_text(2, 6, bar.c_str());
    }
    // Renames count items, not bytes, so they get no figures line.
    if (progress.itemCount) return;
    // The figures change once a second.
    if (!rate_sample(state.meter, now, progress.done) && item.figuresShown) return;
    item.figuresShown = true;
    std::string figures = progress_figures(progress, state.meter);
    if (int(figures.size()) > w) figures.resize(size_t(w));
    win->select_inset(1, 1, 1, 1);
    move_cursor(1, 7);
    clear_to_line_end();
    put_text(CENTRED, 7, figures.c_str());
}

void close_delete_window() {
    pool_delete(state.deleteWindow);
    // Cleared so that the next deletion opens a new window instead of reusing a freed one.
    state.deleteWindow = nullptr;
}

// The deletion window's third line: files so far and files a second, once a second.
void show_delete_figures() {
    Window* win = state.deleteWindow;
    if (!win) return;
    if (!rate_sample(state.deleteMeter, now_ms(), state.deleted) && state.deleteFiguresShown)
        return;
    state.deleteFiguresShown = true;
    std::string text = std::to_string(state.deleted) + (state.deleted == 1 ? " file" : " files");
    // A rate needs at least two samples; it is rounded to the nearest whole number by adding 0.5.
    if (state.deleteMeter.count >= 2)
        text +=
            "  " + std::to_string(uint64_t(rate_per_second(state.deleteMeter) + 0.5)) + " a second";
    win->select_inset(1, 1, 1, 1);
    move_cursor(1, 3);
    clear_to_line_end();
    put_text(CENTRED, 3, text.c_str());
}

// The window width starts at 18 and only grows. A longer name closes the window so that it reopens
// wider: names of 10 and then 25 characters give widths 22 and then 30. DELETE_SILENT opens no
// window but still updates one that is open, and the file count goes up in every mode except
// DELETE_CLOSE.
void show_deleting(void*, const std::string& name, int mode) {
    if (mode == DELETE_CLOSE) {
        close_delete_window();
        state.deleteWidth = 0;
        state.deleted = 0;
        // DELETE_CLOSE resets the count and the meter so that the next deletion starts again from
        // zero.
        state.deleteMeter = RateMeter{};
        return;
    }
    state.deleted++;
    std::string display = shown(name, false);
    if (state.deleteWidth == 0) state.deleteWidth = 18;
    if (int(display.size()) > state.deleteWidth) {
        close_delete_window();
        state.deleteWidth = int(display.size());
    }
    int w = state.deleteWidth;
    if (!state.deleteWindow && mode != DELETE_SILENT) {
        state.deleteWindow = open_window(w + (w % 2) + 4, 6, 10, COLOUR_MESSAGES);
        if (state.deleteWindow) put_text(CENTRED, 1, "Deleting the file");
        state.deleteFiguresShown = false;
    } else if (state.deleteWindow) {
        state.deleteWindow->select_inset(1, 1, 1, 1);
        move_cursor(1, 2);
        clear_to_line_end();
    }
    if (state.deleteWindow) put_text(CENTRED, 2, display.c_str());
    show_delete_figures();
    // When no window is left open after a single deletion, the next one starts again from width
    // 18.
    if (mode == DELETE_SINGLE && !state.deleteWindow) state.deleteWidth = 0;
}

// Each open pushes a window, even a null one, and each close pops the newest, so nested directory
// removals close in reverse order. The width is at least 22.
void show_removing(void*, const std::string& name, bool open) {
    if (!open) {
        if (!state.removing.empty()) {
            pool_delete(state.removing.back());
            state.removing.pop_back();
        }
        return;
    }
    std::string display = shown(name, false);
    int w = int(display.size()) > 22 ? int(display.size()) : 22;
    Window* win = open_window(w + (w % 2) + 4, 6, 9, COLOUR_MESSAGES);
    if (win) {
        put_text(CENTRED, 1, "Deleting the directory");
        put_text(CENTRED, 2, display.c_str());
    }
    state.removing.push_back(win);
}

} // namespace

// The label is left-justified in 9 columns and the size is right-justified in 15. A path that
// cannot be queried shows "(cannot be read)" in place of the size and date.
std::string overwrite_file_line(const char* label, const std::string& path) {
    FileInfo info;
    char text[96];
    if (query_path_info(path, info) != 0) {
        snprintf(text, sizeof text, "%-9s (cannot be read)", label);
        return text;
    }
    char date[16], time[8];
    format_entry_date(info.date, date);
    format_entry_time(info.time, settings.timemode, time);
    snprintf(text, sizeof text, "%-9s %15s bytes  %s %s", label,
             format_number(info.size, 15).c_str(), date, time);
    return text;
}

namespace {

int ask(void*, const char* line1, const std::string& line2, int kind) {
    return message_box(line1, name_shown(line2).c_str(), kind);
}

// The width is at least 40, made even, plus 2. The four buttons are placed around the middle
// column m, and the button that was pressed gives the returned answer.
int ask_overwrite(void*, const std::string& source, const std::string& target) {
    std::string lines[2] = {overwrite_file_line("New:", source),
                            overwrite_file_line("Existing:", target)};
    std::string name = shown(target, false);
    int w = 40;
    for (int len : {int(name.size()), int(lines[0].size()), int(lines[1].size())})
        if (len > w) w = len;
    w = w + (w % 2) + 2;
    uint8_t c = colour(COLOUR_ERRORS);
    Window win(-1, 7, w + 2, 14, c, c);
    put_text(CENTRED, 1, "File already exists, Overwrite?");
    put_text(CENTRED, 2, name.c_str());
    put_text(2, 3, lines[0].c_str());
    put_text(2, 4, lines[1].c_str());
    int m = w / 2;
    win.add_button(m - 18, 6, "OK", 13);
    win.add_button(m - 10, 6, "Cancel", 27);
    win.add_button(m + 2, 6, "Skip", 's');
    win.add_button(m + 12, 6, "All", 'a');
    return answer_of_buttons(win);
}

// With CONFIRM_OFF_YES_PROMPT set, buttons are offered, and SHIFT_CHANGE answers are ignored until
// a real one comes. Otherwise the user must type exactly "YES" in a 3-character field. Every
// answer except 'y' or 'a' becomes 'n'.
int ask_tree(void*, const std::string& name) {
    std::string display = shown(name, false);
    int w = int(display.size()) > 27 ? int(display.size()) : 27;
    w = w + (w % 2) + 2;
    Window win(-1, 6, w + 2, 12, colour(COLOUR_ERRORS), colour(COLOUR_ERRORS));
    put_text(CENTRED, 1, "Directory");
    put_text(CENTRED, 2, display.c_str());
    put_text(CENTRED, 3, "is not empty");
    put_text(CENTRED, 4, "Delete tree?");
    if (settings.confirmations & CONFIRM_OFF_YES_PROMPT) {
        win.add_button(w / 2 - 13, 5, "OK", 'y');
        win.add_button(w / 2 - 5, 5, "Cancel", 'n');
        win.add_button(w / 2 + 7, 5, "All", 'a');
        win.highlight_button(2);
        int answer;
        do
            answer = win.run_buttons();
        while (answer == SHIFT_CHANGE);
        return answer == 'y' || answer == 'a' ? answer : 'n';
    }
    put_text(w / 2 - 7, 5, "Type \"YES\"");
    char text[8] = "";
    int rc = edit_line(win, text, w / 2 + 6, 5, 3, 3, 0);
    set_cursor_size(0);
    return rc == 0 && strcmp(text, "YES") == 0 ? 'y' : 'n';
}

bool stop_requested(void*) {
    return user_stop_requested();
}

// The entries follow the field order of FileOpUi: context null, then the callbacks, then answers
// for all reset.
const FileOpUi dialogs = {
    nullptr, begin_item,    end_item, show_progress,  show_deleting,   show_removing,
    ask,     ask_overwrite, ask_tree, stop_requested, AnswersForAll(),
};

} // namespace

// Computed in double so that done * width cannot overflow 64 bits, and clamped to width once done
// reaches total. For example, done 1 of total 3 with width 50 gives 16.
int progress_filled(uint64_t done, uint64_t total, int width) {
    if (total == 0 || width <= 0) return 0;
    double filled = double(done) * double(width) / double(total);
    return filled >= double(width) ? width : int(filled);
}

const FileOpUi& dialog_ui() {
    return dialogs;
}

void show_names_from(const std::string& dir) {
    state.namesFrom = dir;
    // The trailing backslash makes the prefix test in name_shown match only whole path components.
    if (!dir.empty()) add_backslash(state.namesFrom);
}

// A name strictly below namesFrom is shown relative to it: with "C:\work\" set, "C:\work\a.txt"
// becomes name_for_user("a.txt"). Other names with a drive letter go through path_for_user.
std::string name_shown(const std::string& name) {
    const std::string& from = state.namesFrom;
    if (from.empty() || name.size() <= from.size() || name.compare(0, from.size(), from) != 0)
        return name.size() > 2 && name[1] == ':' ? path_for_user(name) : name_for_user(name);
    return name_for_user(name.substr(from.size()));
}

// The stacks are emptied newest first through the same close paths the callbacks use.
void close_dialog_windows() {
    state.namesFrom.clear();
    state.meter = RateMeter{};
    while (!state.removing.empty())
        show_removing(nullptr, "", false);
    while (!state.items.empty())
        end_item(nullptr);
    close_delete_window();
    state.deleteWidth = 0;
    state.deleted = 0;
    state.deleteMeter = RateMeter{};
}

bool user_stop_requested() {
    // Static, so the poller keeps its state between calls.
    static EscapePoll escape;
    return operationState == OP_CANCEL_REQUESTED || escape.pressed();
}

struct SizeNote {
    Window* window = nullptr;
    int step = 0;
};

namespace {

// Each visited entry turns the spinner one step through its four characters; nothing is drawn when
// the note's window failed to open.
void size_visited(void* context) {
    SizeNote* note = static_cast<SizeNote*>(context);
    static const char spinner[4] = {'-', '\\', '|', '/'};
    if (!note->window) return;
    char text[2] = {spinner[note->step++ % 4], 0};
    note->window->select_inset(1, 1, 1, 1);
    put_text(CENTRED, 2, text);
}

bool size_stop(void*) {
    return user_stop_requested();
}
} // namespace

// The note is returned even when its window could not open; it still has to be freed with
// close_size_note.
SizeNote* open_size_note() {
    SizeNote* note = pool_new<SizeNote>();
    if (!note) return nullptr;
    note->window =
        pool_new<Window>(-1, -2, 22, 4, colour(COLOUR_MESSAGES), colour(COLOUR_MESSAGES));
    if (note->window) put_text(CENTRED, 1, "Reading Directories");
    return note;
}

void close_size_note(SizeNote* note) {
    if (!note) return;
    pool_delete(note->window);
    pool_delete(note);
}

SizeWalk size_note_walk(SizeNote* note) {
    SizeWalk walk;
    walk.context = note;
    // A null note gives no visited callback, but the walk can still be stopped by the user.
    walk.visited = note ? size_visited : nullptr;
    walk.stop = size_stop;
    return walk;
}
