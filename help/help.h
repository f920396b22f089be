// The help file beside the program and the help window.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int HELP_END_TOPIC = 30000;
constexpr int HELP_MAX_LINES = 200;

// One topic record as found in the file.
struct HelpTopic {
    int16_t topic = 0;
    std::vector<std::string> lines;
};

// Loads the help file (dk.hlp beside the program); no help when it cannot be read.
void load_help();
// Loads help from the bytes of a help file; false when none of it is usable.
bool load_help_bytes(const std::vector<uint8_t>& bytes);
// The topic to show for a number: the record, the end record, or null without help.
const HelpTopic* find_help_topic(int topic);
// Encodes topics as a help file; the last should be the end record.
std::vector<uint8_t> encode_help(const std::vector<HelpTopic>& topics);
// Parses the readable help source ("@topic N" lines start topics).
std::vector<HelpTopic> parse_help_source(const std::string& text, std::string& error);
// Help source text from UTF-8 to code page 437; false with an error for
// bytes that are not UTF-8 or characters the code page cannot hold.
bool help_source_to_codepage(const std::string& in, std::string& out, std::string& error);
