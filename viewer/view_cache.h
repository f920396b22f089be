// The viewed file: an open binary stream, its size, and a cache of four
// 16 KB blocks so that only the parts shown are read, whatever the size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int VIEW_BLOCK_SIZE = 16384;
constexpr int VIEW_CACHE_BLOCKS = 4;

// One cached block of the file.
struct ViewBlock {
    int64_t start = -1;      // file offset of data[0], a multiple of VIEW_BLOCK_SIZE
    int32_t length = 0;      // bytes that were read into data
    uint8_t* data = nullptr; // VIEW_BLOCK_SIZE bytes from the memory pool
};

// The file being viewed and what is known of it.
struct ViewFile {
    std::FILE* stream = nullptr;
    int64_t size = 0;                    // bytes that can be shown
    ViewBlock blocks[VIEW_CACHE_BLOCKS]; // entry 0 is the most recently read
    int blockCount = 0;
    int readError = 0;       // errno of a failed read; 0 none (the caller reports and clears it)
    bool shrunk = false;     // a read came up short: size was lowered to what is there
    bool noMemory = false;   // a block could not be allocated
    int64_t longLineAt = -1; // memo of the last long-line check: its offset ...
    bool longLineResult = false; // ... and its answer
};

// Reads n bytes at offset into buffer; the count read, err set to errno on failure.
// A seam: tests replace it to simulate failing or changing files.
extern size_t (*view_read_hook)(std::FILE* stream, int64_t offset, void* buffer, size_t n,
                                int& err);

// Opens a host path for binary reading and takes its size; 0 or the errno.
int view_open(ViewFile& file, const char* hostPath);
// Empties the cache and closes the stream.
void view_close(ViewFile& file);
// Empties the cache and takes the size again (the file may have changed).
void view_reload(ViewFile& file);
// Frees every cached block.
void viewer_empty_cache(ViewFile& file);
// The byte at pos (0..255), or -1 at or past the end (or when it cannot be read).
int viewer_byte_at(ViewFile& file, int64_t pos);
// Reads up to n bytes at pos straight from the file (not through the cache),
// stopping at size; the count read. A short read lowers size as the cache does.
size_t view_read(ViewFile& file, int64_t pos, void* buffer, size_t n);
