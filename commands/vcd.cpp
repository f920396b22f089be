// "vcd": a directory chosen in a chooser, handed over through the result
// file "ro2cd.$$$" in TMP or TEMP: line 1 begins with the drive letter, line
// 2 ends with the directory from the root in double quotes.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/run.h"
#include "commands/vcd.h"
#include "config/settings.h"
#include "core/base/strings.h"
#include "panels/directory.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/process.h"
#include "terminal/screen.h"
#include "tree/tree.h"
#include "ui/window.h"

namespace {

// The directory chosen in the tree chooser; false when cancelled.
bool choose_directory(Panel& panel, std::string& chosen) {
    char path[PANEL_PATH_SIZE];
    snprintf(path, sizeof path, "%s", panel.path);
    if (tree_chooser(panel, 70, path) != 0) return false;
    chosen = path;
    return true;
}

// Directory of the result file: TMP, else TEMP, else the panel's (program path).
std::string result_directory(const Panel& panel) {
    for (const char* var : {"TMP", "TEMP"}) {
        auto v = get_env(var);
        if (!v || v->empty()) continue;
        std::string program;
        if ((*v)[0] == '/') {
            if (to_program_path(*v, program)) return program;
            continue;
        }
        return *v;
    }
    return panel.path;
}

bool write_text_file(const std::string& path, const std::string& text) {
    remove_file(path); // a stale one of ours; another user's stays and the create fails
    FileHandle h;
    if (file_create(path, 0, false, h) != 0) return false;
    bool ok = file_write(h, text.data(), text.size()) == 0;
    return file_close(h) == 0 && ok;
}

bool read_text_file(const std::string& path, std::string& text) {
    FileHandle h;
    if (file_open_read(path, h) != 0) return false;
    char buffer[1100];
    size_t got = 0;
    bool ok = file_read(h, buffer, sizeof buffer, got) == 0;
    file_close(h);
    text.assign(buffer, ok ? got : 0);
    return ok;
}

} // namespace

std::string vcd_result_text(const std::string& chosen) {
    if (chosen.size() < 3 || chosen[1] != ':' || chosen.find('\n') != std::string::npos)
        return "\n";
    return chosen.substr(0, 3) + "\n\"" + chosen.substr(2) + "\"\n";
}

int parse_vcd_result(const std::string& text, std::string& path) {
    size_t end1 = text.find('\n');
    std::string line1 = text.substr(0, end1 == std::string::npos ? text.size() : end1 + 1);
    if (line1.size() > 512) line1.resize(512);
    if (line1.size() < 3 || !isalpha(uint8_t(line1[0]))) return -1;
    char drive = char(toupper(uint8_t(line1[0])));
    path = std::string(1, drive) + ":\\";
    if (end1 == std::string::npos) return 0;
    size_t end2 = text.find('\n', end1 + 1);
    std::string line2 =
        text.substr(end1 + 1, end2 == std::string::npos ? std::string::npos : end2 - end1 - 1);
    if (!line2.empty() && line2.back() == '\r') line2.pop_back();
    size_t quote = line2.find('"');
    if (quote == std::string::npos) return 0;
    std::string dir = line2.substr(quote + 1);
    if (!dir.empty() && dir.back() == '"') dir.pop_back();
    path = std::string(1, drive) + ":" + dir;
    if (path.size() == 2) path += "\\";
    return 1;
}

void visual_cd(const std::string& command, Panel* ps, int side) {
    Panel& p = ps[side];
    std::string file = result_directory(p);
    add_backslash(file);
    file += "ro2cd.$$$";
    std::string chosen;
    if (!choose_directory(p, chosen)) chosen.clear();
    if (!write_text_file(file, vcd_result_text(chosen))) return;
    std::string text, path;
    bool read = read_text_file(file, text);
    remove_file(file);
    if (!read) return;
    int found = parse_vcd_result(text, path);
    if (found < 0 || path.size() >= sizeof p.path) {
        change_directory(ps, side, "", false);
        return;
    }
    p.cursorRow = p.top = 0;
    snprintf(p.path, sizeof p.path, "%s", path.c_str());
    change_directory(ps, side, "", false);
}
