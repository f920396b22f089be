// Remote hosts as drives of the panels: "Connect..." in the Left and Right
// menus and "connect [user@]host[:port][:path]" on the command line mount a
// host with sshfs under the next free drive letter and move the panel there;
// "Disconnect" (or "disconnect") takes the panel back where it was and
// unmounts the host.
#pragma once
#include <string>

#include "panels/panel.h"

// True when the panel's directory lies on a remote drive.
bool panel_on_remote(const Panel& p);
// Asks for a host and connects panel side to it.
void connect_dialog(int side);
// Connects panel side to the host text names; a message box tells any failure.
void connect_remote(int side, const std::string& text);
// Disconnects the remote drive panel side is on.
void disconnect_remote(int side);
// Runs "connect ..." or "disconnect" typed for panel side; false when the
// command is neither.
bool run_remote_command(const std::string& command, int side);
// Before a panel on a remote drive is read: its directory is fetched first,
// with a window that lets Esc stop waiting for a slow or silent host; the
// panel then goes back where it was before the host was connected.
void wait_for_remote_listing(Panel& p);
