// File-name completion of the command line's word before the cursor.
#include "commands/complete.h"

#include <algorithm>
#include <vector>

#include "commands/run.h"
#include "panels/directory.h"
#include "platform/dirlist.h"
#include "platform/drives.h"
#include "platform/process.h"

namespace {

// The start of the word ending at cursor: after the last blank outside quotes.
size_t word_start(const std::string& line, size_t cursor) {
    size_t start = 0;
    bool quoted = false;
    for (size_t i = 0; i < cursor; i++) {
        if (line[i] == '\'')
            quoted = !quoted;
        else if (!quoted && line[i] == ' ')
            start = i + 1;
    }
    return start;
}

// The word's bytes: single-quoted parts and backslash escapes taken as the shell does.
std::string unquoted(const std::string& word) {
    std::string out;
    bool quoted = false;
    for (size_t i = 0; i < word.size(); i++) {
        char c = word[i];
        if (c == '\'') {
            quoted = !quoted;
        } else if (c == '\\' && !quoted && i + 1 < word.size()) {
            out += word[++i];
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

bool complete_file_name(std::string& line, int& cursor, const Panel& panel) {
    size_t end = size_t(std::clamp(cursor, 0, int(line.size())));
    size_t start = word_start(line, end);
    std::string word = unquoted(line.substr(start, end - start));
    // The directory part as typed and the host directory it names.
    size_t slash = word.rfind('/');
    std::string typedDir = slash == std::string::npos ? "" : word.substr(0, slash + 1);
    std::string prefix = slash == std::string::npos ? word : word.substr(slash + 1);
    std::string hostDir;
    if (typedDir.empty()) {
        hostDir = panel_host_path(panel.path);
    } else if (typedDir[0] == '/') {
        hostDir = typedDir;
    } else if (typedDir[0] == '~' && (typedDir.size() == 1 || typedDir[1] == '/')) {
        auto home = get_env("HOME");
        hostDir = (home ? *home : std::string("/")) + typedDir.substr(1);
    } else {
        hostDir = panel_host_path(panel.path) + "/" + typedDir;
    }
    std::string programDir;
    if (!to_program_path(hostDir.empty() ? "/" : hostDir, programDir)) return false;
    DirList* list = nullptr;
    if (dir_list_open(programDir, list) != 0) return false;
    std::vector<std::pair<std::string, bool>> found; // host name, directory
    DirEntryView e;
    while (dir_list_next(list, e)) {
        std::string name = host_name(e.name);
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        // Dot names only when the word asks for them.
        if (prefix.empty() && name[0] == '.') continue;
        bool dir = e.kind == EntryKind::Directory;
        if (e.kind == EntryKind::Link) {
            FileInfo info;
            dir = dir_list_info(list, e.name, info) == 0 && (info.attributes & ATTR_DIRECTORY);
        }
        found.emplace_back(name, dir);
    }
    dir_list_close(list);
    if (found.empty()) return false;
    std::string common = found[0].first;
    for (const auto& f : found) {
        size_t k = 0;
        while (k < common.size() && k < f.first.size() && common[k] == f.first[k])
            k++;
        common.resize(k);
    }
    std::string completed = typedDir + common;
    // One name: whole, with "/" after a directory and a blank after a file.
    std::string after;
    if (found.size() == 1) {
        if (found[0].second)
            completed += "/";
        else
            after = " ";
    }
    // "~/" stays outside the quotes, where the shell expands it.
    std::string lead = completed.compare(0, 2, "~/") == 0 ? "~/" : completed == "~" ? "~" : "";
    std::string rest = completed.substr(lead.size());
    std::string replacement = lead + (rest.empty() ? "" : shell_word(rest)) + after;
    line.replace(start, end - start, replacement);
    cursor = int(start + replacement.size());
    return true;
}
