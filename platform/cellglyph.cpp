// Unicode cells: the table of characters with joining zero-width characters.
#include "platform/term.h"

#include "core/base/unicode.h"
#include "core/base/utf8.h"

#include <unordered_map>
#include <vector>

namespace {

// Caps the table at 2^21 ids; beyond that, new clusters get id 0.
constexpr uint32_t MAX_CLUSTERS = 1u << 21;

struct ClusterTable {
    std::vector<std::string> texts{"\xEF\xBF\xBD"}; // 0: what a full table gives
    std::vector<uint8_t> widths{1};
    std::unordered_map<std::string, uint32_t> ids;
};

ClusterTable& clusters() {
    static ClusterTable t;
    return t;
}

} // namespace

uint32_t cell_cluster_id(const std::string& utf8, int width) {
    ClusterTable& t = clusters();
    // The key is the truncated text plus a width digit, so the same text at widths 1 and 2 gets
    // two ids.
    std::string key = utf8.substr(0, CLUSTER_MAX_BYTES);
    key += char('0' + width);
    auto it = t.ids.find(key);
    if (it != t.ids.end()) return it->second;
    if (t.texts.size() >= MAX_CLUSTERS) return 0;
    uint32_t id = uint32_t(t.texts.size());
    t.texts.push_back(utf8.substr(0, CLUSTER_MAX_BYTES));
    // Any width other than 2 is stored as 1.
    t.widths.push_back(uint8_t(width == 2 ? 2 : 1));
    t.ids.emplace(std::move(key), id);
    return id;
}

void cell_unicode_text(Cell c, std::string& out) {
    uint32_t v = cell_value(c);
    if (c & CELL_CLUSTER) {
        const ClusterTable& t = clusters();
        // An id outside the table gives the text of entry 0.
        out += v < t.texts.size() ? t.texts[v] : t.texts[0];
        return;
    }
    // Never a control to the terminal, whatever a caller put in the cell.
    utf8_append(out, char_is_control(v) ? 0xFFFD : v);
}

int cell_unicode_width(Cell c) {
    uint32_t v = cell_value(c);
    if (c & CELL_CLUSTER) {
        const ClusterTable& t = clusters();
        return v < t.widths.size() ? t.widths[v] : 1;
    }
    // A control code point counts as width 1, because it is sent as 0xFFFD.
    return char_is_control(v) ? 1 : char_width(v) == 2 ? 2 : 1;
}
