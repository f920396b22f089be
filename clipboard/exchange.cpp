// Copy and Paste through the desktop clipboard.
#include "clipboard/clipboard.h"

#include "clipboard/bridge.h"
#include "clipboard/clip_text.h"
#include "config/settings.h"
#include "platform/process.h"
#include "platform/term.h"

namespace {

bool x_display_present() {
    std::optional<std::string> d = get_env("DISPLAY");
    return d && !d->empty();
}

// Copy through the bridge; false when no bridge took the text.
bool copy_through_bridge(const std::string& utf8) {
    BridgeShare share;
    if (open_bridge_share(share) != 0) return false;
    EventSem sem;
    bool done = false;
    // The bridge first, so that one just started sees this copy as new.
    if (open_bridge(share, sem) == 0) {
        done = write_bridge_text(share, utf8) == 0 && post_event_sem(sem) == 0;
        close_event_sem(sem);
    }
    close_bridge_share(share);
    return done;
}

} // namespace

bool desktop_clipboard_usable() {
    return settings.pmclip && x_display_present();
}

void put_clip_on_desktop(const char* const* lines, int32_t count) {
    if (!settings.pmclip) return;
    std::string utf8 = join_clip_lines(lines, count, term_codepage());
    if (x_display_present() && copy_through_bridge(utf8)) return;
    // No bridge: the terminal may still hand the text to the desktop.
    term_set_clipboard(utf8);
}

bool take_desktop_clip(std::vector<std::string>& lines) {
    if (!desktop_clipboard_usable()) return false;
    BridgeShare share;
    if (open_bridge_share(share) != 0) return false;
    std::string utf8;
    bool got = false;
    EventSem sem;
    if (open_bridge(share, sem) == 0) {
        uint32_t served = peek_bridge_header(share).served;
        bool posted = post_event_sem(sem) == 0;
        close_event_sem(sem);
        if (posted) wait_bridge_served(share, served, PASTE_WAIT_MS);
        got = read_bridge_text(share, utf8) && !utf8.empty();
    }
    close_bridge_share(share);
    if (!got) return false;
    lines = desktop_text_to_lines(utf8.data(), utf8.size(), term_codepage());
    return true;
}
