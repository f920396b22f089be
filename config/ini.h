// The ini file: where it lives, reading it into the settings (whole or the
// associations only) and writing it back in the fixed order.
//
// Start-up, after load_settings(false, ...), must itself do what touches the
// screen, keyboard and panels (this module calls none of them):
//   1. show each text of SettingsLoadResult::messages in a message box
//      (kind 0, second line empty), in order;
//   2. (numlock: a terminal offers no NumLock control, the setting is only kept);
//   3. set each panel's filter from settings.leftfilter / settings.rightfilter;
//   4. when SettingsLoadResult::changeVideoMode is set, call set_video_mode with
//      wantedRows and wantedColumns, then query the video mode again;
//   5. when settings.codepage is not 0, switch the screen to that code page.
// Before save_settings, the panels' showing, style and type must be in the
// settings: register a hook with set_settings_save_hook that copies them.
#pragma once
#include <string>
#include <vector>

#include "config/settings.h"

constexpr int INI_LINE_MAX = 4095;    // longer lines keep their first INI_LINE_MAX characters
constexpr int INI_MESSAGES_MAX = 100; // message texts kept per read; further ones are only counted
constexpr int INI_MESSAGE_WIDTH =
    72; // longest message text (a long directive is cut in its middle)

// What a full read found and what the caller must do with the screen.
struct SettingsLoadResult {
    bool fileRead = false;             // an ini file was opened and read
    int lineCount = 0;                 // lines passed to apply_settings_line
    std::vector<std::string> messages; // "Bad directive (%s) in dk.ini, line %d" texts in order
    int badDirectives = 0;        // all bad directive lines, also those beyond INI_MESSAGES_MAX
    bool changeVideoMode = false; // set_video_mode(wantedRows, wantedColumns) is needed
    int wantedRows = 0;    // rows to ask for ("lines", or the current rows when it is not above 0)
    int wantedColumns = 0; // 132 when "use132" is on, else the current columns
};

// The reader's state while it goes through the lines of one file.
struct IniReadState {
    bool associationsOnly = false;
    int line = 0; // number of the current line, from 1
    SettingsLoadResult* result = nullptr;
};

// Names the program (host path of the executable, for the default ini file
// and the "manual" default), the first command-line argument (null when
// none; a switch (is_switch_argument) is no ini name) and the
// user's config directory for dk (used when the program's directory is not
// writable; null or "" for none).
void set_settings_location(const char* programPath, const char* firstArgument,
                           const char* configDir);
// True when a first command-line argument is a switch ("/E", "/v", "/x"): a
// "/" with no further "/". Any other argument names an ini file, so that host
// paths, which begin with "/", can name one.
bool is_switch_argument(const char* argument);
// Where the ini file is read from (write false) or written to (write true),
// following the command-line name, the program's directory and the user's
// config directory; remembered for "Edit Associations".
std::string settings_file_path(bool write);
// The path last chosen by settings_file_path, a host path (for "Edit Associations").
const std::string& settings_last_path();

// Full read at start-up (false): defaults, no associations and no stored
// paths, then the file; or re-read of the association lines only (true; the
// list is kept when the file cannot be read). screenRows/screenColumns are the current
// screen size, used only by the full read to fill the video fields.
SettingsLoadResult load_settings(bool associationsOnly, int screenRows = 25,
                                 int screenColumns = 80);
// Reads the settings from a given file (load_settings without the location rules).
SettingsLoadResult load_settings_from(const std::string& path, bool associationsOnly,
                                      int screenRows = 25, int screenColumns = 80);
// Interprets one line (without its line end) into the global settings.
void apply_settings_line(const char* line, IniReadState& state);

// Called by save_settings before writing, to take the panels' state into the settings.
using SettingsSaveHook = void (*)(Settings& s);
// Registers the hook (null for none).
void set_settings_save_hook(SettingsSaveHook hook);
// Writes the ini file ("Save Setup", autosave): re-reads the associations, then
// replaces the file through a temporary file beside it. False when nothing was
// written (the old file is then unchanged).
bool save_settings();
// Writes the settings to a given file the same way (the associations re-read from it).
bool save_settings_to(const std::string& path);
// The file's text for the current settings, associations and stored paths.
std::string settings_text();
