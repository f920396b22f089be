// The texts of the viewer's status line.
#include <cstdio>
#include <cstring>

#include "core/base/text_width.h"
#include "viewer/viewer.h"

// Names under 40 columns are returned whole; a longer name becomes "..." followed by the part from
// the offset text_tail gives for 37 columns.
std::string view_status_name(const char* name) {
    size_t n = std::strlen(name);
    if (text_columns(name, n) < 40) return name;
    return std::string("...") + (name + text_tail(name, n, 37));
}

std::string view_status_percent(int64_t bottom, int64_t size) {
    // A size of 0 or less shows 100.0%, and a negative bottom counts as the end, so bottom 50 in a
    // 200-byte file gives " 25.0%".
    double p = size <= 0 ? 100.0 : double(bottom < 0 ? size : bottom) / double(size) * 100.0;
    char text[16];
    std::snprintf(text, sizeof text, "%5.1f%%", p);
    return text;
}
