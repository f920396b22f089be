// Paths between the program's drive form and the form the user works in.
#include "config/path_style.h"

#include <algorithm>
#include <cstdlib>

#include "config/settings.h"
#include "core/base/strings.h"
#include "core/base/text_width.h"
#include "platform/drives.h"
#include "platform/fuse_mount.h"

bool host_path_style() {
    return settings.pathstyle == PATH_STYLE_HOST;
}

// In host style the program path goes through to_host_path; when that conversion reports failure,
// the program path is returned unchanged. HOME's trailing slashes are trimmed, and a HOME of "/"
// is never replaced. Example: with HOME "/home/u/", "/home/u/src" becomes "~/src", while
// "/home/u2" stays as it is because the match needs "/home/u/".
std::string path_for_user(const std::string& programPath) {
    if (!host_path_style()) return programPath;
    std::string host;
    if (to_host_path(programPath, host) != 0) return programPath;
    host = made_mount_shown_path(host);
    const char* home = std::getenv("HOME");
    std::string h = home ? home : "";
    while (h.size() > 1 && h.back() == '/')
        h.pop_back();
    if (h.size() > 1 && (host == h || host.compare(0, h.size() + 1, h + "/") == 0))
        return "~" + host.substr(h.size());
    return host;
}

std::string path_for_user(const std::string& programPath, int n) {
    std::string s = path_for_user(programPath);
    if (n < 0) n = 0;
    if (text_columns(s) <= n) return s;
    // Host and "~" forms keep their tail. Below 4 columns there is no room for "..." beside it, so
    // only the tail is kept. For n = 10 the result is "..." plus the last 7 columns.
    if (s[0] == '/' || s[0] == '~') {
        if (n < 4) return s.substr(text_tail(s.data(), s.size(), n));
        return "..." + s.substr(text_tail(s.data(), s.size(), n - 3));
    }
    shorten_text(s, n);
    return s;
}

std::string name_for_user(const std::string& programName) {
    return host_name(programName);
}

std::string path_from_user(const std::string& typed) {
    // Only drive style treats a leading slash specially, turning every slash into a backslash;
    // everything else goes through typed_program_path.
    if (!host_path_style() && !typed.empty() && typed[0] == '/') {
        // The drive form: a leading slash is the current drive's root.
        std::string out = typed;
        std::replace(out.begin(), out.end(), '/', '\\');
        return out;
    }
    return typed_program_path(typed);
}
