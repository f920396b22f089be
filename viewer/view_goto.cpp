// Finding a line or an offset for the viewer's F5.
#include "viewer/view_goto.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "viewer/view_search.h"

bool parse_goto(const char* text, bool hexMode, GotoTarget& target) {
    while (*text == ' ')
        text++;
    // Only a 0x prefix selects base 16; in hex mode plain digits are still read as decimal and
    // only taken as an offset, so "12" gives offset 12.
    bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = hex ? text + 2 : text;
    int base = hex ? 16 : 10;
    if (!*digits || (base == 10 && (*digits < '0' || *digits > '9'))) return false;
    char* end = nullptr;
    errno = 0;
    long long n = strtoll(digits, &end, base);
    if (end == digits) return false;
    while (*end == ' ')
        end++;
    // Trailing spaces are allowed; other trailing text, overflow or a negative value rejects the
    // answer.
    if (*end || errno == ERANGE || n < 0) return false;
    target.offset = hex || hexMode;
    target.value = n;
    return true;
}

int64_t text_line_offset(ViewFile& file, int64_t number, bool (*stop)()) {
    int64_t wanted = number - 1; // line ends to pass
    if (wanted <= 0) return 0;
    std::vector<uint8_t> block(VIEW_SEARCH_BLOCK);
    int64_t ends = 0;
    // Kept outside the block loop so a pair split across two blocks still counts as one line end.
    int pending = 0; // the line-end byte just passed, whose partner may follow
    for (int64_t pos = 0; pos < file.size;) {
        size_t got = view_read(file, pos, block.data(), block.size());
        if (got == 0) break;
        for (size_t i = 0; i < got; i++) {
            int b = block[i];
            if (pending && (b == 13 || b == 10) && b != pending) {
                pending = 0; // the second byte of CR LF or LF CR
                continue;
            }
            if (ends == wanted) return pos + int64_t(i);
            if (b == 13 || b == 10) {
                ends++;
                pending = b;
            } else {
                pending = 0;
            }
        }
        pos += int64_t(got);
        if (stop && stop()) return -2;
    }
    // When the file's last byte ends line number - 1, that line starts, empty, at size.
    return ends == wanted ? file.size : -1;
}
