// Turning a file into the editor's lines and back. Lines end at CR, LF, CR
// LF, LF CR or a NUL (which is dropped); the first line end of the file is
// remembered and written between the lines when the text is saved, so that
// an unchanged file is written back as it was (a new file gets LF).
#pragma once
#include <cstdint>

#include "platform/files.h"

// Block-wise reader of an open file, read front to back.
struct TextReader {
    FileHandle file;
    char* block = nullptr;    // READ_BLOCK_SIZE bytes
    uint64_t blockStart = 0;  // file offset of block[0]
    uint64_t blockLength = 0; // bytes held
    bool atEnd = false;
    int hostError = 0;    // errno of a failed read
    int callsAtZero = 0;  // consecutive calls at offset 0
    char lineEnd[3] = {}; // the first line end met ("" while none)
    bool sawNul = false;  // a NUL byte was met (and dropped)
};

// What read_text_line found.
enum ReadResult { READ_LINE, READ_END, READ_TOO_LONG, READ_NO_MEMORY, READ_ERROR };

// What loading a file into the table came to.
enum LoadResult { LOAD_DONE, LOAD_STOPPED, LOAD_TOO_LONG, LOAD_NO_MEMORY, LOAD_ERROR };

constexpr size_t READ_BLOCK_SIZE = 1 << 20;

// Reads the line at offset pos (skipping the previous line's end) into a new
// pool string and advances pos; READ_END past the end of the file.
ReadResult read_text_line(TextReader& reader, uint64_t& pos, char*& line);
// Reads a whole open file into the line table (which must be open); Esc
// stops it (LOAD_STOPPED). On a failure the table is left empty. hostError
// gets the errno of a read error.
LoadResult load_lines(FileHandle file, int& hostError);
// Opens name for reading: 1 opened, 0 missing and to be created (the user
// agreed), -1 not to be edited (asked or reported).
int open_edit_file(const char* name, FileHandle& file);
// Reserves the line table and reads the opened file into it (file may be
// closed: a new file), then closes the file. False after reporting what
// keeps the text from being edited (nothing is held then).
bool load_text(const char* name, FileHandle& file);
// Writes all lines to name; 0, or -1 after reporting why not (the file is
// then as it was).
int save_text(const char* name);
