// Menu files: reading them (a local one only when it is safe) and running the
// command lines of an item.
#include "commands/user_menu.h"

#include <cstring>

#include "commands/run.h"
#include "core/base/strings.h"
#include "panels/directory.h"
#include "panels/navigate.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/ownership.h"
#include "platform/process.h"

namespace {

// Reads at most MENU_FILE_MAX bytes; a local file only when trusted.
bool read_menu_text(const std::string& programPath, bool mustBeTrusted, std::string& text) {
    // Reads in 8192-byte chunks until end of file, a read error or at least MENU_FILE_MAX bytes,
    // then cuts the text to exactly MENU_FILE_MAX. An untrusted file is never read: the loop is
    // skipped, false is returned and the handle is still closed.
    FileHandle h;
    if (file_open_read(programPath, h) != 0) return false;
    bool ok = !mustBeTrusted || file_is_trusted(h);
    text.clear();
    char buffer[8192];
    while (ok && text.size() < MENU_FILE_MAX) {
        size_t got = 0;
        if (file_read(h, buffer, sizeof buffer, got) != 0) {
            ok = false;
            break;
        }
        if (got == 0) break;
        text.append(buffer, got);
    }
    if (text.size() > MENU_FILE_MAX) text.resize(MENU_FILE_MAX);
    file_close(h);
    return ok;
}

// One expanded line of an item: cd and drives change the remembered directory.
void run_menu_line(const std::string& line, Panel* ps, int side, std::string& remembered) {
    // A template that was only blanks expands to nothing and is skipped.
    if (line.empty()) return;
    const char* text = line.c_str();
    // The relative base is the directory an earlier cd or drive line left in remembered, set into
    // a scratch Panel's path, since resolve_cd resolves from a panel.
    if (wildcard_match("cd[\\. ]*", text)) {
        // Later lines go on from a directory an earlier line chose.
        Panel base = Panel();
        snprintf(base.path, sizeof base.path, "%s",
                 remembered.empty() ? ps[side].path : remembered.c_str());
        std::string target = resolve_cd(text + 2, base);
        set_current_drive(target[0]);
        set_current_directory(target);
        remembered = target;
        return;
    }
    // A bare drive only moves remembered when both the drive change and reading that drive's
    // current directory succeed.
    if (wildcard_match("?:", text)) {
        std::string dir;
        if (set_current_drive(text[0]) == 0 && query_current_directory(text[0], dir) == 0)
            remembered = dir;
        return;
    }
    // The echo is a single blank, so it is not empty and run_command's terminal run still writes
    // an echo line and the blank lines after the output.
    run_command(line, ps, side, " ");
}

} // namespace

std::string global_menu_path() {
    return program_data_file("dk.mnu");
}

bool read_user_menu(const std::string& directory, const std::string& globalHostPath,
                    bool globalOnly, std::string& text) {
    // The local dk.mnu comes first; if it is missing, untrusted or unreadable, the global file is
    // read instead, without the trust check.
    if (!globalOnly) {
        std::string local = directory;
        add_backslash(local);
        if (read_menu_text(local + "dk.mnu", true, text)) return true;
    }
    std::string global;
    if (!to_program_path(globalHostPath, global)) return false;
    return read_menu_text(global, false, text);
}

void run_menu_item(const UserMenuItem& item, Panel* ps, int side) {
    std::string remembered;
    // Both panels are hidden while the lines run if either is showing. The same call is made again
    // after the loop.
    bool wereShowing = ps[0].showing || ps[1].showing;
    if (wereShowing) panels_on_off(ps);
    Panel& p = ps[side];
    // Each template is copied, so trimming leaves the item unchanged. The current entry is looked
    // up again for every line because an earlier line can change the panel.
    for (std::string templ : item.commands) {
        trim_blanks(templ);
        FileEntry* e = p.type == TYPE_FILES ? current_entry(p) : nullptr;
        std::string name = e ? e->name : "";
        std::string line = templ;
        bool tagged = expand_command(line, name.c_str(), ps, side, true) == 1;
        if (tagged && p.taggedCount > 0) {
            // The names first: running a command may read the directory again.
            std::vector<std::string> names;
            for (int k = 0; k < p.count; k++)
                if (p.entries[k]->tagged) names.push_back(p.entries[k]->name);
            for (const std::string& n : names) {
                std::string each = templ;
                expand_command(each, n.c_str(), ps, side, true);
                run_menu_line(each, ps, side, remembered);
            }
        } else {
            run_menu_line(line, ps, side, remembered);
        }
    }
    // The panel only follows when the remembered path fits in p.path, so it is never truncated.
    bool moved = !remembered.empty() && remembered.size() < sizeof p.path;
    if (moved) {
        snprintf(p.path, sizeof p.path, "%s", remembered.c_str());
        p.cursorRow = p.top = 0;
        p.depth = -1;
        p.rereadPending = true;
    }
    if (wereShowing) panels_on_off(ps);
    // The directory is read only after the panels are back and only when this panel is showing.
    // Otherwise rereadPending leaves the reading for later.
    if (moved && p.showing) change_directory(ps, side, "", false);
    activate_panel(ps, side);
}
