// File descriptions: the "descript.ion" file of a directory holds one line
// per described file, and copies, moves and deletions keep it in step.
#pragma once
#include <string>

// The description file of the source directory, kept for one command.
struct DescriptionFile {
    std::string directory; // program path of the described directory
    bool open = false;     // false when the directory has no description file
};

// Splits a description line into name and text (the text keeps its line end); false for a blank
// line.
bool parse_description_line(const std::string& line, std::string& name, std::string& text);
// The line for name and text: the name quoted when it holds a blank (space, TAB,
// CR, ...); a line end added when missing.
std::string format_description_line(const std::string& name, const std::string& text);
// The program path of the description file of path's directory.
std::string description_file_of(const std::string& path);
// The description stream of a directory (closed when the directory has no description file).
DescriptionFile open_descriptions(const std::string& directory);
// Ends the use of a description stream.
void close_descriptions(DescriptionFile& file);
// Looks up the description of a name in a directory; false when it has none.
bool find_description(const std::string& directory, const std::string& name, std::string& text);
// Adds a line for the last component of target to the description file of its directory.
void append_description(const std::string& target, const std::string& text);
// Gives target the description that source has in the stream's file (nothing without a stream).
void copy_description(const std::string& source, const std::string& target,
                      const DescriptionFile* stream);
// Removes the first line of path's name; 1 when the file became empty and was deleted
// (the stream given is then closed), else 0.
int remove_description(const std::string& path, DescriptionFile* stream);
// copy_description, then remove_description; a stream closed on the way is cleared.
void move_description(const std::string& source, const std::string& target,
                      DescriptionFile*& stream);
