// The editor's clipboard: lines copied from a marked block and pasted at the
// cursor. One instance for the whole program. The exchange with the desktop
// clipboard hooks in at clip_copy_out (after each copy) and clip_paste_in
// (before each paste).
#pragma once
#include <cstdint>

// Clipboard lines: pool strings without line ends.
struct ClipLines {
    char** lines = nullptr;
    int32_t count = 0;
};

extern ClipLines clipLines;

// Frees every clipboard line; the clipboard is empty afterwards.
void clear_clip(ClipLines& clip);
// Replaces the clipboard's lines with copies of n strings; false (clipboard unchanged) when memory
// is short.
bool set_clip_lines(ClipLines& clip, const char* const* lines, int32_t n);
// Copies the marked block into clipLines (then clip_copy_out); false when nothing was copied.
bool copy_block();
// Pastes clipLines at the cursor (after clip_paste_in); a marked block is replaced.
void paste_clip();

// Hands the lines just copied to the desktop clipboard. The editor's own
// version does nothing; the clipboard exchange supplies the real one.
void clip_copy_out(const ClipLines& clip);
// Replaces the lines with the desktop clipboard's text when it can. The
// editor's own version leaves them as they are.
void clip_paste_in(ClipLines& clip);
