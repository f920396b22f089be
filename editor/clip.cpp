// Copy and paste through the editor's clipboard lines.
#include "editor/clip.h"

#include <cstring>

#include "core/base/pool.h"
#include "editor/buffer.h"
#include "editor/line_store.h"
#include "editor/undo.h"

// The single clipboard that copy_block fills and paste_clip reads; it starts with no lines, so a
// paste before any copy inserts nothing.
ClipLines clipLines;
// Both hooks start null, so the clipboard stays the editor's own until start-up sets them.
ClipHooks clipHooks;

namespace {

// A pool copy of n bytes of s; null when the pool is full.
char* copy_bytes(const char* s, size_t n) {
    // One byte more than n so that the copy always ends in a zero; n = 0 gives a one-byte empty
    // string.
    char* c = static_cast<char*>(pool_alloc(n + 1));
    if (!c) return nullptr;
    memcpy(c, s, n);
    c[n] = 0;
    return c;
}

// Frees the first n strings and then the array; the same call serves a whole clipboard and a
// half-built array, where n is the number of strings already made.
void free_lines(char** lines, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        pool_free(lines[i]);
    pool_free(lines);
}

// Takes over n lines built by the caller as the clipboard's new contents.
void take_lines(ClipLines& clip, char** lines, int32_t n) {
    // The old contents are freed only here, after the new array is complete, so any failure while
    // building leaves the clipboard as it was.
    clear_clip(clip);
    clip.lines = lines;
    clip.count = n;
}

// Moves the view so that line l is on screen (scrolling as little as needed).
void scroll_into_view(int32_t l) {
    EditorState& e = editor;
    // r is line l's row relative to the top; with topLine 10, h 20 and l 35, r is 25, so topLine
    // becomes 10 + 25 - 19 = 16 and l sits on the bottom row 19.
    int32_t r = l - e.topLine, h = text_rows();
    if (r >= h) {
        e.topLine += r - (h - 1);
        e.viewRow = h - 1;
    } else if (r < 0) {
        e.topLine = l;
        e.viewRow = 0;
    } else {
        e.viewRow = r;
    }
}

} // namespace

void clear_clip(ClipLines& clip) {
    free_lines(clip.lines, clip.count);
    // Nulling the fields keeps a second clear from freeing the same strings again.
    clip.lines = nullptr;
    clip.count = 0;
}

bool set_clip_lines(ClipLines& clip, const char* const* src, int32_t n) {
    // At least one slot is asked for, so n = 0 still yields an array that the clipboard holds and
    // clear_clip frees later.
    char** lines = static_cast<char**>(pool_alloc(sizeof(char*) * size_t(n > 0 ? n : 1)));
    if (!lines) return false;
    for (int32_t i = 0; i < n; i++) {
        lines[i] = copy_bytes(src[i], strlen(src[i]));
        if (!lines[i]) {
            free_lines(lines, i);
            return false;
        }
    }
    take_lines(clip, lines, n);
    return true;
}

bool copy_block() {
    EditorState& e = editor;
    // The copy reads lineTable, not the working line, so the cursor line's edits must be stored
    // first.
    if (!e.block.marked || !store_work_line()) return false;
    const EditBlock& b = e.block;
    int32_t n = b.endLine - b.startLine + 1;
    char** lines = static_cast<char**>(pool_alloc(sizeof(char*) * size_t(n)));
    if (!lines) {
        report_no_memory();
        return false;
    }
    for (int32_t i = 0; i < n; i++) {
        const char* s = e.lineTable[b.startLine + i];
        size_t len = strlen(s);
        // The first line starts at startPos and the last ends at endPos, while middle lines are
        // taken whole; a one-line block applies both limits.
        size_t from = i == 0 ? size_t(b.startPos) : 0;
        size_t to = i == n - 1 ? size_t(b.endPos) : len;
        // Clamping covers block ends past the text: endPos 9 on "abcdef" copies up to byte 6, and
        // from is pulled down so the length never goes negative.
        if (to > len) to = len;
        if (from > to) from = to;
        lines[i] = copy_bytes(s + from, to - from);
        if (!lines[i]) {
            free_lines(lines, i);
            report_no_memory();
            return false;
        }
    }
    // The clipboard is replaced only after every line was copied; copyOut then sees the new lines.
    take_lines(clipLines, lines, n);
    if (clipHooks.copyOut) clipHooks.copyOut(clipLines);
    return true;
}

void paste_clip() {
    EditorState& e = editor;
    // pasteIn may replace clipLines with the desktop text, so it runs before anything reads them,
    // even when the paste stops later.
    if (clipHooks.pasteIn) clipHooks.pasteIn(clipLines);
    // The paste edits lineTable directly and reloads the working line from it at the end, so
    // unsaved edits must reach the table first.
    if (!store_work_line()) return;
    if (e.block.marked) {
        delete_block();
        if (e.block.marked) return; // the block could not be deleted
    }
    int32_t n = clipLines.count;
    // An empty clipboard still lets a marked block be deleted; nothing is inserted.
    if (n == 0) return;
    char** clip = clipLines.lines;
    int32_t l = e.workLineIndex;
    const char* old = e.lineTable[l];
    size_t oldLen = strlen(old), pos = size_t(e.cursorPos);
    // The cursor may stand past the text; the paste then goes to the line's end.
    if (pos > oldLen) pos = oldLen;
    size_t firstLen = strlen(clip[0]), lastLen = strlen(clip[n - 1]);
    int32_t line = l, newPos;
    if (n == 1) {
        // One clipboard line goes into the middle of the old line, so only the sum of both lengths
        // is checked.
        if (oldLen + firstLen > size_t(MAX_LINE_LENGTH)) {
            report_line_too_long();
            return;
        }
        char* s = line_alloc(oldLen + firstLen);
        if (!s) {
            report_no_memory();
            return;
        }
        // The undo note is taken after the only allocation succeeded and before the table changes.
        undo_note(l, 1, 1);
        memcpy(s, old, pos);
        memcpy(s + pos, clip[0], firstLen);
        // The + 1 copies the old tail together with its terminating zero.
        memcpy(s + pos + firstLen, old + pos, oldLen - pos + 1);
        line_free(e.lineTable[l]);
        e.lineTable[l] = s;
        // The cursor ends after the inserted text: pos 4 and clip "xyz" give 7.
        newPos = int32_t(pos + firstLen);
    } else {
        // Only the first line, which gets the old text before the cursor, and the last line, which
        // gets the old text after it, can outgrow the limit; middle lines are clipboard lines as
        // they are.
        if (pos + firstLen > size_t(MAX_LINE_LENGTH) ||
            lastLen + (oldLen - pos) > size_t(MAX_LINE_LENGTH)) {
            report_line_too_long();
            return;
        }
        // reserve_lines reports its own failure.
        if (!reserve_lines(n - 1)) return;
        // Every new string first, so that a short pool changes nothing.
        char** made = static_cast<char**>(pool_alloc(sizeof(char*) * size_t(n)));
        if (!made) {
            report_no_memory();
            return;
        }
        for (int32_t i = 0; i < n; i++) {
            size_t len = strlen(clip[i]);
            // With old "abcdef", pos 2 and clip {"X", "Y", "Z"} the new lines are "abX", "Y" and
            // "Zcdef".
            size_t head = i == 0 ? pos : 0, tail = i == n - 1 ? oldLen - pos : 0;
            char* s = line_alloc(head + len + tail);
            if (!s) {
                for (int32_t k = 0; k < i; k++)
                    line_free(made[k]);
                pool_free(made);
                report_no_memory();
                return;
            }
            memcpy(s, old, head);
            memcpy(s + head, clip[i], len);
            memcpy(s + head + len, old + pos, tail);
            s[head + len + tail] = 0;
            made[i] = s;
        }
        undo_note(l, 1, n);
        // The lines after l move down n - 1 places; slot l itself is replaced by made[0] once its
        // old string is freed.
        memmove(&e.lineTable[l + n], &e.lineTable[l + 1],
                size_t(e.lineCount - l - 1) * sizeof(char*));
        line_free(e.lineTable[l]);
        memcpy(&e.lineTable[l], made, size_t(n) * sizeof(char*));
        pool_free(made);
        e.lineCount += n - 1;
        line = l + n - 1;
        // The cursor stops after the pasted text on the last new line, before the old line's tail.
        newPos = int32_t(lastLen);
    }
    scroll_into_view(line);
    e.redrawAll = true;
    // The working line is reloaded from the table because the paste bypassed it; viewCol follows
    // from the width up to newPos.
    e.viewCol = text_width(e.lineTable[line], newPos) - e.leftColumn;
    e.workLineIndex = line;
    strcpy(e.workLine, e.lineTable[line]);
    e.cursorPos = newPos;
    e.modified = true;
}
