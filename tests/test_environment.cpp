// The unit tests keep their state (the command history) in a directory of
// their own, never in the user's.
#include <cstdlib>
#include <filesystem>
#include <string>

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

} // namespace
