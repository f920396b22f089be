// Searching the editor's text.
#include "editor/search.h"

#include <cstring>

#include "config/settings.h"
#include "core/base/strings.h"
#include "core/base/text_width.h"
#include "core/base/utf8.h"
#include "editor/buffer.h"
#include "platform/term.h"
#include "terminal/screen.h"
#include "ui/input_line.h"
#include "ui/window.h"

namespace {

inline uint8_t fold(uint8_t c) {
    // Only ASCII a-z are folded to upper case; every other byte compares exactly.
    return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c;
}

// The characters of a line, walked forward once while a search goes along it
// (UTF-8 mode): whether a match starts and ends between characters.
struct CharWalk {
    const char* s;
    int64_t len;
    int64_t at = 0; // the start of a character, at or after the last place asked

    // at only moves forward, so calls on one walk must come with from never decreasing; the walk
    // along a line is then linear. True when from is a character start and stepping by whole
    // characters from it lands exactly on to.
    bool whole(int64_t from, int64_t to) {
        while (at < from)
            at = int64_t(text_next(s, size_t(len), size_t(at)));
        if (at != from) return false;
        int64_t i = from;
        while (i < to)
            i = int64_t(text_next(s, size_t(len), size_t(i)));
        return i == to;
    }
};

// The end of a match of pattern at s (case folded), or null.
const char* folded_match_end(const char* s, const char* pattern) {
    while (*pattern) {
        // Each next_folded call steps its pointer past one character; the loop ends when the
        // pattern is used up, so the returned end may lie a different number of bytes into s than
        // the pattern's length.
        if (!*s || next_folded(s) != next_folded(pattern)) return nullptr;
    }
    return s;
}

// The search without regard to case in UTF-8 mode: characters compared case folded.
bool find_folded(const char* text, bool wholeWord, int32_t line, int32_t pos, int32_t& foundLine,
                 int32_t& foundPos, int32_t* foundLength) {
    for (int32_t l = line; l < editor.lineCount; l++) {
        const char* s = line_text(l);
        int64_t len = int64_t(strlen(s));
        CharWalk chars{s, len};
        // The first line starts at pos and later lines at 0; p tries every byte offset, and
        // whole() drops those that split a character.
        for (int64_t p = l == line ? pos : 0; p < len; p++) {
            const char* end = folded_match_end(s + p, text);
            if (!end) continue;
            int64_t e = end - s;
            // The match length comes from the text (e - p), not from the pattern, since a letter
            // in another case may take other bytes.
            if (!chars.whole(p, e)) continue;
            // Whole words: the byte before the match and the byte just after it must not be word
            // characters.
            if (wholeWord &&
                ((p > 0 && word_char_at(s, int32_t(p - 1))) || word_char_at(s, int32_t(e))))
                continue;
            foundLine = l;
            foundPos = int32_t(p);
            if (foundLength) *foundLength = int32_t(e - p);
            return true;
        }
    }
    return false;
}

} // namespace

bool find_match(const char* text, const SearchOptions& options, int32_t line, int32_t pos,
                int32_t& foundLine, int32_t& foundPos, int32_t* foundLength) {
    uint8_t pattern[SEARCH_TEXT_SIZE];
    size_t n = strlen(text);
    // An empty text, or one too long for the pattern buffer, finds nothing.
    if (n == 0 || n >= SEARCH_TEXT_SIZE) return false;
    // Case-insensitive search in UTF-8 mode compares folded characters; every other case below
    // compares bytes, folding ASCII only when case is ignored.
    if (utf8_mode() && !options.matchCase)
        return find_folded(text, options.wholeWord, line, pos, foundLine, foundPos, foundLength);
    bool fold_case = !options.matchCase;
    auto same = [fold_case](uint8_t c) { return fold_case ? fold(c) : c; };
    for (size_t i = 0; i < n; i++)
        pattern[i] = same(uint8_t(text[i]));
    uint8_t first = pattern[0];
    bool utf8 = utf8_mode();
    for (int32_t l = line; l < editor.lineCount; l++) {
        const uint8_t* s = reinterpret_cast<const uint8_t*>(line_text(l));
        int64_t len = int64_t(strlen(reinterpret_cast<const char*>(s)));
        CharWalk chars{reinterpret_cast<const char*>(s), len};
        // The scan of a line stops once fewer than n bytes remain after p.
        for (int64_t p = l == line ? pos : 0; p + int64_t(n) <= len; p++) {
            // The first byte is checked alone as a quick filter before the rest of the pattern.
            if (same(s[p]) != first) continue;
            size_t k = 1;
            while (k < n && same(s[p + int64_t(k)]) == pattern[k])
                k++;
            if (k < n) continue;
            // In UTF-8 mode a byte match must also begin and end on character boundaries.
            if (utf8 && !chars.whole(p, p + int64_t(n))) continue;
            if (options.wholeWord && ((p > 0 && word_char_at(chars.s, int32_t(p - 1))) ||
                                      word_char_at(chars.s, int32_t(p + int64_t(n)))))
                continue;
            foundLine = l;
            foundPos = int32_t(p);
            if (foundLength) *foundLength = int32_t(n);
            return true;
        }
    }
    return false;
}

bool find_text(const char* text, int32_t line, int32_t pos, int32_t& foundLine, int32_t& foundPos,
               int32_t* foundLength) {
    // Default options: case ignored and no whole-word rule.
    return find_match(text, SearchOptions{}, line, pos, foundLine, foundPos, foundLength);
}

bool editor_search(bool ask) {
    EditorState& e = editor;
    if (!store_work_line()) return false;
    // With ask false the search starts one byte past the cursor, so the match already at the
    // cursor is not found again; after a prompt the cursor position itself may match.
    int32_t line = cursor_line(), pos = e.cursorPos + (ask ? 0 : 1);
    uint8_t colour = settings.colours[COLOUR_MESSAGES];
    if (ask) {
        Window w(-1, 5, 76, 8, colour, colour);
        put_text(2, 1, "Search for:");
        // Cancelling the prompt ends the search; 80 caps the field's length.
        if (edit_line(w, searchText, 2, 2, 73, 80, 0) != 0) return false;
    }
    if (!searchText[0]) return false;
    int32_t foundLine = 0, foundPos = 0, foundLength = 0;
    bool found;
    {
        // The Searching window is flushed to the terminal before the search and closed as soon as
        // it ends.
        Window w(-1, 6, 16, 8, colour, colour);
        put_text(2, 1, "Searching...");
        if (term_is_open()) term_flush();
        found = find_text(searchText, line, pos, foundLine, foundPos, &foundLength);
    }
    if (!found) {
        message_box("String not found", "", 0);
        return false;
    }
    // A match off the screen becomes the top line; one already visible keeps the view.
    if (foundLine < e.topLine || foundLine >= e.topLine + text_rows()) e.topLine = foundLine;
    e.viewRow = foundLine - e.topLine;
    // viewCol is the match start's display column less the horizontal scroll.
    e.viewCol = text_width(line_text(foundLine), foundPos) - e.leftColumn;
    e.block = EditBlock{foundLine, foundPos, foundLine, foundPos + foundLength, false, true};
    e.lineChanged = true;
    e.redrawAll = true;
    return true;
}
