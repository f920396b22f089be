// Ctrl-Q and the size pass before a copy or move.
#include "core/commands.h"
#include "fileops/commands.h"
#include "fileops/dialog_ui.h"
#include "fileops/sizes.h"
#include "panels/draw.h"
#include "platform/files.h"

void size_of_tagged(Panel& p) {
    if (p.count == 0 || p.type == TYPE_INFO || p.style == STYLE_TREE || !p.showing) return;
    FileEntry* e = current_entry(p);
    if (p.taggedCount == 0 && (!e || !(e->attributes & ATTR_DIRECTORY))) return;
    SizeNote* note = open_size_note();
    sum_panel_directories(p, size_note_walk(note));
    close_size_note(note);
    draw_panel(p);
}

void directory_sizes(Panel* ps, int active) { size_of_tagged(ps[active]); }
