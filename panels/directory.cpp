// Directory reading, changing directory, going up, activation and refresh.
#include "panels/directory.h"

#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "core/base/strings.h"
#include "panels/archives.h"
#include "panels/draw.h"
#include "panels/navigate.h"
#include "panels/panel_hooks.h"
#include "panels/remote_drives.h"
#include "panels/sort.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/termstate.h"
#include "terminal/screen.h"
#include "ui/window.h"

int activePanel = 0;
PanelHooks panelHooks;

namespace {

// A root path such as "C:\" is exactly three characters long.
bool is_root(const char* path) {
    return strlen(path) == 3;
}

FileEntry* entry_from(const FileInfo& r, bool lowerCase) {
    // A null from new_entry is passed on, and the reader then stops and reports the shortage.
    FileEntry* e = new_entry(r.name.c_str(), r.name.size());
    if (!e) return nullptr;
    e->attributes = r.attributes;
    bool dir = r.attributes & ATTR_DIRECTORY;
    e->size = dir ? 0 : r.size;
    e->time = r.time;
    e->date = r.date;
    e->tagged = false;
    e->executable = r.executable;
    e->type = r.isLink ? (r.kind == FileKind::Missing ? ENTRY_DANGLING : ENTRY_LINK)
              : r.kind == FileKind::Fifo                                          ? ENTRY_FIFO
              : r.kind == FileKind::Socket                                        ? ENTRY_SOCKET
              : r.kind == FileKind::CharDevice || r.kind == FileKind::BlockDevice ? ENTRY_DEVICE
                                                                                  : ENTRY_PLAIN;
    // Directories get class 'A', visible files 'B' and hidden files 'C'.
    e->sortClass = dir ? 'A' : (r.attributes & ATTR_HIDDEN) ? 'C' : 'B';
    // Only file names are lowered, and only ASCII A to Z.
    if (lowerCase && !dir)
        for (char* c = e->name; *c; c++)
            if (*c >= 'A' && *c <= 'Z') *c = char(*c + 32);
    return e;
}

// Carries tags of the old listing over to the new one.
void retag(Panel& p, std::vector<FileEntry*>& carried) {
    // ".." and entries already tagged are skipped, so the count and byte total are never added
    // twice.
    auto tag = [&](FileEntry& e) {
        if (e.tagged || strcmp(e.name, "..") == 0) return;
        e.tagged = true;
        p.taggedCount++;
        p.taggedBytes += e.size;
    };
    if (p.sort == SORT_UNSORTED || p.sort == SORT_RUNSORTED) {
        // The same bytes: on the host README and readme are two files.
        for (FileEntry* c : carried)
            for (int k = 0; k < p.count; k++) {
                FileEntry& e = *p.entries[k];
                if (e.sortClass == c->sortClass && strcmp(e.name, c->name) == 0 && !e.tagged) {
                    tag(e);
                    break;
                }
            }
        return;
    }
    // Both lists are in the order of the same comparator; ".." stays first.
    int first = p.count > 0 && strcmp(p.entries[0]->name, "..") == 0 ? 1 : 0;
    // A merge walk over two lists in the same order. When the comparator puts the new entry after
    // a carried one, the carried entry is passed over, except that a new directory facing a
    // carried file advances the new side instead.
    int k = first;
    size_t j = 0;
    while (k < p.count && j < carried.size()) {
        int c = compare_entries(p.sort, *p.entries[k], *carried[j]);
        if (c < 0)
            k++;
        else if (c == 0) {
            tag(*p.entries[k]);
            k++;
            j++;
        } else {
            bool newDir = p.entries[k]->attributes & ATTR_DIRECTORY;
            bool oldDir = carried[j]->attributes & ATTR_DIRECTORY;
            if (newDir && !oldDir)
                k++;
            else
                j++;
        }
    }
}

bool same_filters(const Panel& a, const Panel& b) {
    if (a.filterCount != b.filterCount) return false;
    // A null pattern compares as an empty one.
    for (int k = 0; k < a.filterCount; k++)
        if (a.filterExclude[k] != b.filterExclude[k] ||
            strcmp(a.filterPatterns[k] ? a.filterPatterns[k] : "",
                   b.filterPatterns[k] ? b.filterPatterns[k] : "") != 0)
            return false;
    return true;
}

// The other panel's listing of the same directory, read a moment ago from a
// directory that has not changed since, is taken instead of reading it again.
bool share_listing(Panel& p, const Panel& o, const FileTime& dirTime) {
    // listedAt 0 marks a listing that is not complete, so one still being rebuilt or cut short is
    // never copied.
    if (o.listedAt == 0 || o.truncated || o.type != TYPE_FILES || o.style == STYLE_TREE)
        return false;
    if (strcmp(o.listedPath, p.path) != 0 || strcmp(o.path, p.path) != 0 || !same_filters(o, p))
        return false;
    // The copy is taken only within one second of the other listing, with the directory's
    // modification time unchanged to the nanosecond; a zero time never matches.
    if (term_now_ms() - o.listedAt > 1000 || o.listedTime.sec != dirTime.sec ||
        o.listedTime.nsec != dirTime.nsec || dirTime.sec == 0)
        return false;
    if (!reserve_entries(p, o.count)) return false;
    for (int k = 0; k < o.count; k++) {
        const FileEntry* from = o.entries[k];
        FileEntry* e = new_entry(from->name);
        if (!e) {
            free_entries(p);
            return false;
        }
        // Each copy keeps its own name buffer while all other fields are copied. Tags are dropped,
        // and directory sizes return to unknown.
        char* name = e->name;
        *e = *from;
        e->name = name;
        e->tagged = false;
        if (e->attributes & ATTR_DIRECTORY) {
            e->size = 0;
            e->sizeKnown = false;
        }
        p.entries[p.count++] = e;
    }
    return true;
}

void finish_reading(Panel& p, int i, std::vector<FileEntry*>& carried, bool haveName,
                    const char* remembered);

std::string shown_count(int32_t count) {
    // The count is formatted 13 wide for the message boxes below.
    return "Listed: " + format_number(uint64_t(count), 13) + " entries";
}

} // namespace

std::string panel_host_path(const char* programPath) {
    std::string host;
    // Any failure of the conversion gives the empty string.
    if (to_host_path(programPath, host) != 0) return "";
    return host;
}

std::string entry_program_path(const Panel& p, const char* name) {
    std::string s = p.path;
    // A single backslash joins the parts, whether or not the path already ends in one.
    if (s.empty() || s.back() != '\\') s += '\\';
    return s + name;
}

std::string entry_host_path(const Panel& p, const char* name) {
    return panel_host_path(entry_program_path(p, name).c_str());
}

void read_directory(Panel& p) {
    // failure 0 means the drive answered. -1 marks a drive known not to be ready, and that code is
    // later kept out of the error message.
    p.rereadPending = false;
    int failure = 0;
    // A remote host may be slow or gone: Esc takes the panel back off it.
    wait_for_remote_listing(p);
    char drive[3] = {p.path[0], ':', 0};
    if (!p.notReady) {
        std::string fs;
        int rc = query_fs_name(drive, fs);
        if (rc == 0)
            snprintf(p.fsName, sizeof p.fsName, "%s", fs.c_str());
        else {
            failure = rc;
            if (rc == ERR_NOT_READY) p.notReady = true;
        }
    } else {
        failure = -1;
    }
    if (failure == 0) {
        VolumeInfo v;
        if (query_volume(drive, v) == 0) {
            // On NFS the serial counts as 0. Any change of serial starts the panel at its first
            // entry.
            uint32_t serial = strcasecmp(p.fsName, "NFS") == 0 ? 0 : v.serial;
            if (serial != p.volumeSerial) p.cursorRow = p.top = 0;
            p.volumeSerial = serial;
            snprintf(p.volumeLabel, sizeof p.volumeLabel, "%s", v.label.c_str());
        }
    }
    int i = panel_side(p);
    Panel* other = other_panel(p);
    // A tree panel is filled by the hook, and only when the panel has a partner.
    if (p.type == TYPE_FILES && p.style == STYLE_TREE) {
        if (other && panelHooks.fillTree) panelHooks.fillTree(p.pair, i);
        return;
    }
    // The name under the cursor is remembered so the cursor can return to it in the new listing.
    char remembered[260] = "";
    bool haveName = false;
    if (FileEntry* e = current_entry(p)) {
        snprintf(remembered, sizeof remembered, "%s", e->name);
        haveName = true;
    }
    std::vector<FileEntry*> carried;
    // Tagged entries are kept aside only while the panel has tags; they are freed after retagging,
    // or by release on failure.
    for (int k = 0; k < p.count; k++) {
        if (p.taggedCount != 0 && p.entries[k]->tagged)
            carried.push_back(p.entries[k]);
        else
            free_entry(p.entries[k]);
        p.entries[k] = nullptr;
    }
    p.count = 0;
    p.taggedCount = 0;
    p.taggedBytes = 0;
    // Cleared so that the other panel cannot share this listing while it is being rebuilt.
    p.listedAt = 0;
    FileInfo dirInfo;
    FileTime dirTime;
    if (failure == 0 && query_path_info(p.path, dirInfo) == 0) dirTime = dirInfo.mtime;
    if (failure == 0 && other && share_listing(p, *other, dirTime)) {
        p.truncated = false;
        p.listedTime = dirTime;
        finish_reading(p, i, carried, haveName, remembered);
        // "| 1" keeps the stamp nonzero even when the clock reads 0, because 0 means no complete
        // listing.
        p.listedAt = term_now_ms() | 1;
        snprintf(p.listedPath, sizeof p.listedPath, "%s", p.path);
        return;
    }
    std::string pattern = p.path;
    if (pattern.empty() || pattern.back() != '\\') pattern += '\\';
    pattern += '*';
    FindHandle handle = nullptr;
    std::vector<FileInfo> records;
    int rc = failure;
    if (failure == 0) {
        uint16_t mask = ATTR_READONLY | ATTR_SYSTEM | ATTR_DIRECTORY | ATTR_ARCHIVE;
        if (settings.hidden) mask |= ATTR_HIDDEN;
        // Records arrive in batches of up to 1000; hidden names are asked for only when they are
        // shown.
        rc = find_first(pattern, mask, handle, records, 1000);
    }
    auto release = [&]() {
        for (FileEntry* c : carried)
            free_entry(c);
        carried.clear();
        find_close(handle);
    };
    p.truncated = false;
    if (rc != 0 && rc != ERR_NO_MORE_FILES) {
        release();
        // A missing path or a name that is too long sends the panel one level up, except at a
        // root.
        if (rc == ERR_PATH_NOT_FOUND || rc == ERR_FILENAME_EXCED_RANGE) {
            if (!is_root(p.path)) go_up(p);
            return;
        }
        if (rc != -1) message_box("Cannot access directory", pattern.c_str(), 0);
        p.top = p.cursorRow = 0;
        return;
    }
    // Names on FAT and NETWARE file systems are shown in lower case.
    bool lowerCase = strcmp(p.fsName, "FAT") == 0 || strcmp(p.fsName, "NETWARE") == 0;
    bool root = is_root(p.path);
    bool stopped = false;
    while (rc == 0 && !stopped) {
        for (const FileInfo& r : records) {
            if (r.name == "." || (root && r.name == "..")) continue;
            bool dir = r.attributes & ATTR_DIRECTORY;
            // Filters apply only to files. Hidden entries are dropped unless shown, but ".." is
            // always kept.
            if (!dir && !filter_accepts(p, r.name.c_str())) continue;
            if ((r.attributes & ATTR_HIDDEN) && !settings.hidden && r.name != "..") continue;
            // Capacity is reserved only when the array is full.
            FileEntry* e = p.count < p.capacity || reserve_entries(p, int64_t(p.count) + 1)
                               ? entry_from(r, lowerCase)
                               : nullptr;
            if (!e) {
                stopped = true;
                break;
            }
            p.entries[p.count++] = e;
        }
        if (stopped) break;
        records.clear();
        rc = find_next(handle, records, 1000);
    }
    find_close(handle);
    // Whatever cuts a listing short is said, never passed over.
    p.truncated = stopped || (rc != 0 && rc != ERR_NO_MORE_FILES);
    if (stopped)
        message_box("Not enough memory to list every entry", shown_count(p.count).c_str(), 0);
    else if (p.truncated)
        message_box("Error reading directory", shown_count(p.count).c_str(), 0);
    p.listedTime = dirTime;
    finish_reading(p, i, carried, haveName, remembered);
    // Shared only from the moment the listing is complete and sorted.
    p.listedAt = p.truncated ? 0 : term_now_ms() | 1;
    snprintf(p.listedPath, sizeof p.listedPath, "%s", p.path);
}

namespace {

// Sorting, tags carried over and the cursor of a listing just made.
void finish_reading(Panel& p, int i, std::vector<FileEntry*>& carried, bool haveName,
                    const char* remembered) {
    // Tags are carried over after sorting, because the merge in retag needs the new list in
    // comparator order.
    sort_panel(p);
    retag(p, carried);
    for (FileEntry* c : carried)
        free_entry(c);
    // i is negative when the panel's side is not known, and then no hook or partner redraw
    // happens.
    if (i >= 0) {
        if (panelHooks.afterRead) panelHooks.afterRead(p.pair, i);
        Panel& other = p.pair[1 - i];
        if (other.type == TYPE_INFO && other.showing) draw_panel(other);
    }
    if (!haveName) {
        p.top = p.cursorRow = 0;
    } else {
        // Before the search, top and cursor are pulled back into the shorter list so the cursor
        // never points past its end.
        if (p.top >= p.count) p.top = 0;
        if (p.count == 0)
            p.cursorRow = 0;
        else if (p.top + p.cursorRow >= p.count)
            p.cursorRow = p.count - p.top - 1;
        place_cursor_on_name(p, remembered);
    }
}

} // namespace

void change_directory(Panel* ps, int i, const char* name, bool keepTags) {
    Panel& p = ps[i];
    p.notReady = false;
    // The last path becomes the previous one, except on a plain reread of the same directory,
    // compared case-insensitively.
    if (!(name[0] == 0 && strcasecmp(p.path, p.lastPath) == 0)) strcpy(p.previousPath, p.lastPath);
    // With taggedCount at 0, read_directory carries no tags over, so the tags are dropped.
    if (!keepTags) p.taggedCount = 0;
    if (strcmp(name, "..") == 0) {
        go_up(p);
    } else {
        bool entered = name[0] != 0;
        if (entered) {
            // The 2 covers the joining backslash and the terminator.
            if (strlen(p.path) + strlen(name) + 2 >= sizeof p.path) {
                message_box("Path too long", name, 0);
                return;
            }
            p.depth++;
            // Cursor and scroll are pushed for go_up to restore. Beyond POSITION_STACK levels,
            // depth still counts but nothing is stored.
            if (p.depth >= 0 && p.depth < POSITION_STACK)
                p.positionStack[p.depth] = {int16_t(p.cursorRow), int16_t(p.top)};
            add_backslash(p.path);
            strcat(p.path, name);
        }
        read_directory(p);
        // A directory just entered starts at its first entry.
        if (entered) p.cursorRow = p.top = 0;
    }
    draw_panel(p);
    activate_panel(ps, i);
    p.quickSearch[0] = 0;
    Panel& other = ps[1 - i];
    // A tree in the other panel is moved to follow this panel's new path.
    if (other.type == TYPE_FILES && other.style == STYLE_TREE)
        if (panelHooks.locateInTree) panelHooks.locateInTree(ps, 1 - i, p.path);
    strcpy(p.lastPath, p.path);
    release_unused_archives(ps);
}

void go_up(Panel& p) {
    // At an archive's root the way up is the archive's own directory.
    step_out_of_archive(p);
    size_t len = strlen(p.path);
    if (len <= 3) return;
    // The search starts after "C:\" so the root's backslash is never cut. "C:\a\b" becomes "C:\a"
    // with left "b", and "C:\a" becomes "C:\" with left "a".
    char* slash = strrchr(p.path + 3, '\\');
    char left[300];
    if (slash) {
        snprintf(left, sizeof left, "%s", slash + 1);
        *slash = 0;
    } else {
        snprintf(left, sizeof left, "%s", p.path + 3);
        p.path[3] = 0;
    }
    p.taggedCount = 0;
    read_directory(p);
    // The cursor and scroll saved on the way in are restored, and depth never drops below -1.
    if (p.depth >= 0) {
        if (p.depth < POSITION_STACK) {
            p.cursorRow = p.positionStack[p.depth].cursorRow;
            p.top = p.positionStack[p.depth].top;
        }
        p.depth--;
    } else {
        p.depth--;
        if (p.depth < -1) p.depth = -1;
    }
    if (p.top + p.cursorRow >= p.count) p.top = p.cursorRow = 0;
    FileEntry* e = current_entry(p);
    // The cursor goes onto the directory just left. If that entry lies beyond the first page, the
    // list scrolls so it is the last visible row: with pageSize 20 and found 30, top is 11 and
    // cursorRow 19.
    if (p.count > 0 && (!e || strcmp(e->name, left) != 0)) {
        int found = find_entry_by_name(p, left);
        if (found < 0)
            p.cursorRow = p.top = 0;
        else if (found < p.pageSize) {
            p.top = 0;
            p.cursorRow = found;
        } else {
            p.top = found - p.pageSize + 1;
            p.cursorRow = p.pageSize - 1;
        }
    }
}

void activate_panel(Panel* ps, int i) {
    Panel& p = ps[i];
    Panel& o = ps[1 - i];
    draw_frame_title(p, settings.colours[COLOUR_HIGHLIGHT], i == 1);
    draw_frame_title(o, settings.colours[COLOUR_PANEL], i == 0);
    if (p.notReady || !p.showing) return;
    char drive[3] = {p.path[0], ':', 0};
    VolumeInfo v;
    int rc = query_volume(drive, v);
    // A drive that stopped answering is reread into an empty, not-ready listing. The serial is set
    // to all ones, so any real serial later differs and forces a reread.
    if (rc == ERR_NOT_READY) {
        p.notReady = true;
        read_directory(p);
        draw_panel(p);
        p.volumeSerial = 0xFFFFFFFFu;
        return;
    }
    if (rc == 0) {
        uint32_t serial = strcasecmp(p.fsName, "NFS") == 0 ? 0 : v.serial;
        // A new serial or label means the medium changed, so the listing is read again.
        if (serial != p.volumeSerial || v.label != p.volumeLabel) {
            read_directory(p);
            if (p.type == TYPE_FILES) draw_panel(p);
        }
    }
    // An info or tree panel has no directory of its own here, so the process's current directory
    // follows the other panel.
    const char* dir =
        (p.type == TYPE_INFO || (p.type == TYPE_FILES && p.style == STYLE_TREE)) ? o.path : p.path;
    set_current_drive(dir[0]);
    set_current_directory(dir);
}

void refresh_panels(Panel* ps) {
    for (int i = 0; i < 2; i++) {
        Panel& p = ps[i];
        if (p.showing) {
            read_directory(p);
            draw_panel(p);
        } else {
            // Hidden panels are only marked, so they are read when shown again.
            p.rereadPending = true;
        }
    }
}
