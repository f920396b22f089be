// The command history ring and the recall keys of the command line.
#include "commands/history.h"

#include <cctype>
#include <cstring>
#include <strings.h>

#include "config/settings.h"
#include "core/base/pool.h"
#include "core/base/strings.h"
#include "platform/hostfile.h"
#include "platform/process.h"

namespace {

// A ring: newest is the slot of the latest command (-1 while empty), and count grows up to
// HISTORY_SIZE; the oldest sits count - 1 slots before newest.
struct History {
    char* slots[HISTORY_SIZE] = {};
    int newest = -1;
    int count = 0;
};

History history;

int wrap(int slot) {
    return ((slot % HISTORY_SIZE) + HISTORY_SIZE) % HISTORY_SIZE;
}

// The command line becomes the command in a slot, the cursor at its end.
void put_slot(char* line, int& cursor, int slot) {
    const char* text = history.slots[wrap(slot)];
    size_t n = text ? strlen(text) : 0;
    // The line must hold COMMAND_LINE_MAX + 1 bytes, so that a longest command still gets its
    // terminator.
    if (n > size_t(COMMAND_LINE_MAX)) n = COMMAND_LINE_MAX;
    if (n) memcpy(line, text, n);
    line[n] = 0;
    cursor = int(n);
}

} // namespace

namespace {

void remember(const char* command) {
    // Only the newest is compared, so an older duplicate is stored again; if the copy fails,
    // nothing changes.
    if (history.count > 0 && strcmp(history.slots[history.newest], command) == 0) return;
    char* copy = duplicate_string(command);
    if (!copy) return;
    history.newest = wrap(history.newest + 1);
    if (history.count < HISTORY_SIZE) history.count++;
    // When the ring is full, this frees the oldest command, whose slot the new one takes: newest
    // 499 wraps to slot 0.
    pool_free(history.slots[history.newest]);
    history.slots[history.newest] = copy;
}

} // namespace

void history_add(const char* command) {
    if (!command) return;
    remember(command);
    // A command typed with a leading blank is not for the kept history.
    if (command[0] != ' ') save_history();
}

std::string history_file() {
    return user_state_dir() + "/history";
}

void load_history() {
    if (!settings.history) return;
    std::string text;
    if (!host_read_file(history_file(), text)) return;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Lines go through remember, so adjacent repeats collapse and only the last 500 lines
        // stay; empty or overlong lines are dropped.
        if (!line.empty() && line.size() <= size_t(COMMAND_LINE_MAX)) remember(line.c_str());
        start = end + 1;
    }
}

bool save_history() {
    if (!settings.history) return true;
    std::string text;
    // Written oldest first, so reading the file back leaves the newest last; an entry holding a
    // newline would split into two on loading, so it is left out.
    for (int i = 0; i < history.count; i++) {
        const char* c = history_entry(i);
        if (c && c[0] && c[0] != ' ' && !strchr(c, '\n')) {
            text += c;
            text += '\n';
        }
    }
    std::string dir = user_state_dir();
    // Commands may hold what others should not read: the file is the user's alone.
    return host_make_dirs(dir) && host_replace_file(history_file(), text, 0600);
}

int history_count() {
    return history.count;
}

const char* history_entry(int i) {
    if (i < 0 || i >= history.count) return nullptr;
    // Entry 0 is the oldest: with a full ring and newest at slot 1, entry 0 is slot 2.
    return history.slots[wrap(history.newest - history.count + 1 + i)];
}

void clear_history() {
    for (char*& slot : history.slots) {
        pool_free(slot);
        slot = nullptr;
    }
    history.newest = -1;
    history.count = 0;
}

void recall_history(char* line, int& cursor, int& position, int step) {
    if (history.count == 0) return;
    // position is how many steps back from the newest the next Ctrl-E shows; a value out of range
    // restarts at the newest.
    if (position < 0 || position >= history.count) position = 0;
    if (step > 0) {
        put_slot(line, cursor, history.newest - position);
        if (++position >= history.count) position = 0;
        return;
    }
    // Ctrl-X shows the entry one newer than the last shown, wrapping: with three entries, two
    // Ctrl-E presses show the newest, then the middle one; a Ctrl-X then shows the newest, and a
    // second Ctrl-X shows the oldest.
    if (--position < 0) position += history.count;
    put_slot(line, cursor,
             position > 0 ? history.newest - position + 1 : history.newest - history.count + 1);
}

void complete_from_history(char* line, int& cursor, int& position) {
    if (history.count == 0) return;
    int len = int(strlen(line));
    if (cursor > len) cursor = len;
    // Only a prefix ending in a letter or digit is searched; the text after the cursor is dropped,
    // so a repeated press searches the same prefix.
    if (cursor <= 0 || !isalnum(uint8_t(line[cursor - 1]))) return;
    line[cursor] = 0;
    if (position < 0 || position >= history.count) position = 0;
    for (int tries = 0; tries < history.count; tries++) {
        int slot = wrap(history.newest - position);
        // position moves past each tried entry, so the next press goes on to the next older match
        // and wraps after the oldest.
        if (++position >= history.count) position = 0;
        const char* text = history.slots[slot];
        if (text && strncasecmp(text, line, size_t(cursor)) == 0) {
            int keep = cursor;
            put_slot(line, cursor, slot);
            cursor = keep;
            return;
        }
    }
}
