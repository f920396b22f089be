// The editor's side of the desktop clipboard when no exchange is built in:
// the clipboard lines stay the editor's own. The clipboard module replaces
// these (weak) definitions with its own.
#include "editor/clip.h"

#define WEAK __attribute__((weak))

WEAK void clip_copy_out(const ClipLines&) {}
WEAK void clip_paste_in(ClipLines&) {}
