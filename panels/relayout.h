// Laying the screen out again after a change of video mode.
#pragma once

// Lays the whole screen out again: panels and clock closed, the screen
// cleared, both reopened. After a mode change the mode of `rows` lines is set
// first; after a resize the terminal's new size is taken as it is and the
// cells the panels covered are gone.
void relayout_screen(bool afterResize = false);
// Alt-F9: 50 lines and back.
void toggle_ega_lines();
