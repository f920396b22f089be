// Program path pieces used by the file operations.
#include "fileops/paths.h"

#include <strings.h>

std::string join_path(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    char last = directory.back();
    // join_path("C:\", "a") gives "C:\a", join_path("C:", "a") gives "C:a", and join_path("C:\x",
    // "a") gives "C:\x\a".
    return directory + (last == '\\' || last == ':' ? "" : "\\") + name;
}

std::string parent_path(const std::string& path) {
    size_t cut = path.rfind('\\');
    if (cut == std::string::npos) {
        size_t colon = path.find(':');
        // With no backslash, "C:x" gives "C:" and a bare name gives "".
        return colon == std::string::npos ? "" : path.substr(0, colon + 1);
    }
    // A root keeps its backslash: "C:\x" gives "C:\" and "\x" (next line) gives "\".
    if (cut == 2 && path[1] == ':') return path.substr(0, 3);
    if (cut == 0) return path.substr(0, 1);
    return path.substr(0, cut);
}

std::string last_component(const std::string& path) {
    size_t cut = path.rfind('\\');
    if (cut == std::string::npos) {
        size_t colon = path.find(':');
        // "C:x" gives "x"; a bare name comes back whole.
        return colon == std::string::npos ? path : path.substr(colon + 1);
    }
    return path.substr(cut + 1);
}

bool equal_ignoring_case(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}
