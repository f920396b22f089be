// The editor's Copy and Paste reach the desktop clipboard here (these replace
// the editor's own do-nothing versions).
#include "clipboard/clipboard.h"
#include "editor/clip.h"

void clip_copy_out(const ClipLines& clip) { put_clip_on_desktop(clip.lines, clip.count); }

void clip_paste_in(ClipLines& clip) {
    std::vector<std::string> lines;
    if (!take_desktop_clip(lines)) return;
    std::vector<const char*> texts;
    texts.reserve(lines.size());
    for (const std::string& line : lines) texts.push_back(line.c_str());
    // Short of memory, the editor's own lines stay.
    set_clip_lines(clip, texts.data(), int32_t(texts.size()));
}
