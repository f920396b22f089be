// The two file panels and their entries.
#pragma once
#include <cstdint>

#include "platform/files.h"

struct Window;
struct TreeNode;

constexpr int PANEL_PATH_SIZE = 4096;     // a host path's length (PATH_MAX)
constexpr int INITIAL_ENTRY_SLOTS = 4096; // the slot array grows with the listing
constexpr int MAX_FILTERS = 40;
constexpr int POSITION_STACK = 20;

enum PanelType : int32_t { TYPE_FILES = 0, TYPE_INFO = 1 };
enum PanelStyle : int32_t { STYLE_FULL = 0, STYLE_BRIEF = 1, STYLE_WIDE = 2, STYLE_TREE = 3 };
enum SortMode : int32_t {
    SORT_NAME = 0,
    SORT_EXTENSION,
    SORT_TIME,
    SORT_SIZE,
    SORT_UNSORTED,
    SORT_RNAME,
    SORT_REXTENSION,
    SORT_RTIME,
    SORT_RSIZE,
    SORT_RUNSORTED
};

// What a name is on the host beyond file and directory, for its colour.
enum EntryType : uint8_t {
    ENTRY_PLAIN = 0,
    ENTRY_LINK,     // a symbolic link (to a file or a directory)
    ENTRY_DANGLING, // a symbolic link to nothing
    ENTRY_FIFO,
    ENTRY_SOCKET,
    ENTRY_DEVICE,
};

struct FileEntry {
    char* name =
        nullptr; // NUL-terminated program-form bytes; new_entry stores them with the record
    char sortClass = 'B'; // 'A' directory, 'B' file, 'C' hidden file
    uint64_t size = 0;    // bytes; in tree entries the branch-line bits
    uint16_t attributes = 0;
    uint16_t time = 0; // hours<<11 | minutes<<5 | seconds/2
    uint16_t date = 0; // (year-1980)<<9 | month<<5 | day
    bool tagged = false;
    int8_t depth = 0;        // tree entries: nesting depth
    bool sizeKnown = false;  // a directory whose size was summed
    bool executable = false; // host execute permission
    uint8_t type = 0;        // EntryType: what the host has under the name
};

struct PositionSlot {
    int16_t cursorRow;
    int16_t top;
};

struct Panel {
    char path[PANEL_PATH_SIZE] = {};
    char lastPath[PANEL_PATH_SIZE] = {};
    char previousPath[PANEL_PATH_SIZE] = {};
    int32_t cursorRow = 0;
    int32_t top = 0;
    bool showing = false;
    bool rereadPending = false;
    bool truncated = false; // the last reading stopped before the directory's end
    FileTime listedTime;    // the directory's modification time when it was last read
    uint32_t listedAt = 0;  // when (term_now_ms) it was last read; 0: no listing to share
    char listedPath[PANEL_PATH_SIZE] = {}; // the directory the listing was read from
    bool keepHidden = false;
    Window* window = nullptr;
    PositionSlot positionStack[POSITION_STACK] = {};
    int16_t depth = -1;
    FileEntry** entries = nullptr;
    int32_t count = 0;
    int32_t capacity = 0; // slots in entries (grown by reserve_entries)
    int32_t taggedCount = 0;
    uint64_t taggedBytes = 0;
    char quickSearch[256] = {};
    int32_t sort = SORT_NAME;
    int32_t type = TYPE_FILES;
    int32_t style = STYLE_FULL;
    int32_t pageSize = 0;
    char fsName[10] = {};
    char* filterPatterns[MAX_FILTERS] = {};
    bool filterExclude[MAX_FILTERS] = {};
    int8_t filterCount = 0;
    uint32_t volumeSerial = 0;
    char volumeLabel[12] = {};
    bool notReady = false;
    TreeNode* tree = nullptr;
    int32_t treeCount = 0;
    uint32_t treeSerial = 0;
    bool treeReload = false;
    Panel* pair = nullptr; // the array of two this panel is one of (pair_panels)
};

// The panel array: index 0 left, 1 right.
extern Panel* panels;

// Sets up the two panels and their entry arrays once.
void allocate_panels();
// Makes the two panels of an array a pair, each the other's other panel.
void pair_panels(Panel* two);
// The side of a panel of a pair, 0 left or 1 right; -1 for a panel on its own.
int panel_side(const Panel& p);
// The other panel of p's pair; null for a panel on its own.
Panel* other_panel(const Panel& p);
// Initialises panel i from the settings and reads its directory.
void initialise_panel(int i);
// Opens panel i's window and draws it, beneath the clock.
void open_panel(int i);
// The same for a panel of a pair, on its side.
void open_panel(Panel& p);
// Closes panel i's window, restoring the screen beneath; the clock stays on top.
void close_panel(int i);
// The same for a panel of a pair.
void close_panel(Panel& p);
// Takes the clock and the panel windows off the screen, the last opened first
// (clock, right, left), so that each puts back the cells it covered; with
// putBackCells false (the screen beneath is gone, as after a resize) the
// panels put nothing back. `showing` stays as it was. True when the clock was open.
bool take_panels_down(bool putBackCells = true);
// Opens the window of every showing panel, left first, then the clock when
// reopenClock (the "clock" setting still decides).
void put_panels_back(bool reopenClock);
// The entry under the cursor, or null.
FileEntry* current_entry(Panel& p);
// Index of the entry of that name: the same bytes first, else the first equal
// without regard to case; -1 when there is none.
int find_entry_by_name(const Panel& p, const char* name);
// Sort mode change from a menu command or Ctrl-F3..F8.
void change_sort_mode(Panel* panels, int i, int mode);
// Frees the listing's entries.
void free_entries(Panel& p);
// A new entry from the pool holding a copy of name (len bytes); null when the pool is full.
FileEntry* new_entry(const char* name, size_t len);
FileEntry* new_entry(const char* name);
// Makes room for at least n entry slots in p.entries, keeping those there;
// false when memory for the slots is not to be had.
bool reserve_entries(Panel& p, int64_t n);
// An entry back to the pool.
void free_entry(FileEntry* e);
