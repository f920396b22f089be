// Reading and rewriting "descript.ion" files.
#include "fileops/descriptions.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include "core/base/strings.h"
#include "fileops/paths.h"
#include "platform/drives.h"
#include "platform/files.h"

namespace {

const char* const DESCRIPTION_NAME = "descript.ion";

void split_path(const std::string& path, std::string& directory, std::string& name) {
    directory = parent_path(path);
    name = last_component(path);
}

std::string file_in(const std::string& directory) {
    return join_path(directory, DESCRIPTION_NAME);
}

// Directory paths compare without regard to case: "Docs/a" and "docs/A" count as the same.
bool same_directory(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Reads in 8192-byte pieces until a read fails or returns nothing; an open error returns before
// content is cleared, otherwise the last read's code is returned.
int read_whole(const std::string& path, std::string& content) {
    FileHandle h;
    int rc = file_open_read(path, h);
    if (rc) return rc;
    content.clear();
    char buffer[8192];
    for (;;) {
        size_t got = 0;
        rc = file_read(h, buffer, sizeof buffer, got);
        if (rc || got == 0) break;
        content.append(buffer, got);
    }
    file_close(h);
    return rc;
}

// Writes content over the file from its start and cuts it there.
int write_whole(const std::string& path, const std::string& content) {
    FileHandle h;
    int rc = file_open_write(path, h);
    // A missing file is created; any other open error is returned without writing.
    if (rc == ERR_FILE_NOT_FOUND || rc == ERR_PATH_NOT_FOUND) rc = file_create(path, 0, false, h);
    if (rc) return rc;
    rc = file_write(h, content.data(), content.size());
    if (rc == 0) {
        FileInfo info;
        info.size = content.size();
        // Setting the size to the content length cuts off what remains of a longer earlier file.
        rc = file_set_info(h, info, INFO_SIZE);
    }
    // The first error of write or resize wins; the close result is returned only when both
    // succeeded.
    int closeRc = file_close(h);
    return rc ? rc : closeRc;
}

// The lines of a file, each with its own line end (the last may have none).
std::vector<std::string> split_lines(const std::string& content) {
    // Concatenating the lines gives the content back byte for byte: "a\r\nb" splits into "a\r\n"
    // and "b", and empty content gives no lines.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        end = end == std::string::npos ? content.size() : end + 1;
        lines.push_back(content.substr(start, end - start));
        start = end;
    }
    return lines;
}

// Index of the first line describing name (the same bytes first, else the
// first equal without regard to case), or -1.
int find_line(const std::vector<std::string>& lines, const std::string& name) {
    // An exact match returns at once even when a case-only match came earlier: searching "readme"
    // over "README" then "readme" gives 1.
    int nocase = -1;
    for (size_t i = 0; i < lines.size(); i++) {
        std::string lineName, text;
        // Blank lines carry no name and are skipped.
        if (!parse_description_line(lines[i], lineName, text)) continue;
        if (lineName == name) return int(i);
        if (nocase < 0 && strcasecmp(lineName.c_str(), name.c_str()) == 0) nocase = int(i);
    }
    return nocase;
}

// A name that a line can hold: no line break in it.
bool describable(const std::string& name) {
    return name.find_first_of("\r\n") == std::string::npos;
}

} // namespace

bool parse_description_line(const std::string& line, std::string& name, std::string& text) {
    // Leading blanks are skipped but line ends are not, so a line of blanks and CR/LF is blank.
    size_t i = 0;
    while (i < line.size() && is_blank(line[i]) && line[i] != '\n' && line[i] != '\r')
        i++;
    if (i >= line.size() || line[i] == '\n' || line[i] == '\r') return false;
    size_t textStart;
    // A name is quoted only when a closing quote follows; a lone quote is part of the name. "\"my
    // file\" notes\r\n" gives "my file" and "notes\r\n".
    if (line[i] == '"' && line.find('"', i + 1) != std::string::npos) {
        size_t close = line.find('"', i + 1);
        name = line.substr(i + 1, close - i - 1);
        textStart = close + 1;
    } else {
        size_t end = i;
        while (end < line.size() && !is_blank(line[end]))
            end++;
        name = line.substr(i, end - i);
        textStart = end;
    }
    // Only spaces and tabs are skipped before the text, which keeps its line end.
    while (textStart < line.size() && (line[textStart] == ' ' || line[textStart] == '\t'))
        textStart++;
    text = line.substr(textStart);
    if (name.size() > 259) name.resize(259);
    // The file holds the host's bytes; the program carries a backslash as "/".
    name = program_name(name);
    // An empty name, as in "\"\" text", makes the line count as blank.
    return !name.empty();
}

std::string format_description_line(const std::string& programName, const std::string& text) {
    std::string name = host_name(programName);
    bool blank = std::any_of(name.begin(), name.end(), [](char c) { return is_blank(c); });
    std::string line = blank ? "\"" + name + "\" " : name + " ";
    line += text;
    // Text "x" gives "name x\r\n"; text already ending in "\n" keeps its own line end.
    if (line.empty() || line.back() != '\n') line += "\r\n";
    return line;
}

std::string description_file_of(const std::string& path) {
    std::string directory, name;
    split_path(path, directory, name);
    return file_in(directory);
}

DescriptionFile open_descriptions(const std::string& directory) {
    DescriptionFile file;
    file.directory = directory;
    FileInfo info;
    // The stream counts as open only when the description file exists and is a regular file.
    file.open = query_path_info(file_in(directory), info) == 0 && info.kind == FileKind::Regular;
    return file;
}

void close_descriptions(DescriptionFile& file) {
    file.open = false;
}

bool find_description(const std::string& directory, const std::string& name, std::string& text) {
    std::string content;
    // An unreadable or missing description file means no description.
    if (read_whole(file_in(directory), content)) return false;
    std::vector<std::string> lines = split_lines(content);
    int i = find_line(lines, name);
    if (i < 0) return false;
    std::string lineName;
    // The text is taken again from the matched line and keeps its line end.
    parse_description_line(lines[size_t(i)], lineName, text);
    return true;
}

void append_description(const std::string& target, const std::string& text) {
    std::string directory, name;
    split_path(target, directory, name);
    // A name with CR or LF cannot be written on one line, so it gets no description.
    if (!describable(name)) return;
    std::string path = file_in(directory);
    std::string content;
    int rc = read_whole(path, content);
    // A missing file is started fresh; any other read error leaves it untouched.
    if (rc != 0 && rc != ERR_FILE_NOT_FOUND) return;
    // A last line without its line end would swallow the new one.
    if (!content.empty() && content.back() != '\n') content += "\r\n";
    content += format_description_line(name, text);
    // The file is marked hidden only after a successful write.
    if (write_whole(path, content) == 0) set_path_attributes(path, ATTR_HIDDEN);
}

void copy_description(const std::string& source, const std::string& target,
                      const DescriptionFile* stream) {
    if (!stream) return;
    std::string directory, name, text;
    split_path(source, directory, name);
    // With no file in the stream's own directory there is nothing to copy; a source in another
    // directory is still looked up.
    if (same_directory(stream->directory, directory) && !stream->open) return;
    if (find_description(directory, name, text)) append_description(target, text);
}

int remove_description(const std::string& path, DescriptionFile* stream) {
    std::string directory, name;
    split_path(path, directory, name);
    // A stream of another directory is ignored, and the file is read directly.
    if (stream && !same_directory(stream->directory, directory)) stream = nullptr;
    // A closed stream of this directory means it has no description file.
    if (stream && !stream->open) return 0;
    std::string file = file_in(directory), content;
    if (read_whole(file, content)) return 0;
    std::vector<std::string> lines = split_lines(content);
    int i = find_line(lines, name);
    if (i >= 0) {
        lines.erase(lines.begin() + i);
        content.clear();
        for (const std::string& l : lines)
            content += l;
        // A failed rewrite returns 0; the file is left as the write left it.
        if (!content.empty() && write_whole(file, content)) return 0;
    }
    // The file is deleted only when nothing remains: after its last line went, or when it was
    // empty to begin with.
    if (!content.empty()) return 0;
    if (remove_file(file) != 0) return 0;
    // Closing the stream makes later copies and removals from this directory skip the file.
    if (stream) close_descriptions(*stream);
    return 1;
}

void move_description(const std::string& source, const std::string& target,
                      DescriptionFile*& stream) {
    copy_description(source, target, stream);
    // The stream is cleared only when this removal deleted the file and closed it.
    if (remove_description(source, stream) == 1 && stream && !stream->open) stream = nullptr;
}
