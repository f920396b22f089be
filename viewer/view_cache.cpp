// The viewed file and its block cache.
#include "viewer/view_cache.h"

#include <cerrno>

#include "core/base/pool.h"

// fseek takes a long offset, so offsets past 2 GB reach it intact only where long holds 64 bits.
static_assert(sizeof(long) >= 8, "file offsets need a 64-bit long for fseek");

namespace {

// err stays 0 when the read is short only because the file ends there; it is set only when the
// seek fails or the stream reports an error.
size_t read_stream(std::FILE* stream, int64_t offset, void* buffer, size_t n, int& err) {
    err = 0;
    if (std::fseek(stream, long(offset), SEEK_SET) != 0) {
        err = errno;
        return 0;
    }
    size_t got = std::fread(buffer, 1, n, stream);
    if (got < n && std::ferror(stream)) {
        // A stream error with errno unset still reports as EIO, so callers can tell it from end of
        // file; clearing the flag lets later reads on this stream start fresh.
        err = errno ? errno : EIO;
        std::clearerr(stream);
    }
    return got;
}

// A read that came up short: what is there is all there is.
void note_short_read(ViewFile& f, int64_t end, int err) {
    // err tells an error from a shrunk file; either way size drops to end so lookups stop where
    // the data stopped, and the long-line memo is dropped since it was taken over bytes now out of
    // range.
    if (err)
        f.readError = err;
    else
        f.shrunk = true;
    if (end < f.size) f.size = end;
    f.longLineAt = -1;
}

} // namespace

size_t (*view_read_hook)(std::FILE*, int64_t, void*, size_t, int&) = read_stream;

int view_open(ViewFile& f, const char* hostPath) {
    // Closing first frees the blocks and stream of any file already open in f.
    view_close(f);
    errno = 0;
    std::FILE* s = std::fopen(hostPath, "rb");
    if (!s) return errno ? errno : EIO;
    std::setvbuf(s, nullptr, _IONBF, 0); // blocks are read whole; no second buffer
    f.stream = s;
    f.readError = 0;
    f.shrunk = false;
    f.noMemory = false;
    view_reload(f);
    if (!f.readError) {
        // A directory opens on some systems; reading it fails.
        unsigned char probe;
        // A one-byte read at 0 leaves readError 0 on an empty file, since a short read with no
        // stream error sets no err.
        view_read_hook(f.stream, 0, &probe, 1, f.readError);
    }
    if (f.readError) {
        int err = f.readError;
        view_close(f);
        return err;
    }
    return 0;
}

void view_close(ViewFile& f) {
    viewer_empty_cache(f);
    if (f.stream) std::fclose(f.stream);
    f.stream = nullptr;
    f.size = 0;
}

void view_reload(ViewFile& f) {
    viewer_empty_cache(f);
    f.size = 0;
    if (!f.stream) return;
    if (std::fseek(f.stream, 0, SEEK_END) != 0) {
        f.readError = errno ? errno : EIO;
        return;
    }
    long end = std::ftell(f.stream);
    if (end < 0)
        f.readError = errno ? errno : EIO;
    else
        f.size = end;
}

void viewer_empty_cache(ViewFile& f) {
    for (int i = 0; i < f.blockCount; i++) {
        pool_free(f.blocks[i].data);
        f.blocks[i] = ViewBlock{};
    }
    f.blockCount = 0;
    f.longLineAt = -1;
}

int viewer_byte_at(ViewFile& f, int64_t pos) {
    if (pos < 0 || pos >= f.size) return -1;
    for (int i = 0; i < f.blockCount; i++) {
        const ViewBlock& b = f.blocks[i];
        if (pos >= b.start && pos < b.start + VIEW_BLOCK_SIZE)
            return pos - b.start < b.length ? b.data[pos - b.start] : -1;
    }
    if (!f.stream) return -1;
    // Drop the oldest read block, shift the others down, read the new one as entry 0.
    uint8_t* data;
    // With every entry in use, the oldest read block's buffer is reused, so at most
    // VIEW_CACHE_BLOCKS buffers are held; a cache hit never reorders entries.
    if (f.blockCount == VIEW_CACHE_BLOCKS) {
        data = f.blocks[VIEW_CACHE_BLOCKS - 1].data;
        f.blockCount--;
    } else {
        data = static_cast<uint8_t*>(pool_alloc(VIEW_BLOCK_SIZE));
        if (!data) {
            f.noMemory = true;
            return -1;
        }
    }
    for (int i = f.blockCount; i > 0; i--)
        f.blocks[i] = f.blocks[i - 1];
    f.blockCount++;
    ViewBlock& b = f.blocks[0];
    b.data = data;
    b.start = pos - pos % VIEW_BLOCK_SIZE;
    // The last block may be partial: with size 40000 and pos 35000, start is 32768 and want is
    // 7232.
    int64_t want = f.size - b.start < VIEW_BLOCK_SIZE ? f.size - b.start : VIEW_BLOCK_SIZE;
    int err = 0;
    size_t got = view_read_hook(f.stream, b.start, b.data, size_t(want), err);
    b.length = int32_t(got);
    if (int64_t(got) < want) note_short_read(f, b.start + int64_t(got), err);
    return pos - b.start < b.length ? b.data[pos - b.start] : -1;
}

size_t view_read(ViewFile& f, int64_t pos, void* buffer, size_t n) {
    if (pos < 0 || pos >= f.size || !f.stream) return 0;
    // n is clipped to size - pos, so a short result below means the file shrank or failed, not
    // that the request ran past the end.
    if (int64_t(n) > f.size - pos) n = size_t(f.size - pos);
    int err = 0;
    size_t got = view_read_hook(f.stream, pos, buffer, n, err);
    if (got < n) note_short_read(f, pos + int64_t(got), err);
    return got;
}
