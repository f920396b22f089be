// The items of a menu file's text.
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "commands/user_menu.h"
#include "core/base/strings.h"

namespace {

bool is_white(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

KeyCode menu_key_code(const std::string& key) {
    // A one-character key is its upper-case character code, so "a" and "A" both give 65.
    if (key.size() == 1) return KeyCode(uint8_t(toupper(uint8_t(key[0]))));
    // "F" and one or two digits. F11 and F12 have their own codes; any other number gives 1058 +
    // n, so "F5" gives 1063 and "F13" gives 1071.
    if ((key.size() == 2 || key.size() == 3) && key[0] == 'F' && isdigit(uint8_t(key[1])) &&
        isdigit(uint8_t(key.back()))) {
        int n = atoi(key.c_str() + 1);
        if (n == 11) return 1133;
        if (n == 12) return 1134;
        return 1058 + n;
    }
    return 0;
}

std::vector<UserMenuItem> parse_user_menu(const std::string& text, int maxItems) {
    std::vector<UserMenuItem> items;
    bool inItem = false;
    size_t pos = 0;
    // The loop goes on while there are maxItems items so that the last item still collects its
    // command lines. A further valid header then stops it.
    while (pos < text.size() && int(items.size()) <= maxItems) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        // Lines longer than MENU_LINE_MAX are cut.
        std::string line = text.substr(pos, std::min(end - pos, size_t(MENU_LINE_MAX)));
        pos = end + 1;
        // A line that starts with a blank or tab is a command of the item in progress. If the
        // header above it was invalid, the line is dropped.
        if (!line.empty() && is_white(line[0])) {
            if (inItem) items.back().commands.push_back(line);
            continue;
        }
        // Any unindented line ends the current item, even one that is not a valid header.
        inItem = false;
        size_t colon = line.find(':');
        if (line.empty() || colon == std::string::npos) continue;
        std::string key = line.substr(0, colon), title = line.substr(colon + 1);
        trim_blanks(key);
        trim_blanks(title);
        for (char& c : key)
            c = char(toupper(uint8_t(c)));
        KeyCode code = menu_key_code(key);
        if (code == 0) continue;
        if (int(items.size()) == maxItems) break;
        UserMenuItem item;
        item.keyCode = code;
        item.keyText = key;
        item.title = title;
        items.push_back(item);
        inItem = true;
    }
    return items;
}
