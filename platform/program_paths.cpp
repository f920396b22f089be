/*
 * Converts between program paths (drive letter, colon, backslashes) and absolute host paths
 * through the drives_host drive map, and between the two forms of a single name. to_host_path and
 * full_program_path both take the letter and name parts from resolve_components and pass on its
 * error code; to_program_path searches the loaded drives for the longest matching directory.
 * typed_program_path turns user input into program form through to_program_path.
 */
#include "platform/program_paths.h"

#include <algorithm>
#include <cstdlib>

#include "platform/drives_host.h"
#include "platform/errors.h"

using namespace drives_host;

void swap_slashes(std::string& text) {
    // "a/b\c" becomes "a\b/c", and applying it again gives the text back.
    for (char& c : text)
        if (c == '/')
            c = '\\';
        else if (c == '\\')
            c = '/';
}

std::string host_name(const std::string& programName) {
    std::string s = programName;
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

std::string program_name(const std::string& hostName) {
    std::string s = hostName;
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

std::string typed_program_path(const std::string& typed) {
    std::string host;
    if (typed == "~" || typed.compare(0, 2, "~/") == 0) {
        const char* home = std::getenv("HOME");
        host = std::string(home && *home ? home : "/") + typed.substr(1);
    } else if (!typed.empty() && typed[0] == '/') {
        host = typed;
    }
    std::string program;
    if (!host.empty() && to_program_path(host, program)) {
        // Keep a trailing separator: it tells a destination directory.
        if (typed.size() > 1 && typed.back() == '/' && program.back() != '\\') program += '\\';
        return program;
    }
    // "~/x" outside every drive, or a relative "dir/sub", ends here with its slashes turned to
    // backslashes: "~\x", "dir\sub".
    std::string out = typed;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

int to_host_path(const std::string& programPath, std::string& hostPath) {
    init_current();
    char letter;
    std::vector<std::string> parts;
    int rc = resolve_components(programPath, letter, parts);
    if (rc) return rc;
    std::string host = find_drive(letter)->hostDir;
    for (const std::string& p : parts) {
        // The test avoids a doubled slash under a drive at "/"; with hostDir "/home/u" and parts
        // {"a", "b/c"} the result is "/home/u/a/b\c".
        if (host.back() != '/') host += '/';
        host += host_name(p);
    }
    hostPath = host;
    return 0;
}

bool to_program_path(const std::string& hostPath, std::string& programPath) {
    if (hostPath.empty() || hostPath[0] != '/') return false;
    ensure_loaded();
    std::string path = normalise_host(hostPath);
    const Drive* best = nullptr;
    for (const Drive& d : state().drives) {
        // The "/" suffix keeps "/home/ab" out of a drive at "/home/a"; with C: at "/" and D: at
        // "/home/u", "/home/u/a/b\c" picks D and gives "D:\a\b/c".
        bool inside = d.hostDir == "/" || path == d.hostDir || starts_with(path, d.hostDir + "/");
        if (inside && (!best || d.hostDir.size() > best->hostDir.size())) best = &d;
    }
    if (!best) return false;
    std::string rest = best->hostDir == "/" ? path.substr(1) : path.substr(best->hostDir.size());
    if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    // Separators become backslashes and a backslash inside a name becomes "/".
    swap_slashes(rest);
    programPath = std::string(1, best->letter) + ":\\" + rest;
    return true;
}

int full_program_path(const std::string& programPath, std::string& full) {
    init_current();
    char letter;
    std::vector<std::string> parts;
    int rc = resolve_components(programPath, letter, parts);
    if (rc) return rc;
    std::string out = std::string(1, letter) + ":\\";
    // Names are joined as they are, keeping any "/" inside them; no parts at all give the root,
    // such as "X:\".
    for (size_t i = 0; i < parts.size(); i++) {
        if (i) out += '\\';
        out += parts[i];
    }
    full = out;
    return 0;
}

bool is_root_path(const std::string& programPath) {
    return programPath.size() == 3 && is_letter(programPath[0]) && programPath[1] == ':' &&
           is_sep(programPath[2]);
}
