// The information view: program, memory, the other panel's drive and directory.
#include "panels/info.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/path_style.h"
#include "config/settings.h"
#include "core/base/strings.h"
#include "panels/directory.h"
#include "panels/draw.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/ownership.h"
#include "platform/process.h"
#include "terminal/screen.h"
#include "terminal/text.h"
#include "ui/window.h"

namespace {

void centred(int row, const std::string& text) {
    put_text(CENTRED, row, text.c_str());
}

// Below the rule: the mode, owner and group of the other panel's current
// entry, and where it leads when it is a symbolic link.
void draw_entry_facts(Panel& d, int I, int L) {
    // Facts are only drawn for a file listing that is not in tree style. current_entry gives null
    // on an empty listing or when the cursor is off the list.
    FileEntry* e = d.type == TYPE_FILES && d.style != STYLE_TREE ? current_entry(d) : nullptr;
    if (!e || strcmp(e->name, "..") == 0) return;
    std::string path = entry_program_path(d, e->name);
    FileInfo info;
    // A nonzero result means the path could not be queried, so rows 17 and 18 stay as they are.
    if (query_path_info(path, info) != 0) return;
    std::string facts = mode_text(info.kind, info.isLink, info.mode) + "  " +
                        user_name_of(info.uid) + " " + group_name_of(info.gid);
    if (int(facts.size()) > I - 2) facts.resize(size_t(I - 2));
    centred(17, facts);
    std::string target;
    // The link target needs row 18, which exists only when the list has more than 17 rows.
    if (L > 17 && info.isLink && read_link(path, target) == 0) {
        std::string line = "-> " + target;
        // A target that is too long keeps I - 3 characters and ends in one marker character, so
        // the whole line still fits in I - 2 columns.
        if (int(line.size()) > I - 2) line = line.substr(0, size_t(I - 3)) + "\x10";
        put_text(2, 18, line.c_str());
    }
}

} // namespace

// Draws facts about the other panel d into p. It returns at once when p is hidden, has no window
// or is not one of a pair. Row 5 and row 16 hold rules; rows 6 to 14 hold the figures; rows 17 and
// 18 hold the entry facts. Each lower line is drawn only when the list has rows enough for it.
void draw_info_view(Panel& p) {
    if (!p.showing || !p.window || !other_panel(p)) return;
    Panel& d = *other_panel(p);
    Window& w = *p.window;
    int I = w.width() - 2, L = listRows;
    w.select_inset(1, 1, 1, 1);
    uint8_t panelColour = settings.colours[COLOUR_PANEL];
    set_attribute(panelColour);
    clear_window();
    centred(1, "Dirdeck/2, Version 1.21");
    std::string rule(size_t(I), '\xC4');
    put_text(1, 5, rule.c_str());
    if (L > 15) put_text(1, 16, rule.c_str());
    // A drive without a disk gets only the message, with no figures below it.
    if (d.notReady) {
        centred(8, "No disk in drive");
        return;
    }
    // The drive is named by the first character of the other panel's path, uppercased and followed
    // by a colon.
    char drive[3] = {char(toupper(uint8_t(d.path[0]))), ':', 0};
    DiskSpace space;
    if (query_disk_space(drive, space) != 0) {
        put_text(11, 8, "Cannot read drive");
        return;
    }
    MemoryInfo mem;
    query_memory(mem);
    int D = I > 40 ? 13 : 0; // the wide layout's figures have room for 13 more characters
    // A zero unit size counts as 1, so the used-space sum below never divides by zero.
    uint64_t unit = space.unitSize ? space.unitSize : 1;
    // Each number is right-aligned so that it ends at column 12 + D, and its text starts at 13 +
    // D. For example, with D = 0 a number of 5 characters takes columns 8 to 12.
    auto figure = [&](int row, uint64_t value, const std::string& text) {
        char num[FORMAT_NUMBER_SIZE];
        format_number(value, num, 11 + D);
        int len = int(strlen(num));
        set_attribute(settings.colours[COLOUR_TAGGED]);
        put_text(12 + D - len + 1, row, num);
        set_attribute(panelColour);
        put_text(13 + D, row, text.c_str());
    };
    figure(6, mem.total, " total physical memory");
    figure(7, unit * space.totalUnits, std::string(" total bytes on drive ") + drive);
    figure(8, unit * space.freeUnits, std::string(" bytes free on drive ") + drive);
    // Each non-directory entry is rounded up to whole allocation units, and an empty file still
    // counts as one unit. With 4096-byte units, a 5000-byte file adds 8192 and an empty file adds
    // 4096.
    uint64_t used = 0;
    for (int k = 0; k < d.count; k++) {
        const FileEntry& e = *d.entries[k];
        if (e.attributes & ATTR_DIRECTORY) continue;
        uint64_t units = e.size == 0 ? 1 : (e.size + unit - 1) / unit;
        used += units * unit;
    }
    char usedText[FORMAT_NUMBER_SIZE];
    format_number(used, usedText, 7);
    char line[120];
    // The count shown is d.count, every entry of the listing, while the byte sum leaves
    // directories out.
    snprintf(line, sizeof line, "%d %s %s bytes in", d.count,
             d.count == 1 ? "file uses" : "files use", usedText);
    centred(9, line);
    centred(10, path_for_user(d.path, I - 2).c_str());
    char label[64], fs[64], serial[64];
    snprintf(label, sizeof label, "Label       : %s", d.volumeLabel);
    snprintf(fs, sizeof fs, "File System : %s", d.fsName);
    snprintf(serial, sizeof serial, "Serial No   : %X", d.volumeSerial);
    // col is the smallest centred start of the three lines, so they share one left edge. With I =
    // 38 and widths 20, 24 and 22, the starts are 9, 7 and 8, giving col 7.
    int col = I;
    for (const char* s : {label, fs, serial}) {
        int c = I / 2 - (put_text_columns(s) + 1) / 2;
        if (c < col) col = c;
    }
    if (col < 1) col = 1;
    if (L > 9) put_text(col, 12, label);
    if (L > 10) put_text(col, 13, fs);
    if (L > 11) put_text(col, 14, serial);
    if (L > 16) draw_entry_facts(d, I, L);
}

// Rewrites only rows 17 and 18 of an info panel, blanking them first, so the rest of the view is
// not redrawn when the other panel's cursor moves.
void draw_info_entry(Panel& p) {
    if (!p.showing || !p.window || p.type != TYPE_INFO || listRows <= 16 || !other_panel(p)) return;
    Panel& d = *other_panel(p);
    if (d.notReady) return;
    Window& w = *p.window;
    int I = w.width() - 2;
    w.select_inset(1, 1, 1, 1);
    set_attribute(settings.colours[COLOUR_PANEL]);
    std::string blank(size_t(I), ' ');
    for (int r = 17; r <= std::min(listRows, 18); r++)
        put_text(1, r, blank.c_str());
    draw_entry_facts(d, I, listRows);
}

// Acts on the panel opposite side j. A hidden panel opens as an info view; an info view turns back
// into a file listing; any other panel becomes an info view in place.
void toggle_info_view(Panel* ps, int j) {
    int k = 1 - j;
    Panel& p = ps[k];
    if (!p.showing) {
        p.type = TYPE_INFO;
        open_panel(p);
        return;
    }
    if (p.type == TYPE_INFO) {
        p.type = TYPE_FILES;
        // The listing does not cover every cell the information view wrote.
        p.window->select_inset(1, 1, 1, 1);
        set_attribute(settings.colours[COLOUR_PANEL]);
        clear_window();
        draw_frame_title(p, settings.colours[COLOUR_PANEL], k == 1);
        draw_panel(p);
        return;
    }
    p.type = TYPE_INFO;
    draw_frame_title(p, settings.colours[COLOUR_PANEL], k == 1);
    draw_info_view(p);
}
