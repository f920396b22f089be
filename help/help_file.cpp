// Help file format: records of topic, size and NUL-ended lines.
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "core/base/pool.h"
#include "help/help.h"
#include "platform/term.h"

namespace {

// The loaded help file: one pool block for the life of the program, null without help.
uint8_t* helpText = nullptr;
size_t helpSize = 0;

int16_t read16(const uint8_t* p) {
    return int16_t(p[0] | p[1] << 8);
}

} // namespace

std::string help_file_name(const std::string& programPath) {
    size_t slash = programPath.find_last_of('/');
    size_t dot = programPath.rfind('.');
    // Only a dot of the file name counts, not one of a directory.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return programPath.substr(0, dot) + ".hlp";
    return programPath + ".hlp";
}

namespace {

// Makes a block of size bytes the loaded help (the previous one released).
uint8_t* take_help_block(size_t size) {
    uint8_t* block = static_cast<uint8_t*>(pool_alloc(size ? size : 1));
    if (!block) return nullptr;
    pool_free(helpText);
    helpText = block;
    helpSize = size;
    return block;
}

} // namespace

void load_help_bytes(const std::vector<uint8_t>& bytes) {
    if (uint8_t* block = take_help_block(bytes.size()))
        if (!bytes.empty()) memcpy(block, bytes.data(), bytes.size());
}

bool load_help_file(const std::string& hostPath) {
    std::ifstream f(hostPath, std::ios::binary | std::ios::ate);
    if (!f) return false;
    std::streamoff length = f.tellg();
    if (length < 0) return false;
    f.seekg(0);
    uint8_t* block = take_help_block(size_t(length));
    if (!block) return false;
    if (length > 0 && !f.read(reinterpret_cast<char*>(block), length)) {
        pool_free(helpText);
        helpText = nullptr;
        helpSize = 0;
        return false;
    }
    return true;
}

bool find_help_topic(int topic, HelpTopic& out) {
    if (!helpText) return false;
    // Walk the records; a size below 4 ends the walk and a record running past
    // the end of the file ends there, so a damaged file never reads outside.
    size_t pos = 0, start = 0, end = 0;
    bool found = false;
    while (pos + 4 <= helpSize) {
        int16_t number = read16(helpText + pos), size = read16(helpText + pos + 2);
        if (size < 4) break;
        start = pos;
        end = pos + size_t(size) < helpSize ? pos + size_t(size) : helpSize;
        found = true;
        out.topic = number;
        if (number == topic || number == HELP_END_TOPIC) break;
        pos = end;
    }
    if (!found) return false;
    out.lines.clear();
    size_t k = start + 4;
    while (k < end && int(out.lines.size()) < HELP_MAX_LINES) {
        size_t from = k;
        while (k < end && helpText[k] != 0)
            k++;
        out.lines.emplace_back(reinterpret_cast<const char*>(helpText + from), k - from);
        k++; // the NUL, or the end of the record
    }
    return true;
}

std::vector<uint8_t> encode_help(const std::vector<HelpTopic>& topics) {
    std::vector<uint8_t> out;
    for (const HelpTopic& t : topics) {
        std::vector<uint8_t> text;
        for (const std::string& l : t.lines) {
            text.insert(text.end(), l.begin(), l.end());
            text.push_back(0);
        }
        size_t size = text.size() + 4;
        if (size > 32767) size = 32767; // the size field is a signed 16-bit number
        text.resize(size - 4);
        out.push_back(uint8_t(t.topic & 0xFF));
        out.push_back(uint8_t((t.topic >> 8) & 0xFF));
        out.push_back(uint8_t(size & 0xFF));
        out.push_back(uint8_t((size >> 8) & 0xFF));
        out.insert(out.end(), text.begin(), text.end());
    }
    return out;
}

std::vector<HelpTopic> parse_help_source(const std::string& text, std::string& error) {
    std::vector<HelpTopic> topics;
    size_t pos = 0;
    int lineNo = 0;
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        lineNo++;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("@topic ", 0) == 0) {
            char* endp = nullptr;
            long n = strtol(line.c_str() + 7, &endp, 10);
            if (endp == line.c_str() + 7 || n < -32768 || n > 32767) {
                error = "line " + std::to_string(lineNo) + ": bad topic number";
                return {};
            }
            HelpTopic t;
            t.topic = int16_t(n);
            topics.push_back(t);
        } else if (line.rfind("#", 0) == 0 && topics.empty()) {
            // comments before the first topic
        } else if (!topics.empty()) {
            if (line.size() > 72) {
                error = "line " + std::to_string(lineNo) + ": longer than 72 columns";
                return {};
            }
            if (int(topics.back().lines.size()) >= HELP_MAX_LINES) {
                error = "line " + std::to_string(lineNo) + ": topic has more than 200 lines";
                return {};
            }
            topics.back().lines.push_back(line);
        }
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    // Trailing blank lines of each topic are dropped.
    for (HelpTopic& t : topics)
        while (!t.lines.empty() && t.lines.back().empty())
            t.lines.pop_back();
    return topics;
}

// UTF-8 to code page 437; characters it cannot hold are an error.
bool help_source_to_codepage(const std::string& in, std::string& out, std::string& error) {
    size_t i = 0;
    int line = 1;
    while (i < in.size()) {
        uint8_t c = uint8_t(in[i]);
        uint32_t cp;
        int n;
        if (c < 0x80)
            cp = c, n = 1;
        else if ((c & 0xE0) == 0xC0)
            cp = c & 0x1F, n = 2;
        else if ((c & 0xF0) == 0xE0)
            cp = c & 0x0F, n = 3;
        else if ((c & 0xF8) == 0xF0)
            cp = c & 0x07, n = 4;
        else {
            error = "line " + std::to_string(line) + ": bad UTF-8";
            return false;
        }
        if (i + size_t(n) > in.size()) {
            error = "line " + std::to_string(line) + ": truncated UTF-8";
            return false;
        }
        for (int k = 1; k < n; k++)
            cp = cp << 6 | (uint8_t(in[i + size_t(k)]) & 0x3F);
        i += size_t(n);
        // A NUL would end a line early in the compiled file.
        if (cp == 0) {
            error = "line " + std::to_string(line) + ": NUL character";
            return false;
        }
        if (cp == '\n') line++;
        if (cp < 0x80) {
            out += char(cp);
            continue;
        }
        int b = codepoint_to_codepage(437, cp);
        if (b < 0) {
            error = "line " + std::to_string(line) + ": character U+" + std::to_string(cp) +
                    " is not in code page 437";
            return false;
        }
        out += char(b);
    }
    return true;
}
