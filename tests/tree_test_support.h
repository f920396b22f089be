// Shared by the tree tests: a temporary drive T: over a fresh host folder,
// with the user's cache directory beside it, and small tree builders.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "config/settings.h"
#include "platform/drives.h"
#include "tree/tree.h"

namespace treetest {

// T: is a new empty folder (in memory where the host has /dev/shm); C: is the
// host root; XDG_CACHE_HOME is a sibling folder.
struct TempDrive {
    std::string base, root, cache;
    std::string savedCache, savedDirectory;
    bool hadCache = false;
    char letter = 'T';

    TempDrive() {
        struct stat st;
        std::string tmpl = stat("/dev/shm", &st) == 0 && access("/dev/shm", W_OK) == 0
                               ? "/dev/shm/dktreeXXXXXX"
                               : "/tmp/dktreeXXXXXX";
        base = mkdtemp(tmpl.data());
        root = base + "/drive";
        cache = base + "/cache";
        mkdir(root.c_str(), 0755);
        mkdir(cache.c_str(), 0755);
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) savedDirectory = cwd;
        if (const char* c = getenv("XDG_CACHE_HOME")) {
            hadCache = true;
            savedCache = c;
        }
        setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        Drive c, t;
        c.letter = 'C';
        c.hostDir = "/";
        t.letter = letter;
        t.hostDir = root;
        set_drive_table({c, t});
        set_setting_string(settings.treedir, "");
        settings.hidden = false;
    }
    ~TempDrive() {
        // Activating a panel makes its directory the process's current one.
        if (!savedDirectory.empty() && chdir(savedDirectory.c_str()) != 0) savedDirectory.clear();
        if (hadCache)
            setenv("XDG_CACHE_HOME", savedCache.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
        std::error_code ec;
        std::filesystem::remove_all(base, ec);
    }
    TempDrive(const TempDrive&) = delete;
    TempDrive& operator=(const TempDrive&) = delete;

    // Host path of a "/"-separated path below the drive's root.
    std::string host(const std::string& rel) const { return rel.empty() ? root : root + "/" + rel; }
    // Program path ("T:\a\b") of the same.
    std::string program(const std::string& rel) const {
        std::string p = std::string(1, letter) + ":\\";
        for (char ch : rel)
            p += ch == '/' ? '\\' : ch;
        return p;
    }
    void dirs(std::initializer_list<const char*> rels) const {
        for (const char* r : rels)
            std::filesystem::create_directories(host(r));
    }
    void file(const std::string& rel, const std::string& text = "x") const {
        std::ofstream(host(rel), std::ios::binary) << text;
    }
};

// Bytes of a host file.
inline std::string read_bytes(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A node appended as the last child of parent.
inline TreeNode* add_child(TreeNode* parent, const char* name) {
    TreeNode* n = new_tree_node(name, parent);
    TreeNode** link = &parent->child;
    while (*link)
        link = &(*link)->next;
    *link = n;
    return n;
}

// The records of a tree without the serial, with "|" for the line feeds.
inline std::string records(const TreeNode* root) {
    std::string bytes = encode_tree(root, 0).substr(4);
    for (char& ch : bytes)
        if (ch == '\n') ch = '|';
    return bytes;
}

// The tree's shape with children in name order: "T:(A(B),C)".
inline std::string shape(const TreeNode* node) {
    std::vector<std::string> parts;
    for (const TreeNode* c = node->child; c; c = c->next)
        parts.push_back(shape(c));
    std::sort(parts.begin(), parts.end());
    std::string s = node->name;
    if (parts.empty()) return s;
    s += '(';
    for (size_t k = 0; k < parts.size(); k++)
        s += (k ? "," : "") + parts[k];
    return s + ')';
}

// Depths and parent links agree with the shape everywhere below node.
inline bool consistent(const TreeNode* node) {
    for (const TreeNode* c = node->child; c; c = c->next)
        if (c->parent != node || c->depth != node->depth + 1 || !consistent(c)) return false;
    return true;
}

} // namespace treetest
