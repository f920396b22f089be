// The user menu: named groups of commands in a plain-text menu file, shown
// by F2 (the current directory's dk.mnu, else the program's own) and
// Shift-F2 (the program's own), run through the command runner.
#pragma once
#include <string>
#include <vector>

#include "terminal/input.h"

struct Panel;

constexpr int MENU_LINE_MAX = 258;        // longer lines keep their first 258 characters
constexpr size_t MENU_FILE_MAX = 1 << 20; // bytes of a menu file read at most

// One item of a menu file.
struct UserMenuItem {
    KeyCode keyCode = 0; // the key that chooses it
    std::string keyText; // the key as written, upper case
    std::string title;
    std::vector<std::string> commands; // its command lines, as written
};

// The key code of an item key (trimmed, upper case): one character, or F1..F99; 0 when invalid.
KeyCode menu_key_code(const std::string& keyText);
// The items of a menu file's text, at most maxItems.
std::vector<UserMenuItem> parse_user_menu(const std::string& text, int maxItems);
// Host path of the program's own menu file (dk.mnu beside the program).
std::string global_menu_path();
// The text of the menu file F2 (globalOnly false) or Shift-F2 uses: the
// local file in directory (a program path) when it exists and is trusted,
// else the global one. False when neither can be read.
bool read_user_menu(const std::string& directory, const std::string& globalHostPath,
                    bool globalOnly, std::string& text);
// Runs an item's command lines for panel side of the array ps (the active one).
void run_menu_item(const UserMenuItem& item, Panel* ps, int side);
