// Make Object: launchers and shadows on the desktop.
#include "fileops/desktop_objects.h"

#include <cctype>
#include <cstring>

#include "config/settings.h"
#include "core/base/strings.h"
#include "fileops/commands.h"
#include "panels/directory.h"
#include "panels/draw.h"
#include "panels/navigate.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/process.h"
#include "terminal/screen.h"
#include "ui/window.h"

namespace {

// A value of a desktop entry: backslash, newline, tab and CR escaped.
std::string entry_value(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// One argument of an Exec key, double-quoted with the reserved characters escaped.
std::string exec_argument(const std::string& s) {
    std::string q = "\"";
    for (char c : s) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') q += '\\';
        if (c == '%') q += '%';
        q += c;
    }
    return q + "\"";
}

// Length of the UTF-8 sequence at s[i], or 0 when the bytes are not one.
size_t utf8_length(const std::string& s, size_t i) {
    uint8_t c = uint8_t(s[i]);
    size_t n = c < 0x80             ? 1
               : (c & 0xE0) == 0xC0 ? 2
               : (c & 0xF0) == 0xE0 ? 3
               : (c & 0xF8) == 0xF0 ? 4
                                    : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; k++)
        if ((uint8_t(s[i + k]) & 0xC0) != 0x80) return 0;
    if (n == 2 && c < 0xC2) return 0; // overlong
    return n;
}

// A control character a launcher value cannot escape (it escapes tab, CR and LF).
bool unescapable(char c) {
    return (uint8_t(c) < 32 && c != '\t' && c != '\n' && c != '\r') || c == 127;
}

// True when a launcher can hold the text: UTF-8 without unescapable control characters.
bool launcher_safe(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        size_t n = utf8_length(s, i);
        if (n == 0 || (n == 1 && unescapable(s[i]))) return false;
        i += n;
    }
    return true;
}

// A title a launcher can show: bytes that are not UTF-8 and control characters become '?'.
std::string launcher_title(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        size_t n = utf8_length(s, i);
        if (n == 0 || (n == 1 && (uint8_t(s[i]) < 32 || s[i] == 127))) {
            out += '?';
            i++;
        } else {
            out.append(s, i, n);
            i += n;
        }
    }
    return out;
}

// A file name for the object: no slash, never empty, never hidden by a dot.
std::string safe_file_name(std::string s) {
    for (char& c : s)
        if (c == '/' || c == '\0' || c == '\n') c = '_';
    if (s.empty() || s[0] == '.') s = "_" + s;
    return s;
}

} // namespace

std::string object_title(const std::string& name) {
    std::string t = name;
    size_t dot = t.rfind('.');
    if (dot != std::string::npos && dot > 0) t.resize(dot);
    if (!t.empty()) t[0] = char(toupper(uint8_t(t[0])));
    return t;
}

bool is_program_file(const std::string& name, bool executable) {
    for (const char* pat : {"*.exe", "*.cmd", "*.bat", "*.com"})
        if (wildcard_match(pat, name.c_str())) return true;
    return executable;
}

std::string launcher_text(const std::string& title, const std::string& program,
                          const std::string& directory) {
    // Escapes inside a quoted Exec argument are themselves escaped as a string value.
    std::string execValue = entry_value(exec_argument(program));
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.0\n"
           "Name=" +
           entry_value(title) +
           "\n"
           "Exec=" +
           execValue +
           "\n"
           "Path=" +
           entry_value(directory) +
           "\n"
           "Terminal=true\n";
}

int make_object(const std::string& programPath, bool executable, bool isDirectory,
                const std::string& desktopDir) {
    std::string host;
    if (to_host_path(programPath, host) != 0) return ERR_PATH_NOT_FOUND;
    size_t slash = programPath.rfind('\\');
    std::string name = slash == std::string::npos ? programPath : programPath.substr(slash + 1);
    std::string title = object_title(name);
    std::string desktopProgram;
    if (!to_program_path(desktopDir, desktopProgram)) return ERR_PATH_NOT_FOUND;
    make_dir(desktopProgram);
    add_backslash(desktopProgram);
    if (!isDirectory && is_program_file(name, executable)) {
        std::string dir = host.substr(0, host.rfind('/'));
        if (dir.empty()) dir = "/";
        // A launcher names its program in UTF-8; other bytes cannot be started from one.
        if (!launcher_safe(host)) return ERR_INVALID_NAME;
        std::string text = launcher_text(launcher_title(title), host, dir);
        std::string target = desktopProgram + safe_file_name(title) + ".desktop";
        FileHandle h;
        int rc = file_create(target, 0, false, h);
        if (rc != 0) return rc;
        rc = file_write(h, text.data(), text.size());
        int rc2 = file_close(h);
        if (rc != 0 || rc2 != 0) {
            remove_file(target);
            return rc ? rc : rc2;
        }
        FileInfo info;
        info.mode = 0755;
        set_path_info(target, info, INFO_MODE);
        return 0;
    }
    // A shadow carries the object's title, as a program object does.
    return make_link(host, desktopProgram + safe_file_name(title));
}

void desktop_objects(Panel* ps, int active) {
    Panel& p = ps[active];
    // Objects are made for files and directories of a listing, never for "..".
    if (!p.showing || p.type != TYPE_FILES || p.style == STYLE_TREE || p.count == 0) return;
    FileEntry* cur = current_entry(p);
    if (p.taggedCount == 0 && (!cur || strcmp(cur->name, "..") == 0)) return;
    std::string name = p.taggedCount ? "" : std::string(cur->name).substr(0, 76);
    int w = int(name.size()) > 18 ? int(name.size()) : 18;
    int inner = w + (w % 2) + 2;
    uint8_t col = settings.colours[COLOUR_MESSAGES];
    int answer;
    {
        Window win(-1, 6, inner + 2, 11, col, col);
        char line1[64];
        if (p.taggedCount)
            snprintf(line1, sizeof line1, "Make %d objects", p.taggedCount);
        else
            snprintf(line1, sizeof line1, "Make an object for");
        put_text(CENTRED, 1, line1);
        put_text(CENTRED, 2, name.c_str());
        win.add_button(inner / 2 - 8, 4, "OK", 'y');
        win.add_button(inner / 2, 4, "Cancel", 27);
        do
            answer = win.run_buttons();
        while (answer != 27 && answer != 'n' && answer != 'y');
    }
    if (answer != 'y') return;
    std::string desktop = user_desktop_dir();
    if (p.taggedCount) {
        for (int k = 0; k < p.count; k++) {
            FileEntry& e = *p.entries[k];
            if (!e.tagged) continue;
            make_object(entry_program_path(p, e.name), e.executable, e.attributes & ATTR_DIRECTORY,
                        desktop);
            set_tag(p, k, -1);
        }
    } else {
        make_object(entry_program_path(p, cur->name), cur->executable,
                    cur->attributes & ATTR_DIRECTORY, desktop);
    }
    draw_status_line(p);
}
