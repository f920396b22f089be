// Help file format: records of topic, size and NUL-ended lines.
#include <cstdlib>
#include <cstring>

#include "help/help.h"
#include "platform/term.h"

namespace {
std::vector<HelpTopic> loaded;
bool haveHelp = false;
} // namespace

bool load_help_bytes(const std::vector<uint8_t>& bytes) {
    loaded.clear();
    haveHelp = false;
    size_t pos = 0;
    while (pos + 4 <= bytes.size()) {
        int16_t topic = int16_t(bytes[pos] | bytes[pos + 1] << 8);
        int16_t size = int16_t(bytes[pos + 2] | bytes[pos + 3] << 8);
        if (size < 4 || pos + size_t(size) > bytes.size()) break; // damaged: keep what came before
        HelpTopic t;
        t.topic = topic;
        size_t end = pos + size_t(size), k = pos + 4;
        while (k < end && int(t.lines.size()) < HELP_MAX_LINES) {
            size_t start = k;
            while (k < end && bytes[k] != 0) k++;
            t.lines.emplace_back(reinterpret_cast<const char*>(&bytes[start]), k - start);
            k++; // the NUL (or the record's end)
        }
        loaded.push_back(std::move(t));
        pos = end;
        if (topic == HELP_END_TOPIC) break;
    }
    haveHelp = !loaded.empty();
    return haveHelp;
}

const HelpTopic* find_help_topic(int topic) {
    if (!haveHelp) return nullptr;
    for (const HelpTopic& t : loaded)
        if (t.topic == topic || t.topic == HELP_END_TOPIC) return &t;
    return nullptr; // truncated before the end record and the topic not among the rest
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
        while (!t.lines.empty() && t.lines.back().empty()) t.lines.pop_back();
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
        if (c < 0x80) cp = c, n = 1;
        else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, n = 2;
        else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, n = 3;
        else if ((c & 0xF8) == 0xF0) cp = c & 0x07, n = 4;
        else {
            error = "line " + std::to_string(line) + ": bad UTF-8";
            return false;
        }
        if (i + size_t(n) > in.size()) {
            error = "line " + std::to_string(line) + ": truncated UTF-8";
            return false;
        }
        for (int k = 1; k < n; k++) cp = cp << 6 | (uint8_t(in[i + size_t(k)]) & 0x3F);
        i += size_t(n);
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

