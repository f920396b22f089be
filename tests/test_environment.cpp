// The unit tests keep their state (the command history) in a directory of
// their own, never in the user's, and run with the hooks the program sets at
// start-up.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/app/hooks.h"

namespace {

struct OwnStateDirectory {
    std::string dir;
    OwnStateDirectory() {
        char name[] = "/tmp/dk_state_XXXXXX";
        if (mkdtemp(name)) {
            dir = name;
            setenv("XDG_STATE_HOME", name, 1);
        }
    }
    ~OwnStateDirectory() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};

OwnStateDirectory ownStateDirectory;

struct InstalledHooks {
    InstalledHooks() { install_hooks(); }
};

InstalledHooks installedHooks;

} // namespace
