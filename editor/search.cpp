// Searching the editor's text.
#include "editor/search.h"

#include <cstring>

#include "config/settings.h"
#include "editor/buffer.h"
#include "platform/term.h"
#include "terminal/screen.h"
#include "ui/input_line.h"
#include "ui/window.h"

namespace {

inline uint8_t fold(uint8_t c) {
    return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c;
}

} // namespace

bool find_match(const char* text, const SearchOptions& options, int32_t line, int32_t pos,
                int32_t& foundLine, int32_t& foundPos) {
    uint8_t pattern[SEARCH_TEXT_SIZE];
    size_t n = strlen(text);
    if (n == 0 || n >= SEARCH_TEXT_SIZE) return false;
    bool fold_case = !options.matchCase;
    auto same = [fold_case](uint8_t c) { return fold_case ? fold(c) : c; };
    for (size_t i = 0; i < n; i++)
        pattern[i] = same(uint8_t(text[i]));
    uint8_t first = pattern[0];
    for (int32_t l = line; l < editor.lineCount; l++) {
        const uint8_t* s = reinterpret_cast<const uint8_t*>(line_text(l));
        int64_t len = int64_t(strlen(reinterpret_cast<const char*>(s)));
        for (int64_t p = l == line ? pos : 0; p + int64_t(n) <= len; p++) {
            if (same(s[p]) != first) continue;
            size_t k = 1;
            while (k < n && same(s[p + int64_t(k)]) == pattern[k])
                k++;
            if (k < n) continue;
            if (options.wholeWord &&
                ((p > 0 && is_word_char(s[p - 1])) || is_word_char(s[p + int64_t(n)])))
                continue;
            foundLine = l;
            foundPos = int32_t(p);
            return true;
        }
    }
    return false;
}

bool find_text(const char* text, int32_t line, int32_t pos, int32_t& foundLine, int32_t& foundPos) {
    return find_match(text, SearchOptions{}, line, pos, foundLine, foundPos);
}

bool editor_search(bool ask) {
    EditorState& e = editor;
    if (!store_work_line()) return false;
    int32_t line = cursor_line(), pos = e.cursorPos + (ask ? 0 : 1);
    uint8_t colour = settings.colours[COLOUR_MESSAGES];
    if (ask) {
        Window w(-1, 5, 76, 8, colour, colour);
        put_text(2, 1, "Search for:");
        if (edit_line(w, searchText, 2, 2, 73, 80, 0) != 0) return false;
    }
    if (!searchText[0]) return false;
    int32_t foundLine = 0, foundPos = 0;
    bool found;
    {
        Window w(-1, 6, 16, 8, colour, colour);
        put_text(2, 1, "Searching...");
        if (term_is_open()) term_flush();
        found = find_text(searchText, line, pos, foundLine, foundPos);
    }
    if (!found) {
        message_box("String not found", "", 0);
        return false;
    }
    if (foundLine < e.topLine || foundLine >= e.topLine + text_rows()) e.topLine = foundLine;
    e.viewRow = foundLine - e.topLine;
    e.viewCol = text_width(line_text(foundLine), foundPos) - e.leftColumn;
    e.block = EditBlock{foundLine, foundPos, foundLine, foundPos + int32_t(strlen(searchText)),
                        false,     true};
    e.lineChanged = true;
    e.redrawAll = true;
    return true;
}
