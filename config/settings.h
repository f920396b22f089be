// The program's options: the Settings record with its 37 directives, the 18
// colour slots, the file associations and the ten stored paths, with their
// defaults. Reading and writing the ini file is in config/ini.h.
#pragma once
#include <cstdint>
#include <string>

// The colour roles, indexes into Settings::colours.
enum ColourSlot : int {
    COLOUR_PANEL = 0,
    COLOUR_HIGHLIGHT,
    COLOUR_TAGGED,
    COLOUR_HIGHLIGHT_TAGGED,
    COLOUR_DIRECTORIES,
    COLOUR_DIRECTORY_HIGH,
    COLOUR_COMMAND_LINE,
    COLOUR_MESSAGES,
    COLOUR_ERRORS,
    COLOUR_INPUT_FIELDS,
    COLOUR_SCREEN_SAVER,
    COLOUR_MENU,
    COLOUR_MENU_BAR,
    COLOUR_MENU_HIGHLIGHT,
    COLOUR_MENU_QUICK_KEY,
    COLOUR_DISABLED_MENU,
    COLOUR_FILE_VIEWER,
    COLOUR_CLOCK,
    COLOUR_SLOT_COUNT // 18
};

// Colours of kinds of names, as `ls --color` tells them apart ("typecolours").
enum TypeColour : int {
    TYPE_COLOUR_LINK = 0,
    TYPE_COLOUR_DANGLING,
    TYPE_COLOUR_FIFO,
    TYPE_COLOUR_SOCKET,
    TYPE_COLOUR_DEVICE,
    TYPE_COLOUR_EXECUTABLE,
    TYPE_COLOUR_COUNT
};

constexpr int SORT_NAME_COUNT =
    9; // leftsort/rightsort: name extension time size unsorted rname rextension rtime rsize
constexpr int STYLE_NAME_COUNT = 4; // leftstyle/rightstyle: full brief wide tree
constexpr int TYPE_NAME_COUNT = 2;  // lefttype/righttype: files info
constexpr int MAX_ASSOCIATIONS = 100;
constexpr int STORED_PATH_COUNT = 10;

// Confirmation bits of Settings::confirmations; a set bit switches the question off.
enum : int16_t {
    CONFIRM_OFF_DELETE = 1,          // Delete File / Empty Directory
    CONFIRM_OFF_DELETE_TAGGED = 2,   // Delete Tagged Files
    CONFIRM_OFF_DELETE_NONEMPTY = 4, // Delete Non-empty Directory
    CONFIRM_OFF_QUIT = 8,            // Quit
    CONFIRM_OFF_YES_PROMPT = 16,     // the "YES" prompt for a non-empty directory
};

// How paths are shown and typed ("pathstyle").
enum : int32_t { PATH_STYLE_HOST = 0, PATH_STYLE_DRIVE = 1 };

// All options, each field named by its ini directive. Strings are pool copies
// owned by the record, never null (change them with set_setting_string); a
// copy of the record shares them.
struct Settings {
    bool autosave = false;       // save the settings at quit
    char* background = nullptr;  // prefix of a command started as its own session ("start /f ")
    bool clock = false;          // clock in the top right corner
    int16_t codepage = 0;        // display code page at start-up; 0 = leave it
    int16_t confirmations = 0;   // CONFIRM_OFF_ bits
    char* editor = nullptr;      // external editor for F4; "" = internal
    char* editor2 = nullptr;     // editor for Alt-F4 ("e")
    bool fullscreen = true;      // panels take rows - 6 instead of the upper half
    char* manual = nullptr;      // the manual for Shift-F1 (default: program path, ".1")
    bool hidden = false;         // show hidden and system files
    char* left = nullptr;        // start directory of the left panel; "" = current
    char* right = nullptr;       // the same for the right panel
    char* leftfilter = nullptr;  // filter patterns of the left panel ("*")
    char* rightfilter = nullptr; // the same for the right panel
    int32_t leftsort = 0;        // sort order index 0..8 (see SORT_NAME_COUNT)
    int32_t rightsort = 0;
    int32_t leftstyle = 0; // view style index 0..3 (see STYLE_NAME_COUNT)
    int32_t rightstyle = 0;
    bool leftshowing = true; // left panel switched on
    bool rightshowing = true;
    int32_t lefttype = 0; // 0 files, 1 info
    int32_t righttype = 0;
    int16_t lines = 0;                       // screen rows wanted; 0 = keep
    int16_t mouspeed = 8;                    // mouse scale factor
    bool numlock = false;                    // kept and saved; a terminal gives no NumLock control
    bool pathprompt = true;                  // the prompt shows the current path
    int32_t pathstyle = 0;                   // PATH_STYLE_HOST or PATH_STYLE_DRIVE
    bool history = true;                     // the command history is kept across runs
    bool subshell = true;                    // commands run in one shell that lives as long as dk
    bool pmclip = true;                      // the editor uses the desktop clipboard
    int16_t saver = 0;                       // idle minutes before the screen saver; 0 = never
    int16_t scrolldelay = 0;                 // ms between steps of mouse scrolling
    bool stickyalt = true;                   // Alt+letter quick search goes on with plain letters
    bool tagdirs = false;                    // group selection tags directories too
    int16_t timemode = 12;                   // 12 or 24
    char* treedir = nullptr;                 // directory of the tree cache files; "" = drive roots
    bool use132 = false;                     // 132 columns
    char* viewer = nullptr;                  // external viewer for F3; "" = internal
    char* viewer2 = nullptr;                 // viewer for Alt-F3 ("list")
    uint8_t colours[COLOUR_SLOT_COUNT] = {}; // attribute of each ColourSlot
    uint8_t typecolours[TYPE_COLOUR_COUNT] = {}; // TypeColour attributes (links, FIFOs, ...)
};

// One file association: a wildcard pattern and a command template.
struct Association {
    char* pattern = nullptr;
    char* command = nullptr;
};

// Up to 100 associations in file order.
struct Associations {
    int count = 0;
    Association items[MAX_ASSOCIATIONS];
};

// Ten stored directories d0..d9; a slot is null when empty.
struct StoredPaths {
    char* slot[STORED_PATH_COUNT] = {};
};

extern Settings settings;
extern Associations associations;
extern StoredPaths storedPaths;

extern const char* const colour_slot_names[COLOUR_SLOT_COUNT]; // "Panel" .. "Clock"
extern const uint8_t default_colours[COLOUR_SLOT_COUNT];       // 0x1B .. 0x30
extern const char* const sort_names[SORT_NAME_COUNT];          // "name" .. "rsize"
extern const char* const style_names[STYLE_NAME_COUNT];        // "full" .. "tree"
extern const char* const type_names[TYPE_NAME_COUNT];          // "files", "info"

// Sets the program's host path, from which the "manual" default (and the ini name) are made.
void set_settings_program_path(const char* programPath);
// The program's path with its extension (everything from the last "." of its
// name) replaced by ext, e.g. ".ini"; "dk" + ext when no path was set.
std::string program_file_path(const char* ext);
// The default attributes of the kinds of names.
extern const uint8_t default_type_colours[TYPE_COLOUR_COUNT];
// Puts every field of the record at its default (strings freshly copied) and the default colours.
void reset_settings(Settings& s);
// Copies the 18 default attributes into the colour slots.
void reset_colours(Settings& s);
// Replaces a string field with a pool copy of value (null counts as ""); false when out of memory.
bool set_setting_string(char*& field, const char* value);
// Releases every pair and empties the list.
void clear_associations(Associations& a);
// Appends a pair (copies); false when 100 are held or out of memory.
bool add_association(Associations& a, const char* pattern, const char* command);
// The first association whose pattern matches name, or null.
const Association* find_association(const Associations& a, const char* name);
// Empties all ten stored paths.
void clear_stored_paths(StoredPaths& p);
// Replaces slot d with a copy of path (null empties it); false when d is out of range.
bool set_stored_path(StoredPaths& p, int d, const char* path);
