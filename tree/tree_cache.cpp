// The tree cache file: a 4-byte volume serial, then one record per node in
// pre-order: "0" + depth, the name, a line feed.
#include <algorithm>
#include <cstring>
#include <vector>

#include "config/settings.h"
#include "core/base/strings.h"
#include "platform/files.h"
#include "platform/process.h"
#include "tree/tree.h"

namespace {

// The per-drive file name: "ro2treea.dat" with its eighth character the letter.
std::string drive_file_name(char letter) {
    // Index 7 is the eighth character, so TREE_CACHE_DRIVE_NAME must be at least eight characters
    // long.
    std::string name = TREE_CACHE_DRIVE_NAME;
    name[7] = letter;
    return name;
}

// The user's cache directory as a program path; "" when no drive holds it.
std::string user_cache_program_dir(bool create) {
    std::string host = user_cache_dir(), program;
    // A cache directory that cannot be given a program path yields "", and cache_candidates then
    // leaves the fallback out.
    if (!to_program_path(host, program)) return "";
    if (create) {
        FileInfo info;
        // Only when the directory does not yet exist is it made: first its parent, when the last
        // backslash lies past the "X:\" root (cut > 2), then the directory itself. Failures of
        // make_dir are not checked, and the path is returned either way.
        if (query_path_info(program, info) != 0) {
            size_t cut = program.rfind('\\');
            if (cut != std::string::npos && cut > 2) make_dir(program.substr(0, cut));
            make_dir(program);
        }
    }
    return program;
}

// Places the cache of a drive may be, in the order they are tried.
std::vector<std::string> cache_candidates(char letter, bool forWriting) {
    std::vector<std::string> out;
    // A non-empty treedir setting replaces every other place, so the list then holds just that one
    // file.
    if (settings.treedir && settings.treedir[0]) {
        std::string dir = settings.treedir;
        add_backslash(dir);
        out.push_back(dir + drive_file_name(letter));
        return out;
    }
    // The host's own root is never written to, even where it could be.
    std::string hostRoot;
    // The drive root is tried when the host directory cannot be found too; only a drive mapped to
    // the host's "/" skips it.
    if (!drive_host_dir(letter, hostRoot) || hostRoot != "/")
        out.push_back(std::string(1, letter) + ":\\" + TREE_CACHE_ROOT_NAME);
    // The fallback is created only for writing; for reading its path is still returned and simply
    // may not exist.
    std::string fallback = user_cache_program_dir(forWriting);
    if (!fallback.empty()) {
        add_backslash(fallback);
        out.push_back(fallback + drive_file_name(letter));
    }
    return out;
}

bool exists(const std::string& path, FileInfo& info) {
    // A directory with the cache file's name does not count as a cache.
    return query_path_info(path, info) == 0 && !(info.attributes & ATTR_DIRECTORY);
}

bool newer(const FileInfo& a, const FileInfo& b) {
    // Seconds decide first, then nanoseconds; equal times give false, so among equal files the
    // earlier candidate stays chosen.
    return a.mtime.sec != b.mtime.sec ? a.mtime.sec > b.mtime.sec : a.mtime.nsec > b.mtime.nsec;
}

int write_file(const std::string& path, const std::string& bytes) {
    FileHandle h;
    int rc = file_create(path, 0, true, h);
    if (rc) return rc;
    rc = file_write(h, bytes.data(), bytes.size());
    FileInfo info;
    // The hidden flag is only attempted after a good write, and its failure does not change the
    // result.
    if (rc == 0 && file_query_info(h, info) == 0 && !(info.attributes & ATTR_HIDDEN)) {
        info.attributes |= ATTR_HIDDEN;
        file_set_info(h, info, INFO_ATTRIBUTES); // not every file system keeps the flag
    }
    int closed = file_close(h);
    // A write error is reported in preference to a close error.
    return rc ? rc : closed;
}

int read_file(const std::string& path, std::string& bytes) {
    FileHandle h;
    int rc = file_open_read(path, h);
    if (rc) return rc;
    bytes.clear();
    std::vector<char> buffer(1 << 16);
    for (;;) {
        size_t got = 0;
        rc = file_read(h, buffer.data(), buffer.size(), got);
        // The loop ends at end of file (got == 0) or at an error; on an error the bytes read so
        // far stay in bytes, but rc is returned.
        if (rc || got == 0) break;
        bytes.append(buffer.data(), got);
    }
    file_close(h);
    return rc;
}

} // namespace

std::string encode_tree(const TreeNode* root, uint32_t serial) {
    std::string out;
    // The serial goes out low byte first: 0x12345678 is written as 78 56 34 12, and decode_tree
    // reads it back the same way.
    for (int k = 0; k < 4; k++)
        out += char((serial >> (8 * k)) & 0xFF);
    const TreeNode* node = root;
    int depth = 0;
    while (node) {
        out += char('0' + depth);
        out += node->name;
        out += '\n';
        // Children of a node already at TREE_MAX_DEPTH are not written, so a loaded tree never
        // goes deeper than that.
        if (node->child && depth < TREE_MAX_DEPTH) {
            node = node->child;
            depth++;
            continue;
        }
        // The climb stops at root, so root's own siblings are never written.
        while (node && node != root && !node->next) {
            node = node->parent;
            depth--;
        }
        node = node && node != root ? node->next : nullptr;
    }
    return out;
}

int decode_tree(const std::string& bytes, char letter, uint32_t expectedSerial, TreeNode*& root,
                int64_t& count) {
    root = nullptr;
    count = 0;
    if (bytes.size() < 4) return TREE_DAMAGED;
    uint32_t serial = 0;
    for (int k = 0; k < 4; k++)
        serial |= uint32_t(uint8_t(bytes[size_t(k)])) << (8 * k);
    if (serial != expectedSerial) return TREE_WRONG_SERIAL;
    // Every failure after the serial check frees whatever part of the tree has been built and
    // zeroes count.
    auto fail = [&](int result) {
        free_tree(root);
        root = nullptr;
        count = 0;
        return result;
    };
    const char* data = bytes.data();
    size_t pos = 4, size = bytes.size();
    TreeNode* prev = nullptr;
    while (pos < size) {
        // Bytes below '0' give a negative depth and are rejected; the depth is one character, so
        // it cannot exceed the range the encoder used.
        int depth = uint8_t(data[pos]) - '0';
        // When the depth byte is the last byte, the search length is 0 and memchr finds nothing,
        // so the file counts as damaged.
        const char* end = static_cast<const char*>(memchr(data + pos + 1, '\n', size - pos - 1));
        if (depth < 0 || !end) return fail(TREE_DAMAGED);
        std::string name(data + pos + 1, end);
        pos = size_t(end - data) + 1;
        // A name holding a NUL byte would be cut short by c_str(), so it is treated as damage.
        if (name.size() != strlen(name.c_str())) return fail(TREE_DAMAGED);
        if (!prev) {
            // The first record must be the root, "X:" at depth 0. Its letter is replaced by the
            // drive being loaded: a stored "C:" read for drive D becomes "D:".
            if (depth != 0 || name.size() != 2 || name[1] != ':') return fail(TREE_DAMAGED);
            name[0] = letter;
            root = prev = new_tree_node(name.c_str(), nullptr);
            if (!root) return fail(TREE_NO_MEMORY);
            count = 1;
            continue;
        }
        // A record may go at most one level deeper than the one before it: after depth 2, depth 3
        // is taken and depth 4 is damage.
        if (depth < 1 || depth > prev->depth + 1 || !tree_name_allowed(name.c_str()))
            return fail(TREE_DAMAGED);
        TreeNode* sibling = prev;
        // Climbing from the previous node to the new depth finds the new node's previous sibling
        // when the depth did not grow.
        while (sibling->depth > depth)
            sibling = sibling->parent;
        // Going one deeper makes the previous node the parent; otherwise the node shares the
        // sibling's parent. new_tree_node then gives it the same depth the record holds.
        TreeNode* parent = depth > prev->depth ? prev : sibling->parent;
        TreeNode* node = new_tree_node(name.c_str(), parent);
        if (!node) return fail(TREE_NO_MEMORY);
        if (depth > prev->depth)
            prev->child = node;
        else
            sibling->next = node;
        prev = node;
        count++;
    }
    // A file with a serial but no records has no root and counts as damaged.
    return root ? TREE_OK : fail(TREE_DAMAGED);
}

std::string tree_cache_path(char letter) {
    std::vector<std::string> places = cache_candidates(letter, false);
    std::string best;
    FileInfo bestInfo;
    for (const std::string& place : places) {
        FileInfo info;
        // The newest existing candidate wins. With none existing, the first candidate is returned,
        // which is where a write would be tried first.
        if (exists(place, info) && (best.empty() || newer(info, bestInfo))) {
            best = place;
            bestInfo = info;
        }
    }
    if (!best.empty() || !places.empty()) return best.empty() ? places[0] : best;
    // Reached only when there are no candidates at all, for example a host-root drive with no
    // cache directory.
    return std::string(1, letter) + ":\\" + TREE_CACHE_ROOT_NAME;
}

int write_tree_cache(const Panel& p, std::string* written) {
    if (!p.tree) return 0;
    std::string bytes = encode_tree(p.tree, p.treeSerial);
    int rc = ERR_PATH_NOT_FOUND;
    // The drive letter is the first character of the root's name. Places are tried in order until
    // one write succeeds. rc keeps the last error, or ERR_PATH_NOT_FOUND when there was no place
    // to try.
    for (const std::string& place : cache_candidates(p.tree->name[0], true)) {
        rc = write_file(place, bytes);
        if (rc == 0) {
            if (written) *written = place;
            return 0;
        }
    }
    return rc;
}

TreeNode* load_tree_cache(char letter, uint32_t serial, int64_t& count, int* result) {
    count = 0;
    int outcome = TREE_NO_FILE;
    TreeNode* root = nullptr;
    // The newer file first, the other one when it does not hold a valid tree.
    std::vector<std::string> order = cache_candidates(letter, false);
    std::string first = tree_cache_path(letter);
    // The stable partition moves the newest file to the front and keeps the others in their order.
    std::stable_partition(order.begin(), order.end(),
                          [&](const std::string& p) { return p == first; });
    for (const std::string& place : order) {
        std::string bytes;
        FileInfo info;
        // Missing or unreadable files are skipped, and outcome keeps what the previous file gave.
        if (!exists(place, info) || read_file(place, bytes) != 0) continue;
        outcome = decode_tree(bytes, letter, serial, root, count);
        // A wrong serial or a damaged file lets the next place be tried; running out of memory
        // stops, since another file would not help. *result gets the last outcome, or TREE_NO_FILE
        // when no file was read.
        if (outcome == TREE_OK || outcome == TREE_NO_MEMORY) break;
    }
    if (result) *result = outcome;
    return outcome == TREE_OK ? root : nullptr;
}
