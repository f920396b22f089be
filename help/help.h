// The help file beside the program and the help window.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int HELP_END_TOPIC = 30000;
constexpr int HELP_MAX_LINES = 200;

// One topic record: its number and its lines.
struct HelpTopic {
    int16_t topic = 0;
    std::vector<std::string> lines;
};

// The help file's name for a program path: from the last "." of the file
// name on replaced by ".hlp", or ".hlp" appended.
std::string help_file_name(const std::string& programPath);
// Loads the help file beside the program once at start-up; no help when it cannot be read.
void load_help();
// Reads a help file (host path) whole into one pool block; false when it cannot be read.
bool load_help_file(const std::string& hostPath);
// The same from bytes in memory; an empty vector still counts as a loaded (empty) file.
void load_help_bytes(const std::vector<uint8_t>& bytes);
// The record shown for a topic: the topic's own, else the end record, else the
// last whole record before the file ends or is damaged; false without help.
bool find_help_topic(int topic, HelpTopic& out);
// Encodes topics as a help file; the last should be the end record.
std::vector<uint8_t> encode_help(const std::vector<HelpTopic>& topics);
// Parses the readable help source ("@topic N" lines start topics).
std::vector<HelpTopic> parse_help_source(const std::string& text, std::string& error);
// Help source text from UTF-8 to code page 437; false with an error for
// bytes that are not UTF-8 or characters the code page cannot hold.
bool help_source_to_codepage(const std::string& in, std::string& out, std::string& error);

// Help window for a topic.
void show_help(int topic);
