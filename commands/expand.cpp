// The "!" placeholders of command templates and the command of a file.
#include <cctype>
#include <cstring>
#include <string>

#include "commands/run.h"
#include "config/settings.h"
#include "core/base/strings.h"
#include "panels/directory.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

// Name patterns that make a file a program even without its executable flag.
const char* const programPatterns[] = {"*.exe", "*.com", "*.cmd", "*.bat"};

// The bytes shell_word may leave bare; a single byte outside this set makes it quote the whole
// word.
bool is_safe_char(unsigned char c) {
    return isalnum(c) || strchr("_./+,:@-", c) != nullptr;
}

// A full program path ("X:\..."); a name of an entry never holds "\".
bool is_program_path(const char* name) {
    // The checks stop at the first false one, so a name shorter than three characters is never
    // read past its end: "C:\a" passes, "C:a" and "a" do not.
    return isalpha(uint8_t(name[0])) && name[1] == ':' && name[2] == '\\';
}

// Host directory of panel side ("" when the panel array or its drive is missing).
std::string panel_directory(const Panel* ps, int side) {
    if (!ps || side < 0 || side > 1) return "";
    return panel_host_path(ps[side].path);
}

// Adds one "/" only when dir lacks it: "/home" becomes "/home/", "" becomes "/", and "/tmp/" stays
// as it is.
std::string with_slash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

// Host path of a full program path, or of an entry name in the panel's directory.
std::string host_file_path(const char* name, const Panel* ps, int side) {
    if (is_program_path(name)) {
        std::string host;
        return to_host_path(name, host) == 0 ? host : host_name(name);
    }
    return with_slash(panel_directory(ps, side)) + host_name(name);
}

// The file name as an argument: a name that looks like an option gets "./".
std::string name_word(const char* name, const Panel* ps, int side) {
    if (!name[0]) return "";
    if (is_program_path(name)) return shell_word(host_file_path(name, ps, side));
    std::string n = host_name(name);
    // A leading "-" would be read as an option by the program, so "-rf" becomes "./-rf", which
    // still names the same relative file.
    if (n[0] == '-') n = "./" + n;
    return shell_word(n);
}

} // namespace

std::string shell_word(const std::string& bytes) {
    // An empty argument must still be one word, so it becomes a quoted empty string.
    if (bytes.empty()) return "''";
    for (char c : bytes)
        if (!is_safe_char(uint8_t(c))) return shell_quote(bytes);
    return bytes;
}

int expand_command(std::string& command, const char* name, const Panel* ps, int side,
                   bool noAppend) {
    if (!name) name = "";
    std::string t = command;
    bool wasEmpty = t.empty();
    // Placeholders count only after the first blank, so a "!" in the program name itself is left
    // alone; an empty template has no program name and is searched from its start.
    auto region = [&]() -> size_t {
        if (wasEmpty) return 0;
        size_t blank = t.find(' ');
        return blank == std::string::npos ? t.size() : blank + 1;
    };
    // With no placeholder the file name is added as the last argument: "vi" becomes "vi !", and an
    // empty template becomes just "!", the file's own name word.
    if (t.find('!', region()) == std::string::npos && !noAppend) t += wasEmpty ? "!" : " !";
    int usedTagged = 0;
    size_t pos = t.find('!', region());
    while (pos != std::string::npos) {
        char next = pos + 1 < t.size() ? t[pos + 1] : 0;
        size_t width = 2;
        std::string text;
        switch (next) {
        case '!':
            text = "!";
            break;
        case 'f':
            text = shell_word(host_file_path(name, ps, side));
            break;
        case 'p':
            text = shell_word(panel_directory(ps, side));
            break;
        case 's':
            text = shell_word(with_slash(panel_directory(ps, side)));
            break;
        case 'P':
            text = shell_word(panel_directory(ps, 1 - side));
            break;
        case 'S':
            text = shell_word(with_slash(panel_directory(ps, 1 - side)));
            break;
        case 'n':
            break;
        case 't':
            text = name_word(name, ps, side);
            usedTagged = 1;
            break;
        // A bare "!" followed by any other character, or at the very end, becomes the name word
        // and replaces only the "!" itself, keeping the next character.
        default:
            text = name_word(name, ps, side);
            width = 1;
            break;
        }
        t.replace(pos, width, text);
        // The search resumes after the inserted text, so a "!" inside a file name, or the "!" left
        // by "!!", is never expanded again.
        pos = t.find('!', pos + text.size());
    }
    command = t;
    return usedTagged;
}

bool is_program_file(const FileEntry& entry) {
    if (entry.attributes & ATTR_DIRECTORY) return false;
    if (entry.executable) return true;
    for (const char* pattern : programPatterns)
        if (wildcard_match(pattern, entry.name)) return true;
    return false;
}

int find_program_for(const char* name, std::string& command, const Panel* ps, int side) {
    // An association is taken first, even for a program file, with its template expanded for this
    // name.
    if (const Association* a = find_association(associations, name)) {
        command = a->command ? a->command : "";
        expand_command(command, name, ps, side, false);
        return 0;
    }
    FileEntry probe;
    probe.name = const_cast<char*>(name);
    bool found = false;
    // The panel's own entry supplies the attributes; only a name it does not list is looked up on
    // disk.
    if (ps && side >= 0 && side <= 1)
        for (int k = 0; k < ps[side].count; k++)
            if (strcmp(ps[side].entries[k]->name, name) == 0) {
                probe = *ps[side].entries[k];
                found = true;
                break;
            }
    std::string programPath = name;
    if (!is_program_path(name) && ps && side >= 0 && side <= 1)
        programPath = entry_program_path(ps[side], name);
    if (!found) {
        FileInfo info;
        if (query_path_info(programPath, info) == 0) {
            probe.attributes = info.attributes;
            probe.executable = info.executable;
        }
    }
    if (!is_program_file(probe)) return -1;
    // The shell looks programs up along PATH only: a name here gets "./".
    std::string word = name_word(name, ps, side);
    // Full paths, and names that name_word already gave "./", are taken as they are; "run.sh"
    // becomes "./run.sh".
    command = word.compare(0, 2, "./") == 0 || is_program_path(name) ? word : "./" + word;
    return 0;
}
