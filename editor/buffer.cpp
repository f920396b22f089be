// The line table, the working line and the editing operations on them.
#include "editor/buffer.h"

#include <cstring>

#include <utf8proc.h>

#include "core/base/pool.h"
#include "core/base/text_width.h"
#include "core/base/utf8.h"
#include "editor/line_store.h"
#include "editor/undo.h"
#include "platform/vm.h"
#include "terminal/screen.h"
#include "ui/window.h"

// The single global editor state; every function here reaches it through a local reference `e`.
EditorState editor;
// When true, `split_line` starts the new line with the indent chosen by `find_indent`; otherwise
// the new line gets no indent.
bool autoIndent = false;

namespace {

// Address space for the largest possible table is reserved once, and `STEP_BYTES` of it are
// committed each time the table grows.
constexpr size_t TABLE_BYTES = size_t(LINE_TABLE_MAX) * sizeof(char*);
constexpr size_t STEP_BYTES = size_t(LINE_TABLE_STEP) * sizeof(char*);

// Makes room for n entries at index at (entries from at move down).
void insert_entries(int32_t at, int32_t n) {
    EditorState& e = editor;
    // The caller must already have capacity for `lineCount + n` entries. For example, with
    // `lineCount` 5, `at` 2 and `n` 1, entries 2..4 move to 3..5 and the count becomes 6. Slot 2
    // still holds the old pointer until the caller overwrites it.
    memmove(&e.lineTable[at + n], &e.lineTable[at], size_t(e.lineCount - at) * sizeof(char*));
    e.lineCount += n;
}

// Removes n entries at index at (the strings are the caller's).
void remove_entries(int32_t at, int32_t n) {
    EditorState& e = editor;
    // Needs `at + n <= lineCount`; the removed pointers are only dropped, so the caller must
    // already have freed or kept them.
    memmove(&e.lineTable[at], &e.lineTable[at + n], size_t(e.lineCount - at - n) * sizeof(char*));
    e.lineCount -= n;
}

// A pool string of the first na bytes of a followed by the first nb of b; null when refused.
char* join_texts(const char* a, int32_t na, const char* b, int32_t nb) {
    // The sum is taken in 64 bits so that two large lengths cannot wrap, and the limit is checked
    // before anything is allocated.
    if (int64_t(na) + nb > MAX_LINE_LENGTH) {
        report_line_too_long();
        return nullptr;
    }
    char* s = line_alloc(size_t(na) + size_t(nb));
    if (!s) {
        report_no_memory();
        return nullptr;
    }
    memcpy(s, a, size_t(na));
    memcpy(s + na, b, size_t(nb));
    s[na + nb] = 0;
    return s;
}

// Replaces line i's string by s (the table takes it).
void replace_line(int32_t i, char* s) {
    // The old string is freed here, so the caller must not use it after this call.
    line_free(editor.lineTable[i]);
    editor.lineTable[i] = s;
}

// Puts the cursor back onto the working line after its edits could not be stored.
void keep_cursor_on_work_line() {
    EditorState& e = editor;
    int32_t i = e.workLineIndex;
    // If the working line is still on screen, only its row is recomputed; otherwise the view
    // scrolls so that the line is at the top.
    if (i >= e.topLine && i < e.topLine + text_rows()) {
        e.viewRow = i - e.topLine;
    } else {
        e.topLine = i;
        e.viewRow = 0;
    }
    e.redrawAll = true;
    // `column_to_index` can move `viewCol` left when the column falls inside a TAB or a wide
    // character.
    e.cursorPos = column_to_index(e.workLine, e.viewCol, e.leftColumn);
}

} // namespace

int32_t text_rows() {
    // Two rows are kept back from the text area, but never fewer than one text row remains: 25
    // rows give 23, and 2 or 3 rows give 1.
    return rows - 2 > 1 ? rows - 2 : 1;
}

void report_line_too_long() {
    message_box("The line would be longer than 65535 characters", "", 0);
}

void report_no_memory() {
    message_box("Memory allocation error", "", 0);
}

bool reserve_text() {
    EditorState& e = editor;
    e.lineTable = static_cast<char**>(vm_reserve(TABLE_BYTES, 65536));
    if (!e.lineTable) return false;
    // Capacity starts at 0 because nothing is committed yet; `grow_line_table` below commits the
    // first step.
    e.lineCapacity = 0;
    e.lineCount = 0;
    e.workLine = static_cast<char*>(pool_alloc(WORK_LINE_SIZE));
    char* empty = line_copy("");
    // On any failure, `release_text` frees the working line and the table; `lineCount` is still 0,
    // so `clear_lines` frees no entries.
    if (!e.workLine || !empty || !grow_line_table()) {
        line_free(empty);
        release_text();
        return false;
    }
    // From here on the text holds at least one line, an empty one, and the working line mirrors
    // it.
    e.lineTable[0] = empty;
    e.lineCount = 1;
    e.workLine[0] = 0;
    e.workLineIndex = 0;
    e.topLine = e.viewRow = e.viewCol = e.leftColumn = e.cursorPos = 0;
    // The wanted column is reset to -1, as `place_cursor` also does.
    e.wantedColumn = -1;
    e.block = EditBlock{};
    return true;
}

void release_text() {
    EditorState& e = editor;
    if (e.lineTable) {
        // The line strings are freed before the table memory holding their pointers is released.
        clear_lines();
        vm_release(e.lineTable, TABLE_BYTES);
    }
    pool_free(e.workLine);
    e.workLine = nullptr;
    e.lineTable = nullptr;
    e.lineCount = e.lineCapacity = 0;
}

void clear_lines() {
    EditorState& e = editor;
    for (int32_t i = 0; i < e.lineCount; i++)
        line_free(e.lineTable[i]);
    // The committed capacity is kept, so the table can be refilled with `append_line` without
    // growing.
    e.lineCount = 0;
}

bool replace_lines(int32_t at, int32_t count, const std::vector<std::string>& lines,
                   std::vector<std::string>* taken) {
    EditorState& e = editor;
    int32_t n = int32_t(lines.size());
    // The table is grown before any old string is freed, so the entry insert below cannot fail
    // halfway through.
    if (n > count && !reserve_lines(n - count)) return false;
    // Every copy is made before the table is touched; if one fails, the copies made so far are
    // freed and the table stays as it was.
    std::vector<char*> made(size_t(n), nullptr);
    for (int32_t i = 0; i < n; i++) {
        made[size_t(i)] = line_copy(lines[size_t(i)].c_str());
        if (!made[size_t(i)]) {
            for (char* s : made)
                line_free(s);
            report_no_memory();
            return false;
        }
    }
    // The replaced lines are copied out before they are freed below.
    if (taken) {
        taken->clear();
        for (int32_t i = at; i < at + count; i++)
            taken->emplace_back(e.lineTable[i]);
    }
    for (int32_t i = at; i < at + count; i++)
        line_free(e.lineTable[i]);
    // For example, with `at` 3, `count` 2 and 5 new lines, three entries are opened at index 5 and
    // slots 3..7 are then filled.
    if (n > count) insert_entries(at + count, n - count);
    if (n < count) remove_entries(at + n, count - n);
    for (int32_t i = 0; i < n; i++)
        e.lineTable[at + i] = made[size_t(i)];
    return true;
}

void place_cursor(int32_t line, int32_t pos) {
    EditorState& e = editor;
    // Out-of-range line and position values are clamped rather than rejected.
    if (line >= e.lineCount) line = e.lineCount - 1;
    if (line < 0) line = 0;
    const char* s = e.lineTable[line];
    int32_t len = int32_t(strlen(s));
    if (pos > len) pos = len;
    if (pos < 0) pos = 0;
    int32_t h = text_rows();
    if (line < e.topLine || line >= e.topLine + h) {
        e.topLine = line - h / 2;
        if (e.topLine < 0) e.topLine = 0;
    }
    e.viewRow = line - e.topLine;
    e.workLineIndex = line;
    // This overwrites the working buffer; edits to the previous working line survive only if
    // `store_work_line` ran before this call.
    strcpy(e.workLine, s);
    e.cursorPos = pos;
    e.viewCol = text_width(s, pos) - e.leftColumn;
    e.wantedColumn = -1;
    e.redrawAll = true;
}

bool grow_line_table() {
    EditorState& e = editor;
    // The table grows only in whole steps and never past `LINE_TABLE_MAX` entries.
    if (e.lineCapacity + LINE_TABLE_STEP > LINE_TABLE_MAX) return false;
    if (!vm_commit(e.lineTable + e.lineCapacity, STEP_BYTES)) return false;
    e.lineCapacity += LINE_TABLE_STEP;
    return true;
}

bool reserve_lines(int32_t n) {
    EditorState& e = editor;
    // The sum is checked in 64 bits so a huge `n` cannot wrap past the limit.
    if (int64_t(e.lineCount) + n > LINE_TABLE_MAX) {
        message_box("The text would have more than 134217728 lines", "", 0);
        return false;
    }
    while (e.lineCapacity < e.lineCount + n)
        if (!grow_line_table()) {
            report_no_memory();
            return false;
        }
    return true;
}

bool append_line(char* line) {
    EditorState& e = editor;
    // Unlike `reserve_lines`, a failed growth here shows no message; the caller decides what to
    // report.
    if (e.lineCount == e.lineCapacity && !grow_line_table()) return false;
    e.lineTable[e.lineCount++] = line;
    return true;
}

const char* line_text(int32_t i) {
    // The working line is the live copy of its table entry, which may be stale until
    // `store_work_line` runs.
    return i == editor.workLineIndex ? editor.workLine : editor.lineTable[i];
}

// TABs advance to the next multiple of 8: column 3 becomes (3|7)+1 = 8, and column 8 becomes 16.
// Counting stops after `n` bytes or at the terminator.
int32_t text_width(const char* s, int32_t n) {
    int32_t col = 0;
    if (utf8_mode()) {
        // A negative `n` counts as 0, and the terminator ends the scan early.
        size_t len = strnlen(s, size_t(n < 0 ? 0 : n));
        for (size_t i = 0; i < len;) {
            if (s[i] == '\t') {
                col = (col | 7) + 1;
                i++;
                continue;
            }
            TextChar t = text_char(s + i, len - i);
            col += t.cols;
            i += t.bytes;
        }
        return col;
    }
    for (int32_t i = 0; i < n && s[i]; i++)
        col = s[i] == '\t' ? (col | 7) + 1 : col + 1;
    return col;
}

// `col` is in and out. If the target column falls inside a TAB or wide character, `col` is moved
// back to where that character starts and its index is returned. For `"a\tb"` with `left` 0 and
// `col` 5, the TAB would reach 8 > 5, so `col` becomes 1 and 1 is returned. Past the line's end,
// `strlen` is returned and `col` is left as it was.
int32_t column_to_index(const char* s, int32_t& col, int32_t left) {
    int64_t target = int64_t(left) + col;
    int32_t c = 0, i = 0;
    if (utf8_mode()) {
        size_t len = strlen(s);
        while (size_t(i) < len && c < target) {
            int32_t next, bytes = 1;
            if (s[i] == '\t') {
                next = (c | 7) + 1;
            } else {
                TextChar t = text_char(s + i, len - size_t(i));
                next = c + t.cols;
                bytes = int32_t(t.bytes);
            }
            if (next > target) { // the column falls inside a TAB or a wide character
                col = c - left;
                return i;
            }
            c = next;
            i += bytes;
        }
        return i;
    }
    while (s[i] && c < target) {
        if (s[i] == '\t') {
            int32_t next = (c | 7) + 1;
            if (next > target) {
                col = c - left;
                return i;
            }
            c = next;
        } else {
            c++;
        }
        i++;
    }
    return i;
}

int32_t char_end(const char* s, int32_t pos) {
    // Outside UTF-8 mode, and for a TAB, a character is one byte; at the terminator the position
    // stays put.
    if (!utf8_mode() || s[pos] == '\t') return s[pos] ? pos + 1 : pos;
    size_t len = strlen(s);
    return int32_t(text_next(s, len, size_t(pos)));
}

namespace {

// A place at or before p where a character starts: the line's start or a
// place between two ASCII bytes (an ASCII byte ends every character it is in).
int32_t known_start(const char* s, int32_t p) {
    // Steps back while either neighbouring byte is non-ASCII, so the result is 0 or a point
    // between two ASCII bytes.
    while (p > 0 && (uint8_t(s[p - 1]) >= 0x80 || uint8_t(s[p]) >= 0x80))
        p--;
    return p;
}

} // namespace

int32_t char_start(const char* s, int32_t pos) {
    if (pos <= 0) return 0;
    if (!utf8_mode()) return pos - 1;
    // Decodes forward from a known start and keeps the last start before `pos`. For `"aé"` (é at
    // bytes 1..2) and `pos` 3, the start found is 0; decoding visits 0 and then 1, so 1 is
    // returned.
    int32_t i = known_start(s, pos - 1), last = i;
    while (i < pos) {
        last = i;
        i += int32_t(text_char(s + i, size_t(pos - i)).bytes);
    }
    return last;
}

// Rounds `pos` down to the start of the character containing it; a `pos` already on a start is
// returned unchanged.
int32_t char_boundary(const char* s, int32_t pos) {
    if (!utf8_mode() || pos <= 0) return pos;
    int32_t i = known_start(s, pos);
    size_t len = size_t(i) + strlen(s + i);
    while (i < pos && size_t(i) < len) {
        int32_t next = i + int32_t(text_char(s + i, len - size_t(i)).bytes);
        if (next > pos) return i;
        i = next;
    }
    return i;
}

bool word_char_at(const char* s, int32_t i) {
    uint8_t b = uint8_t(s[i]);
    if (b < 0x80 || !utf8_mode()) return is_word_char(b);
    int32_t start = i;
    // Backs up over at most three continuation bytes to reach the lead byte of the character
    // containing `i`.
    while (start > 0 && i - start < 3 && (uint8_t(s[start]) & 0xC0) == 0x80)
        start--;
    uint32_t cp;
    size_t used = utf8_step(s + start, strnlen(s + start, 4), cp);
    // If the decode fails, or the decoded character ends before byte `i`, the plain byte rule
    // decides instead.
    if (cp == UTF8_INVALID || start + int32_t(used) <= i) return is_word_char(b);
    // Letters, marks, numbers and connector punctuation count as word characters; every other
    // category does not.
    switch (utf8proc_category(utf8proc_int32_t(cp))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_PC:
        return true;
    default:
        return false;
    }
}

bool is_word_char(int c) {
    // Inclusive ranges in pairs; 0x80..0xFE make high bytes word characters when no UTF-8 decode
    // is done.
    static const uint8_t ranges[] = {'_', '_', '0', '9', 'A', 'Z', 'a', 'z', 0x80, 0xFE};
    uint8_t b = uint8_t(c);
    for (size_t i = 0; i < sizeof ranges; i += 2)
        if (b >= ranges[i] && b <= ranges[i + 1]) return true;
    return false;
}

bool store_work_line() {
    EditorState& e = editor;
    // With nothing set up, or an index past the table, there is nothing to store, and this counts
    // as success.
    if (!e.lineTable || !e.workLine || e.workLineIndex >= e.lineCount) return true;
    char*& slot = e.lineTable[e.workLineIndex];
    // An unchanged line is not copied again.
    if (slot && strcmp(slot, e.workLine) == 0) return true;
    char* copy = line_copy(e.workLine);
    // On failure the table keeps its old text and the working line keeps the edits.
    if (!copy) {
        report_no_memory();
        return false;
    }
    line_free(slot);
    slot = copy;
    return true;
}

bool load_work_line() {
    EditorState& e = editor;
    // If storing fails, the cursor is pinned to the working line so that its unstored edits are
    // not overwritten.
    if (!store_work_line()) {
        keep_cursor_on_work_line();
        return false;
    }
    int32_t i = cursor_line();
    if (i >= e.lineCount) i = e.lineCount - 1;
    if (i < 0) i = 0;
    e.workLineIndex = i;
    strcpy(e.workLine, e.lineTable[i]);
    // The byte position is derived from the view column, which may snap left onto a character
    // start.
    e.cursorPos = column_to_index(e.workLine, e.viewCol, e.leftColumn);
    return true;
}

bool type_char(int c) {
    // A zero byte is refused because it would end the string.
    if (c == 0) return false;
    char b = char(c);
    return type_bytes(&b, 1);
}

bool type_bytes(const char* bytes, int32_t n) {
    EditorState& e = editor;
    if (n <= 0) return false;
    // Typing over a marked block first deletes the block.
    if (e.block.marked) delete_block();
    char* w = e.workLine;
    int32_t len = int32_t(strlen(w));
    int32_t replaced = 0; // bytes of the character overwritten
    // Overwrite mode replaces one whole character, which in UTF-8 can span several bytes.
    if (e.overwrite && e.cursorPos < len) replaced = char_end(w, e.cursorPos) - e.cursorPos;
    // For example, a 65535-byte line at the limit in overwrite mode, replacing a 2-byte character
    // with 1 byte, gives 65534, which fits.
    if (len - replaced + n > MAX_LINE_LENGTH) {
        report_line_too_long();
        return false;
    }
    // `undo_note` is called before the buffer changes.
    undo_note(e.workLineIndex, 1, 1);
    // The +1 also moves the terminator.
    memmove(w + e.cursorPos + n, w + e.cursorPos + replaced,
            size_t(len - e.cursorPos - replaced) + 1);
    memcpy(w + e.cursorPos, bytes, size_t(n));
    if (!utf8_mode()) {
        // Without UTF-8, the column is advanced incrementally, using the absolute column so TAB
        // stops line up after horizontal scrolling.
        if (bytes[0] == '\t')
            e.viewCol = ((e.leftColumn + e.viewCol) | 7) + 1 - e.leftColumn;
        else
            e.viewCol++;
        e.cursorPos += n;
    } else {
        e.cursorPos += n;
        e.viewCol = text_width(w, e.cursorPos) - e.leftColumn;
    }
    e.modified = true;
    return true;
}

bool join_next_line() {
    EditorState& e = editor;
    int32_t i = e.workLineIndex;
    // There is nothing to join below the last line.
    if (i >= e.lineCount - 1) return false;
    char* next = e.lineTable[i + 1];
    size_t len = strlen(e.workLine), nlen = strlen(next);
    if (len + nlen > size_t(MAX_LINE_LENGTH)) {
        report_line_too_long();
        return false;
    }
    undo_note(i, 2, 1);
    // The next line is copied together with its terminator; the table entry of the working line is
    // updated only when it is stored.
    memcpy(e.workLine + len, next, nlen + 1);
    line_free(next);
    remove_entries(i + 1, 1);
    e.modified = true;
    e.redrawAll = true;
    return true;
}

void delete_char() {
    EditorState& e = editor;
    int32_t len = int32_t(strlen(e.workLine));
    // A cursor at or beyond the line's visual end, including a column past the text, joins the
    // next line instead.
    if (e.leftColumn + e.viewCol >= text_width(e.workLine, len)) {
        join_next_line();
        return;
    }
    if (e.cursorPos >= len) return;
    int32_t end = char_end(e.workLine, e.cursorPos);
    undo_note(e.workLineIndex, 1, 1);
    memmove(e.workLine + e.cursorPos, e.workLine + end, size_t(len - end) + 1);
    e.modified = true;
}

int32_t find_indent() {
    EditorState& e = editor;
    int32_t l = e.workLineIndex;
    const char* s = e.workLine;
    bool own = true;
    for (;;) {
        int32_t k = 0;
        // Bytes 10..13 count as indentation along with spaces and TABs.
        while (s[k] == ' ' || s[k] == '\t' || (s[k] >= 10 && s[k] <= 13))
            k++;
        int32_t indent = text_width(s, k);
        // On the working line, a cursor inside or at the end of the indentation makes the line
        // count as blank, so the search moves upward to the previous line.
        bool blank = s[k] == 0 || (own && e.leftColumn + e.viewCol <= indent);
        if (!blank || l == 0) return indent;
        l--;
        s = e.lineTable[l];
        own = false;
    }
}

int32_t split_line() {
    EditorState& e = editor;
    int32_t indent = autoIndent ? find_indent() : 0;
    int32_t len = int32_t(strlen(e.workLine));
    int32_t tail = len - e.cursorPos;
    if (int64_t(indent) + tail > MAX_LINE_LENGTH) {
        report_line_too_long();
        return -1;
    }
    if (!reserve_lines(1)) return -1;
    // The new line is `indent` spaces followed by the text after the cursor; the working line
    // keeps the text before the cursor.
    char* line = line_alloc(size_t(indent + tail));
    if (!line) {
        report_no_memory();
        return -1;
    }
    undo_note(e.workLineIndex, 1, 2);
    memset(line, ' ', size_t(indent));
    memcpy(line + indent, e.workLine + e.cursorPos, size_t(tail) + 1);
    // Only the working buffer is cut here; its table entry changes when it is next stored.
    e.workLine[e.cursorPos] = 0;
    insert_entries(e.workLineIndex + 1, 1);
    e.lineTable[e.workLineIndex + 1] = line;
    e.modified = true;
    e.redrawAll = true;
    return indent;
}

void delete_word_right() {
    EditorState& e = editor;
    char* w = e.workLine;
    int32_t len = int32_t(strlen(w));
    if (e.cursorPos >= len) {
        join_next_line();
        return;
    }
    int32_t i = e.cursorPos;
    // First skips non-word characters, then the word itself, so one call removes gap and word
    // together.
    while (w[i] && !word_char_at(w, i))
        i++;
    while (word_char_at(w, i))
        i++;
    // If the stop point lies inside a multibyte character, it is pushed to that character's end.
    int32_t held = char_boundary(w, i); // never stop inside a character
    if (held != i) i = char_end(w, held);
    undo_note(e.workLineIndex, 1, 1);
    memmove(w + e.cursorPos, w + i, size_t(len - i) + 1);
    e.modified = true;
}

void delete_word_left() {
    EditorState& e = editor;
    char* w = e.workLine;
    if (e.cursorPos <= 0) return;
    int32_t len = int32_t(strlen(w));
    int32_t i = e.cursorPos - 1;
    // The scans stop at -1, so `i + 1` is never negative.
    while (i >= 0 && !word_char_at(w, i))
        i--;
    while (i >= 0 && word_char_at(w, i))
        i--;
    int32_t start = char_boundary(w, i + 1);
    undo_note(e.workLineIndex, 1, 1);
    memmove(w + start, w + e.cursorPos, size_t(len - e.cursorPos) + 1);
    e.cursorPos = start;
    e.viewCol = text_width(w, start) - e.leftColumn;
    e.modified = true;
}

void delete_block() {
    EditorState& e = editor;
    // The working line is stored first so that the table holds its edits before the block's lines
    // are read.
    if (!e.block.marked || !store_work_line()) return;
    EditBlock b = e.block;
    const char* first = e.lineTable[b.startLine];
    const char* last = e.lineTable[b.endLine];
    int32_t firstLen = int32_t(strlen(first)), lastLen = int32_t(strlen(last));
    // Block positions past a line's end are clamped to that end.
    if (b.startPos > firstLen) b.startPos = firstLen;
    if (b.endPos > lastLen) b.endPos = lastLen;
    // Keeps the text before the block start and after the block end; if the join is refused,
    // nothing has changed yet.
    char* joined = join_texts(first, b.startPos, last + b.endPos, lastLen - b.endPos);
    if (!joined) return;
    // An empty block (both ends at the same point) records no undo and leaves `modified` unset.
    if (b.startLine != b.endLine || b.startPos != b.endPos)
        undo_note(b.startLine, b.endLine - b.startLine + 1, 1);
    // The lines after the first are freed, the first is replaced by the joined text, and then
    // their entries are removed.
    for (int32_t i = b.startLine + 1; i <= b.endLine; i++)
        line_free(e.lineTable[i]);
    replace_line(b.startLine, joined);
    if (b.endLine > b.startLine) remove_entries(b.startLine + 1, b.endLine - b.startLine);
    e.block.marked = false;
    // Scrolls only as far as needed to bring the block's start line onto the screen.
    e.viewRow = b.startLine - e.topLine;
    if (e.viewRow < 0) {
        e.topLine = b.startLine;
        e.viewRow = 0;
    } else if (e.viewRow >= text_rows()) {
        e.topLine = b.startLine - (text_rows() - 1);
        e.viewRow = text_rows() - 1;
    }
    e.redrawAll = true;
    e.viewCol = text_width(joined, b.startPos) - e.leftColumn;
    e.workLineIndex = b.startLine;
    // The joined line becomes the working line, with the cursor at the block's start.
    strcpy(e.workLine, joined);
    e.cursorPos = b.startPos;
    if (b.startLine != b.endLine || b.startPos != b.endPos) e.modified = true;
}

void unmark_block() {
    // The screen is redrawn only when a marked block was actually shown.
    if (editor.block.marked) editor.redrawAll = true;
    editor.block.marked = false;
}
