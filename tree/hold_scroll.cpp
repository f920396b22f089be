// Mouse auto-scroll of the tree's and the finder's lists.
#include "tree/hold_scroll.h"

#include "config/settings.h"
#include "core/base/globals.h"
#include "platform/term.h"
#include "terminal/input.h"

void hold_scroll(const std::function<bool()>& step, const std::function<bool(int, int)>& inZone) {
    while (step()) {
        // The delay between steps is skipped in a windowed session; a poll that brings no mouse
        // packet keeps scrolling.
        if (settings.scrolldelay > 0 && !windowedSession) term_wait_input(settings.scrolldelay);
        term_wait_input(0);
        MousePacket m;
        if (!term_read_mouse(m)) continue;
        inputState.previousButtons = m.buttons;
        // Either bit 0x02 or 0x04 counts as held; letting go or leaving the zone stops.
        bool held = m.buttons & (0x02 | 0x04);
        if (!held || !inZone(m.row, m.col)) break;
    }
}
