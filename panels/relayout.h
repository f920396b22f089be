// Laying the screen out again after a change of video mode.
#pragma once

// After a mode change: panels and clock closed, screen cleared, reopened.
void relayout_screen();
// Alt-F9: 50 lines and back.
void toggle_ega_lines();
