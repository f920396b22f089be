// Remote hosts as directories: a host named "[user@]host[:port][:path]" is
// mounted with sshfs (the user's own ssh configuration, keys and agent) in a
// private directory. sshfs runs on the terminal until it has mounted or
// failed, so that a password or passphrase prompt reaches the user; nothing
// typed there passes through dk. Dead hosts end in errors, not hangs: the
// connection carries ssh's keep-alive and connect timeouts.
#pragma once
#include <memory>
#include <string>
#include <vector>

// A host as the user names it.
struct RemoteTarget {
    std::string user; // "" for ssh's own choice
    std::string host; // name or address (IPv6 without its brackets)
    int port = 0;     // 0 for ssh's own choice
    std::string path; // "" for the home directory there
};

enum RemoteMountResult {
    REMOTE_MOUNTED = 0,
    REMOTE_NO_SSHFS,      // the sshfs program is not installed
    REMOTE_NO_FUSE,       // no /dev/fuse
    REMOTE_LOGIN_REFUSED, // the host did not let us in
    REMOTE_HOST_KEY,      // the host's key is not the one known for it
    REMOTE_UNREACHABLE,   // no connection (refused, timed out, unknown name)
    REMOTE_FAILED,        // anything else (message says what)
};

struct RemoteMountOutcome {
    RemoteMountResult result = REMOTE_FAILED;
    std::string dir;     // the mount directory when mounted
    std::string message; // what sshfs or ssh said, one line
};

// Reads "[user@]host[:port][:path]" ("[v6address]" in brackets). A port is
// the digits alone between the host and the next colon or the end. False,
// with the reason in why, for an empty or malformed host, a user or host
// that starts with "-", a port out of range, or control characters.
bool parse_remote_target(const std::string& text, RemoteTarget& target, std::string& why);
// The target as the user reads it: "user@host:path" (with ":port" after the
// host when one was given; "host:" for the home directory).
std::string remote_label(const RemoteTarget& target);
// Seconds a dead host may hold an operation: DK_REMOTE_TIMEOUT when set
// (1..600), else 15.
int remote_timeout_seconds();
// The sshfs command line that mounts target on dir (program is sshfs's path).
std::vector<std::string> sshfs_arguments(const std::string& program, const RemoteTarget& target,
                                         const std::string& dir, int timeoutSeconds);
// What the text sshfs and ssh wrote on a failure means.
RemoteMountResult classify_remote_failure(const std::string& errorText);
// The line of that text worth showing ("" when none).
std::string remote_failure_line(const std::string& errorText);
// Mounts target in a fresh private directory, running sshfs in the
// foreground of the terminal (the caller has given the terminal back);
// on any failure nothing is left mounted and the directory is removed.
RemoteMountOutcome mount_remote(const RemoteTarget& target);
// The label of the remote mount whose directory is dir ("" for none).
std::string remote_of_mount(const std::string& dir);

// A directory of a remote drive read ahead on a thread of its own (names and
// each entry's status, which sshfs then keeps for a while), so that the
// caller can stop waiting for a host that does not answer.
struct ReadAhead;
std::shared_ptr<ReadAhead> start_read_ahead(const std::string& hostDir);
// True once the read-ahead is over; waits at most waitMs for it.
bool read_ahead_done(const std::shared_ptr<ReadAhead>& r, int waitMs);
