// The editor's clipboard: lines copied from a marked block and pasted at the
// cursor. One instance for the whole program. The exchange with the desktop
// clipboard hooks in through clipHooks (after each copy, before each paste).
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
// Copies the marked block into clipLines (then clipHooks.copyOut); false when nothing was copied.
bool copy_block();
// Pastes clipLines at the cursor (after clipHooks.pasteIn); a marked block is replaced.
void paste_clip();

// The exchange with the desktop clipboard, set at start-up; a null member
// leaves the editor's lines as they are.
struct ClipHooks {
    // Hands the lines just copied to the desktop clipboard.
    void (*copyOut)(const ClipLines& clip) = nullptr;
    // Replaces the lines with the desktop clipboard's text when it can.
    void (*pasteIn)(ClipLines& clip) = nullptr;
};

extern ClipHooks clipHooks;
