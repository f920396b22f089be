// The hooks through which lower modules reach higher ones, set once at start-up.
#include "core/app/hooks.h"

#include <string>
#include <vector>

#include "clipboard/clipboard.h"
#include "editor/clip.h"
#include "panels/draw.h"
#include "panels/panel_hooks.h"
#include "tree/tree.h"

namespace {

// The editor's Copy and Paste reach the desktop clipboard.
void copy_to_desktop(const ClipLines& clip) {
    put_clip_on_desktop(clip.lines, clip.count);
}

void paste_from_desktop(ClipLines& clip) {
    std::vector<std::string> lines;
    if (!take_desktop_clip(lines)) return;
    std::vector<const char*> texts;
    texts.reserve(lines.size());
    for (const std::string& line : lines)
        texts.push_back(line.c_str());
    // Short of memory, the editor's own lines stay.
    set_clip_lines(clip, texts.data(), int32_t(texts.size()));
}

} // namespace

void install_hooks() {
    panelHooks = {fill_tree_panel, tree_after_read, locate_in_tree_panel};
    tree_entry_path_hook = tree_entry_path;
    clipHooks = {copy_to_desktop, paste_from_desktop};
}
