// Loading a file into the line table and saving the table into a file.
#include "editor/textfile.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/pool.h"
#include "editor/buffer.h"
#include "editor/line_store.h"
#include "platform/text_file.h"
#include "terminal/input.h"
#include "ui/window.h"

namespace {

// Lines read between two looks at the keyboard for Esc.
constexpr int32_t ESC_POLL_LINES = 1024;

// The byte at pos, -1 past the end (or after a read error). Positions only
// move forward, so the next block simply follows the one held.
int byte_at(TextReader& r, uint64_t pos) {
    // Loops because a position may lie past the held block: each pass moves blockStart to the end
    // of the held bytes and reads the next block, so the first call (start 0, length 0) reads the
    // first block. A failed read, or one that returns no bytes, sets atEnd, and from then on every
    // position past the held block gives -1.
    while (pos >= r.blockStart + r.blockLength) {
        if (r.atEnd) return -1;
        r.blockStart += r.blockLength;
        r.blockLength = 0;
        size_t got = 0;
        if (read_text_file(r.file, r.block, READ_BLOCK_SIZE, got, r.hostError) != 0 || got == 0) {
            r.atEnd = true;
            return -1;
        }
        r.blockLength = got;
    }
    // The block is never refilled backwards, so a position before the held block cannot be read
    // again.
    if (pos < r.blockStart) return -1;
    return uint8_t(r.block[pos - r.blockStart]);
}

// Skips one line end at pos: at most one each of NUL, LF and CR, in any order.
void skip_line_end(TextReader& r, uint64_t& pos) {
    // A line end holds each of the three bytes at most once, so "\r\n" or "\n\r" is one end while
    // "\n\n" is two: the second LF stops the loop and the next line comes out empty.
    bool nul = false, lf = false, cr = false;
    char seen[3] = {};
    int n = 0;
    for (;;) {
        int c = byte_at(r, pos);
        if (c == 0 && !nul) {
            nul = true;
            r.sawNul = true;
        } else if (c == '\n' && !lf) {
            lf = true;
            seen[n++] = '\n';
        } else if (c == '\r' && !cr) {
            cr = true;
            seen[n++] = '\r';
        } else {
            break;
        }
        pos++;
    }
    // Only the first line end with a CR or LF is kept, and a NUL alone is never recorded. At most
    // two bytes enter seen, so its third byte stays 0 and the copy is terminated.
    if (n > 0 && !r.lineEnd[0]) memcpy(r.lineEnd, seen, 3);
}

void report(const char* line1, const char* name) {
    message_box(line1, name, 0);
}

void report_host_error(int hostError, const char* name) {
    std::string text = "Error: " + host_error_text(hostError);
    message_box(text.c_str(), name, 0);
}

// Output gathered in large pieces for the replacement file.
struct WriteBuffer {
    ReplaceFile& file;
    std::vector<char> data;
    int error = 0;
    void put(const char* s, size_t n) {
        if (error) return;
        if (data.size() + n > READ_BLOCK_SIZE) flush();
        // flush may have set error itself, so error is checked again. A piece larger than a block
        // goes out directly, after the buffered bytes, which keeps the byte order.
        if (n > READ_BLOCK_SIZE) {
            if (!error) error = replace_file_write(file, s, n);
            return;
        }
        data.insert(data.end(), s, s + n);
    }
    void flush() {
        if (!error && !data.empty()) error = replace_file_write(file, data.data(), data.size());
        data.clear();
    }
};

} // namespace

ReadResult read_text_line(TextReader& r, uint64_t& pos, char*& line) {
    // Every call gathers its line in this one static buffer, then copies it into a pool string of
    // len bytes plus the terminator.
    static char scratch[MAX_READ_LINE + 1];
    line = nullptr;
    // Counts calls in a row at offset 0. Only the first of them reads without skipping a line end,
    // since nothing comes before the file's first line. If that line is empty, pos stays 0 and the
    // second call must skip the end: for "\nx" the first call gives "" and the second skips the LF
    // and gives "x".
    if (pos == 0)
        r.callsAtZero++;
    else
        r.callsAtZero = 0;
    // Past the end, hostError tells a failed read apart from the true end of the file.
    if (byte_at(r, pos) < 0) {
        r.callsAtZero = 0;
        return r.hostError ? READ_ERROR : READ_END;
    }
    // A file ending in a line end yields one more, empty line: for "a\n" the second call skips the
    // LF and returns "" because nothing follows.
    if (r.callsAtZero != 1) skip_line_end(r, pos);
    size_t len = 0;
    while (byte_at(r, pos) >= 0) {
        const char* p = r.block + (pos - r.blockStart);
        const char* end = r.block + r.blockLength;
        // The first CR, LF or NUL: memchr for each, each search cut at the last find.
        const char* q = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
        // With no LF in the held bytes, the rest of the block belongs to the line unless a CR or
        // NUL comes first.
        if (!q) q = end;
        if (const void* cr = memchr(p, '\r', size_t(q - p))) q = static_cast<const char*>(cr);
        if (const void* nul = memchr(p, 0, size_t(q - p))) q = static_cast<const char*>(nul);
        size_t n = size_t(q - p);
        // The length is checked before the copy, so scratch is never overrun; a longer line ends
        // the load with READ_TOO_LONG.
        if (len + n > size_t(MAX_READ_LINE)) return READ_TOO_LONG;
        memcpy(scratch + len, p, n);
        len += n;
        pos += n;
        // q short of end means a line end was found. Otherwise the loop reads the following block
        // and goes on copying the same line.
        if (q < end) break;
    }
    // A read that failed inside the line also ended the loop through byte_at, so the part read so
    // far is not kept.
    if (r.hostError) return READ_ERROR;
    line = line_alloc_packed(len);
    if (!line) return READ_NO_MEMORY;
    memcpy(line, scratch, len);
    line[len] = 0;
    return READ_LINE;
}

LoadResult load_lines(FileHandle file, int& hostError) {
    EditorState& e = editor;
    // The block buffer lives only for this load, and the table is emptied first, so it ends up
    // holding only the lines read here.
    std::vector<char> block(READ_BLOCK_SIZE);
    TextReader r;
    r.file = file;
    r.block = block.data();
    clear_lines();
    uint64_t pos = 0;
    LoadResult result = LOAD_DONE;
    for (int32_t n = 1;; n++) {
        char* line = nullptr;
        ReadResult got = read_text_line(r, pos, line);
        if (got == READ_END) break;
        // A line that cannot enter the table is freed here and counted as a memory failure.
        if (got == READ_LINE && !append_line(line)) {
            line_free(line);
            got = READ_NO_MEMORY;
        }
        if (got != READ_LINE) {
            result = got == READ_TOO_LONG ? LOAD_TOO_LONG
                     : got == READ_ERROR  ? LOAD_ERROR
                                          : LOAD_NO_MEMORY;
            break;
        }
        if (n % ESC_POLL_LINES == 0 && escape_pressed()) {
            result = LOAD_STOPPED;
            break;
        }
    }
    hostError = r.hostError;
    // For every failure except Esc, the partly filled table is emptied again.
    if (result != LOAD_DONE && result != LOAD_STOPPED) {
        clear_lines();
        return result;
    }
    if (e.lineCount == 0) {
        char* empty = line_copy("");
        if (!empty) return LOAD_NO_MEMORY;
        append_line(empty);
    }
    e.workLineIndex = 0;
    strcpy(e.workLine, e.lineTable[0]);
    // The first line end of the file is written between the lines on saving; a file without any
    // gets LF.
    if (r.lineEnd[0]) {
        memcpy(e.lineEnd, r.lineEnd, sizeof e.lineEnd);
    } else {
        e.lineEnd[0] = '\n';
        e.lineEnd[1] = 0;
    }
    e.droppedNul = r.sawNul;
    return result;
}

int open_edit_file(const char* name, FileHandle& file) {
    int hostError = 0;
    if (open_text_file(name, file, hostError) == 0) return 1;
    // Only a missing file leads to the question, and 'y' means editing an empty text under this
    // name.
    if (hostError == ENOENT)
        return message_box("File does not exist, Create?", name, 1) == 'y' ? 0 : -1;
    report_host_error(hostError, name);
    return -1;
}

bool load_text(const char* name, FileHandle& file) {
    EditorState& e = editor;
    if (!reserve_text()) {
        file_close(file);
        report("Memory allocation error", name);
        return false;
    }
    // The defaults are set before the fd test, so a new file (fd < 0, nothing to read) gets LF and
    // no NUL question.
    memcpy(e.lineEnd, "\n", 2);
    e.droppedNul = false;
    if (file.fd < 0) return true;
    int hostError = 0;
    LoadResult result = load_lines(file, hostError);
    file_close(file);
    switch (result) {
    case LOAD_DONE:
        return true;
    case LOAD_STOPPED:
        // Esc during loading keeps what was read but sets quit, so the session goes on to leaving.
        e.quit = 1;
        return true;
    case LOAD_TOO_LONG:
        report("Lines longer than 65534 characters cannot be edited", name);
        break;
    case LOAD_NO_MEMORY:
        report("Memory allocation error", name);
        break;
    case LOAD_ERROR:
        report_host_error(hostError, name);
        break;
    }
    // After any report the table is released, so a false return holds nothing.
    release_text();
    return false;
}

int save_text(const char* name) {
    EditorState& e = editor;
    // NUL bytes dropped on loading cannot be written back, so saving goes on only after a 'y'.
    if (e.droppedNul && message_box("The file held NUL bytes, which were left out",
                                    "Save it without them?", 1) != 'y')
        return -1;
    ReplaceFile file;
    // The lines go to a replacement file. Any write error or failed commit abandons it, leaving
    // the named file as it was.
    if (replace_file_begin(name, file) != 0) {
        report_host_error(file.hostError, name);
        return -1;
    }
    WriteBuffer out{file, {}};
    out.data.reserve(READ_BLOCK_SIZE);
    size_t endLength = strlen(e.lineEnd);
    for (int32_t i = 0; i < e.lineCount && !out.error; i++) {
        const char* s = line_text(i);
        out.put(s, strlen(s));
        // The line end goes only between lines, never after the last: lines "a" and "" with LF
        // give "a\n", which is how that trailing line end was read.
        if (i + 1 < e.lineCount) out.put(e.lineEnd, endLength);
    }
    out.flush();
    if (out.error || replace_file_commit(file) != 0) {
        replace_file_abandon(file);
        report("Error: Couldn't write to", name);
        return -1;
    }
    // The NULs are no longer in the written file, so the next save does not ask again.
    e.droppedNul = false;
    return 0;
}
