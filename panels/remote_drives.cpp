// Remote drives of the panels.
#include "panels/remote_drives.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <strings.h>

#include "config/settings.h"
#include "panels/directory.h"
#include "panels/navigate.h"
#include "platform/drives.h"
#include "platform/fuse_mount.h"
#include "platform/remote_mount.h"
#include "platform/term.h"
#include "terminal/input.h"
#include "terminal/screen.h"
#include "ui/input_line.h"
#include "ui/window.h"

namespace {

// Where each panel was when its remote drive was connected (by mount directory).
std::map<std::string, std::string> returnPaths;

// The remote mount a program path lies on; nullptr for none.
const MadeMount* remote_mount_of(const char* programPath) {
    // Returns null for an empty path, or for a drive letter that has no host directory.
    std::string host;
    if (!programPath[0] || !drive_host_dir(programPath[0], host)) return nullptr;
    const MadeMount* m = made_mount_at(host);
    // Only Remote mounts count, so a panel inside an archive mount gives null here.
    return m && m->kind == MountKind::Remote ? m : nullptr;
}

// "connect" or "disconnect" as the command's first word; rest gets what follows.
bool first_word_is(const std::string& command, const char* word, std::string& rest) {
    // The word must match whole and without regard to case. For example, "  Connect  bob@h "
    // matches "connect" with rest "bob@h", but "connected" fails because the lengths differ.
    size_t start = command.find_first_not_of(' ');
    if (start == std::string::npos) return false;
    size_t end = command.find(' ', start);
    if (end == std::string::npos) end = command.size();
    if (end - start != strlen(word) || strncasecmp(command.c_str() + start, word, end - start) != 0)
        return false;
    rest = command.substr(end);
    size_t a = rest.find_first_not_of(' ');
    // Trims spaces from both ends of what follows the word; a rest of only spaces becomes "".
    rest = a == std::string::npos ? "" : rest.substr(a, rest.find_last_not_of(' ') - a + 1);
    return true;
}

void tell_failure(const RemoteMountOutcome& o, const std::string& label) {
    switch (o.result) {
    case REMOTE_NO_SSHFS:
        message_box("Remote drives need sshfs", "(install the Debian package sshfs)", 0);
        break;
    case REMOTE_NO_FUSE:
        message_box("Remote drives need FUSE: there is no /dev/fuse", "(Debian package fuse3)", 0);
        break;
    case REMOTE_LOGIN_REFUSED:
        message_box(("The host refused the login: " + label).c_str(), o.message.c_str(), 0);
        break;
    case REMOTE_HOST_KEY:
        message_box("The host's key does not match the one known", o.message.c_str(), 0);
        break;
    case REMOTE_UNREACHABLE:
        message_box(("Cannot reach " + label).c_str(), o.message.c_str(), 0);
        break;
    default:
        message_box(("Cannot connect to " + label).c_str(), o.message.c_str(), 0);
        break;
    }
}

// Where a panel goes off a remote drive (letter): where it was before the connection.
std::string way_back(const std::string& dir, char letter) {
    // Uses "C:\" when nothing was remembered, or when the remembered path is on the drive being
    // left, because that letter is about to go.
    auto it = returnPaths.find(dir);
    std::string back = it == returnPaths.end() ? "" : it->second;
    if (back.empty() || toupper(static_cast<unsigned char>(back[0])) == letter) back = "C:\\";
    return back;
}

// Moves panel i to a program path and reads it.
void move_panel(int i, const std::string& path) {
    Panel& p = panels[i];
    snprintf(p.path, sizeof p.path, "%s", path.c_str());
    // The old cursor, scroll and tags belong to the previous listing, so they are reset, and the
    // panel is made a file panel.
    p.cursorRow = p.top = 0;
    p.taggedCount = 0;
    p.type = TYPE_FILES;
    change_directory(panels, i, "", false);
}

} // namespace

bool panel_on_remote(const Panel& p) {
    return remote_mount_of(p.path) != nullptr;
}

// The window lives in an inner block, so it is closed before connect_remote hands the terminal to
// sshfs.
void connect_dialog(int side) {
    char text[256] = "";
    int rc;
    {
        uint8_t col = settings.colours[COLOUR_MESSAGES];
        Window w(-1, 5, 60, 8, col, col);
        char title[60];
        snprintf(title, sizeof title, "Connect %s panel to [user@]host[:port][:path]",
                 side == 0 ? "left" : "right");
        put_text(2, 1, title);
        rc = edit_line(w, text, 2, 2, 56, 200, 0);
    }
    // The host is connected only when edit_line returns 0 and some text was typed.
    if (rc == 0 && text[0]) connect_remote(side, text);
}

void connect_remote(int side, const std::string& text) {
    RemoteTarget target;
    std::string why;
    if (!parse_remote_target(text, target, why)) {
        message_box("Not a host of the form [user@]host[:port][:path]", why.c_str(), 0);
        return;
    }
    std::string label = remote_label(target);
    // sshfs has the terminal while it connects: its prompts are the user's.
    term_flush();
    bool terminal = term_is_open();
    term_suspend();
    if (terminal) {
        // The screen is cleared and the progress line printed only when a terminal was open.
        printf("\033[H\033[2JConnecting to %s ...\r\n", label.c_str());
        fflush(stdout);
    }
    RemoteMountOutcome o = mount_remote(target);
    term_resume();
    if (o.result != REMOTE_MOUNTED) {
        tell_failure(o, label);
        return;
    }
    // A zero letter means no drive letter was free. The new mount is undone at once so that
    // nothing stays mounted without a drive.
    char letter = add_session_drive(o.dir);
    if (!letter) {
        unmount_made(o.dir);
        message_box("No drive letter is free for", label.c_str(), 0);
        return;
    }
    // The way back is stored before set_drive, because disconnect_remote looks it up through
    // way_back when the move fails.
    returnPaths[o.dir] = panels[side].path;
    if (set_drive(panels, side, letter, 0) != 0) disconnect_remote(side);
}

void disconnect_remote(int side) {
    const MadeMount* m = remote_mount_of(panels[side].path);
    if (!m) {
        message_box("The panel is not on a remote drive", "", 0);
        return;
    }
    // The directory and source are copied out of the mount record before the drive and the mount
    // are removed.
    std::string dir = m->dir, label = m->source;
    char letter = char(toupper(static_cast<unsigned char>(panels[side].path[0])));
    std::string back = way_back(dir, letter);
    // Nothing of ours may stay inside: the panels and the working directory leave first.
    if (toupper(static_cast<unsigned char>(current_drive())) == letter) set_current_drive(back[0]);
    for (int i = 0; i < 2; i++)
        if (toupper(static_cast<unsigned char>(panels[i].path[0])) == letter) move_panel(i, back);
    remove_session_drive(letter);
    returnPaths.erase(dir);
    if (!unmount_made(dir)) message_box("Cannot unmount", label.c_str(), 0);
    // Reactivates the active panel after the panels have moved.
    activate_panel(panels, activePanel);
}

bool run_remote_command(const std::string& command, int side) {
    std::string rest;
    if (first_word_is(command, "connect", rest)) {
        if (rest.empty())
            connect_dialog(side);
        else
            connect_remote(side, rest);
        return true;
    }
    // "disconnect" followed by more words is not taken, so false is returned for it.
    if (first_word_is(command, "disconnect", rest) && rest.empty()) {
        disconnect_remote(side);
        return true;
    }
    return false;
}

void wait_for_remote_listing(Panel& p) {
    const MadeMount* m = remote_mount_of(p.path);
    std::string host;
    if (!m || to_host_path(p.path, host) != 0) return;
    // First waits 300 ms with no window. After that it polls in 50 ms steps, checking for Esc
    // between them.
    std::shared_ptr<ReadAhead> r = start_read_ahead(host);
    // Most listings come within this; a slower host gets the window.
    if (read_ahead_done(r, 300)) return;
    {
        uint8_t col = settings.colours[COLOUR_MESSAGES];
        Window w(-1, 9, 50, 12, col, col);
        put_text(CENTRED, 1, ("Reading " + m->source).substr(0, 46).c_str());
        put_text(CENTRED, 2, "Esc stops waiting for the host");
        term_flush();
        for (;;) {
            // Returning from inside the block closes the window through its destructor and leaves
            // the path unchanged.
            if (read_ahead_done(r, 50)) return;
            if (escape_pressed()) break;
        }
    }
    // After Esc, the panel is moved to the way back and its cursor, scroll and tags are reset;
    // nothing is read here.
    std::string back = way_back(m->dir, char(toupper(static_cast<unsigned char>(p.path[0]))));
    snprintf(p.path, sizeof p.path, "%s", back.c_str());
    p.cursorRow = p.top = 0;
    p.taggedCount = 0;
}
