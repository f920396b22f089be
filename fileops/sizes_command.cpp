// Ctrl-Q and the size pass before a copy or move.
#include "fileops/commands.h"
#include "fileops/dialog_ui.h"
#include "fileops/sizes.h"
#include "panels/draw.h"
#include "platform/files.h"

uint64_t size_of_tagged(Panel& p) {
    // Empty, info, tree-style and hidden panels give 0 without a walk.
    if (p.count == 0 || p.type == TYPE_INFO || p.style == STYLE_TREE || !p.showing) return 0;
    FileEntry* e = current_entry(p);
    // With nothing tagged and the cursor not on a directory, the result is 1 for the cursor file,
    // or 0 with no entry, and no note is opened.
    if (p.taggedCount == 0 && (!e || !(e->attributes & ATTR_DIRECTORY))) return e ? 1 : 0;
    SizeNote* note = open_size_note();
    uint64_t files = 0;
    SizeWalk walk = size_note_walk(note);
    walk.files = &files;
    bool complete = sum_panel_directories(p, walk);
    close_size_note(note);
    draw_panel(p);
    // A stopped walk gives 0 files, although the sizes summed up to the stop stay in the entries.
    return complete ? files : 0;
}

// Ctrl-Q keeps only the sizes stored in the panel and discards the file count.
void directory_sizes(Panel* ps, int active) {
    (void)size_of_tagged(ps[active]);
}
