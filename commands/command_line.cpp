// Enter on the command line: a typed command is run; an empty line acts on
// the entry under the cursor. The "cd" argument is resolved here too.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/history.h"
#include "commands/run.h"
#include "config/path_style.h"
#include "config/settings.h"
#include "core/base/strings.h"
#include "panels/archives.h"
#include "panels/directory.h"
#include "panels/draw.h"
#include "platform/archive_mount.h"
#include "platform/drives.h"
#include "platform/process.h"
#include "terminal/screen.h"
#include "ui/window.h"

namespace {

// The panel whose directory a typed command runs in.
int working_side(const Panel* ps, int active) {
    const Panel& p = ps[active];
    bool other = p.type == TYPE_INFO || (p.type == TYPE_FILES && p.style == STYLE_TREE);
    return other ? 1 - active : active;
}

// The path as the prompt shows it.
std::string prompt_path(const Panel& p) {
    return prompt_text(p);
}

// "~" and "~/x" stand for the home directory.
std::string expand_home(const std::string& arg) {
    if (arg.empty() || arg[0] != '~' || (arg.size() > 1 && arg[1] != '/')) return arg;
    auto home = get_env("HOME");
    return (home && !home->empty() ? *home : std::string("/")) + arg.substr(1);
}

// One shell word in single quotes (with '\'' for a quote), as Ctrl-F puts
// it in, back to its bytes; false when the text is not such a word.
bool unquote_shell_word(const std::string& text, std::string& out) {
    if (text.size() < 2 || text[0] != '\'') return false;
    out.clear();
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\'') {
            size_t close = text.find('\'', i + 1);
            if (close == std::string::npos) return false;
            out.append(text, i + 1, close - i - 1);
            i = close + 1;
        } else if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\'') {
            out += '\'';
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

bool only_dots(const std::string& s) {
    return !s.empty() && s.find_first_not_of('.') == std::string::npos;
}

} // namespace

std::string prompt_text(const Panel& p) {
    int room = columns / 2 - 1;
    if (settings.pathprompt) return path_for_user(p.path, room);
    // Only the drive, or in the host form the directory's own name.
    if (!host_path_style()) return std::string(p.path, 2);
    std::string shown = path_for_user(p.path);
    size_t slash = shown.rfind('/');
    if (slash != std::string::npos && shown.size() > 1) shown = shown.substr(slash + 1);
    if (shown.size() > size_t(room) && room >= 0) shown = shown.substr(shown.size() - size_t(room));
    return shown;
}

std::string resolve_cd(const char* argument, const Panel& panel) {
    std::string start = panel.path;
    std::string rest = argument ? argument : "";
    size_t skip = 0;
    while (skip < rest.size() && rest[skip] == ' ')
        skip++;
    rest = rest.substr(skip);
    while (!rest.empty() && rest.back() == ' ')
        rest.pop_back();
    // A name put in by Ctrl-F comes in shell quotes (double quotes in older habits).
    std::string unquoted;
    if (unquote_shell_word(rest, unquoted))
        rest = unquoted;
    else if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
        rest = rest.substr(1, rest.size() - 2);
    // In the host form a path beginning with "/" or "~" is a host path,
    // taken exactly (a backslash there belongs to a name).
    if (host_path_style() && !rest.empty() && (rest[0] == '/' || rest[0] == '~')) {
        std::string program;
        if (!to_program_path(expand_home(rest), program)) {
            message_box("Path not found", rest.c_str(), 0);
            return panel.path;
        }
        return program;
    }
    // "~" is the home directory. A leading "/" is the current drive's root,
    // as "\" is; a host path that names no directory there is taken as one.
    if (!rest.empty() && rest[0] == '/') {
        std::string onDrive = resolve_cd(("\\" + rest.substr(1)).c_str(), panel);
        FileInfo info;
        std::string program;
        if ((query_path_info(onDrive, info) == 0 && (info.attributes & ATTR_DIRECTORY)) ||
            !to_program_path(rest, program))
            return onDrive;
        return program;
    }
    if (!rest.empty() && rest[0] == '~') {
        std::string program; // "." and ".." resolved by name there
        if (!to_program_path(expand_home(rest), program)) {
            message_box("Path not found", rest.c_str(), 0);
            return panel.path;
        }
        return program;
    }
    if (rest.size() >= 2 && isalpha(uint8_t(rest[0])) && rest[1] == ':') {
        std::string dir;
        if (query_current_directory(rest[0], dir) != 0) {
            char text[32];
            snprintf(text, sizeof text, "Error reading drive %c:", rest[0]);
            message_box(text, "", 0);
            return panel.path;
        }
        start = dir;
        start[0] = char(toupper(uint8_t(start[0])));
        rest = rest.substr(2);
    }
    bool rooted = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
    if (rooted) rest = rest.substr(1);
    if (rooted || is_root_path(start) || start.size() <= 3)
        start = start.substr(0, 2);
    else if (start.back() == '\\')
        start.pop_back();
    size_t i = 0;
    while (i <= rest.size()) {
        size_t sep = rest.find_first_of("\\/", i);
        if (sep == std::string::npos) sep = rest.size();
        std::string part = rest.substr(i, sep - i);
        if (sep == rest.size())
            while (!part.empty() && part.back() == ' ')
                part.pop_back();
        if (part == "..") {
            if (start.size() > 3) start.erase(start.rfind('\\'));
        } else if (!part.empty() && !only_dots(part)) {
            start += "\\" + part;
        }
        i = sep + 1;
    }
    if (start.size() <= 2) start += "\\";
    return start;
}

int enter_command(Panel* ps, int& active, char* line, bool newSession) {
    std::string prefix;
    if (newSession) prefix = std::string(settings.background ? settings.background : "") + " ";
    if (line[0]) {
        int side = working_side(ps, active);
        std::string command = prefix + line;
        std::string echo = prompt_path(ps[side]) + ">" + command;
        run_command(command, ps, side, echo);
        history_add(line);
        return 2;
    }
    Panel& p = ps[active];
    FileEntry* e = current_entry(p);
    if (!p.showing || p.type != TYPE_FILES || p.count == 0 || !e) return 0;
    if (!(e->attributes & ATTR_DIRECTORY)) {
        // An archive without an association of its own opens as a directory.
        if (!find_association(associations, e->name) && is_archive_name(host_name(e->name)) &&
            enter_archive(ps, active, *e))
            return 1;
        std::string command;
        if (find_program_for(e->name, command, ps, active) != 0) return 0;
        std::string shown = settings.pathprompt ? path_for_user(p.path) : prompt_text(p);
        // The echo shows the name as the panel does; the history keeps the
        // "./" the shell needs when the command is run again.
        bool here = command.compare(0, 2, "./") == 0 && strncmp(e->name, "./", 2) != 0;
        std::string echo = shown + ">" + (here ? command.substr(2) : command);
        history_add(command.c_str());
        run_command(prefix + command, ps, active, echo);
        return 2;
    }
    if (p.style == STYLE_TREE) {
        Panel& other = ps[1 - active];
        char path[600] = "";
        if (tree_entry_path_hook) tree_entry_path_hook(p, p.top + p.cursorRow, path, sizeof path);
        if (!path[0] || strlen(path) >= sizeof other.path) return 0;
        memcpy(other.path, path, strlen(path) + 1);
        other.cursorRow = other.top = 0;
        change_directory(ps, 1 - active, "", false);
        other.depth = -1;
        activate_panel(ps, active);
        return 1;
    }
    char name[260];
    snprintf(name, sizeof name, "%s", e->name);
    change_directory(ps, active, name, false);
    return 1;
}
