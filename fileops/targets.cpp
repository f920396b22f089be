// Destination names of the copy and move command.
#include "fileops/targets.h"

#include <cctype>

#include "fileops/paths.h"
#include "platform/files.h"

namespace {

// The most characters an edited name keeps.
constexpr size_t EDIT_LIMIT = 300;

bool same_letter(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
}

} // namespace

std::string edit_name(const std::string& source, const std::string& pattern) {
    std::string out;
    size_t s = 0;
    for (size_t p = 0; p < pattern.size() && out.size() < EDIT_LIMIT; p++) {
        char c = pattern[p];
        if (c == '?') {
            // '?' takes one source character but never a dot; at a dot or at the end, it adds
            // nothing.
            if (s < source.size() && source[s] != '.') out += source[s++];
        } else if (c == '*') {
            // A trailing '*' takes the rest of the source, dots included.
            if (p + 1 >= pattern.size()) {
                out += source.substr(s);
                s = source.size();
            } else {
                // "*.bak" on "report.txt": '*' copies "report" up to the '.', '.' adds "." and
                // steps past the source's dot, then "bak" each replace one source character,
                // giving "report.bak".
                while (s < source.size() && !same_letter(source[s], pattern[p + 1]))
                    out += source[s++];
            }
        } else if (c == '.') {
            out += '.';
            while (s < source.size() && source[s] != '.')
                s++;
            if (s < source.size()) s++;
        } else {
            out += c;
            // A plain character takes the place of one source character but does not step over a
            // dot.
            if (s < source.size() && source[s] != '.') s++;
        }
    }
    // A trailing '*' can pass the limit checked in the loop, so the result is cut here.
    if (out.size() > EDIT_LIMIT) out.resize(EDIT_LIMIT);
    // A name does not end in a dot.
    while (out.size() > 1 && out.back() == '.' && out.find_first_not_of('.') != std::string::npos)
        out.pop_back();
    return out;
}

bool has_wildcard_component(const std::string& text) {
    return last_component(text).find_first_of("*?") != std::string::npos;
}

std::string resolve_target(const std::string& source, const std::string& typed) {
    std::string text = typed;
    bool slash = false;
    // A trailing backslash marks the text as a directory even when none exists.
    if (text.size() > 1 && text.back() == '\\') {
        // "X:\" keeps its backslash: it names the root.
        if (!(text.size() == 3 && text[1] == ':')) text.pop_back();
        slash = true;
    }
    std::string last = last_component(text);
    std::string sourceName = last_component(source);
    // The directory part of the text is kept, and its last component is replaced by the edit of
    // the source's name.
    if (last.find_first_of("*?") != std::string::npos)
        return text.substr(0, text.size() - last.size()) + edit_name(sourceName, last);
    FileInfo info;
    bool directory = query_path_info(text, info) == 0 && (info.attributes & ATTR_DIRECTORY);
    // "D:\backup", an existing directory, with source "C:\x\a.txt" gives "D:\backup\a.txt"; the
    // name is not appended when the text is the source itself or already ends in the source's
    // name, ignoring case.
    if ((directory || slash) && !equal_ignoring_case(text, source) &&
        !equal_ignoring_case(last, sourceName))
        return join_path(text, sourceName);
    return text;
}
