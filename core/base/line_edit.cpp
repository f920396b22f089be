// The editing steps shared by the dialogs' input line and the command line.
#include "core/base/line_edit.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#include "core/base/text_width.h"
#include "core/base/utf8.h"

namespace {

// Removes n bytes at from (cut at the end of the text).
void erase(LineEdit& e, int from, int n) {
    // A start outside the text or a count of zero or less does nothing. A count past the end is
    // clipped: length 5, from 3, n 9 removes 2 bytes. The move carries the terminating zero along.
    if (from < 0 || from >= e.length || n <= 0) return;
    if (from + n > e.length) n = e.length - from;
    memmove(e.text + from, e.text + from + n, size_t(e.length - from - n + 1));
    e.length -= n;
}

} // namespace

LineEdit line_edit_of(char* text, int cursor, int limit) {
    LineEdit e;
    e.text = text;
    e.length = int(strlen(text));
    e.cursor = cursor;
    e.limit = limit;
    return e;
}

bool line_insert(LineEdit& e, const char* bytes, int n) {
    // Nothing changes when n is negative or length + n would pass limit. A cursor past the end is
    // pulled back to length first, and the tail moves together with its terminator.
    if (n < 0 || e.length + n > e.limit) return false;
    if (e.cursor > e.length) e.cursor = e.length;
    memmove(e.text + e.cursor + n, e.text + e.cursor, size_t(e.length - e.cursor + 1));
    memcpy(e.text + e.cursor, bytes, size_t(n));
    e.cursor += n;
    e.length += n;
    return true;
}

void line_delete_before(LineEdit& e) {
    if (e.cursor <= 0) return;
    // text_prev steps back over one whole character, so a multi-byte character goes in one press.
    int from = int(text_prev(e.text, size_t(e.length), size_t(e.cursor)));
    erase(e, from, e.cursor - from);
    e.cursor = from;
}

void line_delete_at(LineEdit& e) {
    // At the end of the text erase gets a start equal to length and does nothing.
    int to = int(text_next(e.text, size_t(e.length), size_t(e.cursor)));
    erase(e, e.cursor, to - e.cursor);
}

void line_left(LineEdit& e) {
    e.cursor = int(text_prev(e.text, size_t(e.length), size_t(e.cursor)));
}
void line_right(LineEdit& e) {
    e.cursor = int(text_next(e.text, size_t(e.length), size_t(e.cursor)));
}
void line_home(LineEdit& e) {
    e.cursor = 0;
}
void line_end(LineEdit& e) {
    e.cursor = e.length;
}

bool is_line_word_char(char c) {
    // The byte is cast to uint8_t so that isalnum never sees a negative value.
    return isalnum(uint8_t(c)) || (utf8_mode() && (uint8_t(c) & 0x80));
}

// This skips non-word bytes, then word bytes. In "ab  cd" it returns 4 from 6, and 0 from 4.
int word_start_before(const char* text, int pos) {
    while (pos > 0 && !is_line_word_char(text[pos - 1]))
        pos--;
    while (pos > 0 && is_line_word_char(text[pos - 1]))
        pos--;
    return pos;
}

// This leaves the current word, then skips the gap after it: in "ab  cd", from 0 it returns 4.
int next_word_start(const char* text, int length, int pos) {
    while (pos < length && is_line_word_char(text[pos]))
        pos++;
    while (pos < length && !is_line_word_char(text[pos]))
        pos++;
    return pos;
}

void line_word_left(LineEdit& e) {
    e.cursor = word_start_before(e.text, e.cursor);
}
void line_word_right(LineEdit& e) {
    e.cursor = next_word_start(e.text, e.length, e.cursor);
}

void line_delete_word_before(LineEdit& e) {
    // This uses the same start as the word-left step, so the gap and the word before the cursor go
    // together; at position 0 the count is 0 and nothing changes.
    int from = word_start_before(e.text, e.cursor);
    erase(e, from, e.cursor - from);
    e.cursor = from;
}
