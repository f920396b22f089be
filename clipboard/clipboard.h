// The exchange between the editor's clipboard and the desktop's. The editor
// keeps its own lines (ClipLines) in any case; these calls add the desktop:
//
//   after each Copy or Cut has filled the editor's lines:
//       put_clip_on_desktop(lines, count);
//   before each Paste takes the editor's lines:
//       std::vector<std::string> lines;
//       if (take_desktop_clip(lines)) { replace the editor's lines with them }
//
// With an X display (DISPLAY) the desktop clipboard is its CLIPBOARD
// selection, reached through pmbridge, which dk starts from its own
// directory when none runs. Without one, Copy sends the text to the terminal
// (OSC 52) and Paste keeps the editor's lines. The "pmclip" setting off
// leaves the editor's lines alone in every case. Nothing is ever reported to
// the user: the editor's lines are a complete clipboard by themselves.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// "pmclip" is on and an X desktop is present.
bool desktop_clipboard_usable();
// Offers the lines just copied (session code page) to the desktop clipboard.
void put_clip_on_desktop(const char* const* lines, int32_t count);
// Fetches the desktop clipboard's text as lines of the session code page;
// false (lines untouched) when there is no desktop text to take.
bool take_desktop_clip(std::vector<std::string>& lines);
