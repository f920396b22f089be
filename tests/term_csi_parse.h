// The parts of a CSI sequence, for the terminal models of the renderer's tests.
#pragma once
#include <string>
#include <vector>

struct CsiParts {
    bool priv = false;       // "?" after CSI
    std::vector<int> params; // -1 where a parameter is left out
    std::string inter;       // intermediate bytes (blanks)
    char final = 0;
};

// Reads the sequence whose ESC came just before b[i]; returns the index after
// it. error says "not CSI" or "cut sequence" (then the index is b.size()).
inline size_t parse_csi(const std::string& b, size_t i, CsiParts& out, std::string& error) {
    out = CsiParts{};
    if (i >= b.size() || b[i] != '[') {
        error = "not CSI";
        return b.size();
    }
    i++;
    out.priv = i < b.size() && b[i] == '?';
    if (out.priv) i++;
    int v = -1;
    for (; i < b.size(); i++) {
        char c = b[i];
        if (c >= '0' && c <= '9')
            v = (v < 0 ? 0 : v) * 10 + (c - '0');
        else if (c == ';')
            out.params.push_back(v), v = -1;
        else if (c == ' ')
            out.inter += c;
        else
            break;
    }
    out.params.push_back(v);
    if (i >= b.size()) {
        error = "cut sequence";
        return i;
    }
    out.final = b[i++];
    return i;
}
