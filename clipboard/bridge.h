// dk's side of the talk with pmbridge: the signal semaphore, the shared
// memory that holds the clipboard text between the two programs, and the
// start of pmbridge when none runs.
//
// The shared memory ("Ro2_ClipText" per user and desktop) is a 64-byte header
// followed by the text (UTF-8, not NUL-terminated). Locks on its first bytes
// tell who is there: byte 0 is held by the running pmbridge, byte 1 once it
// serves signals, byte 2 by whoever reads or writes the header and text. A
// semaphore left behind by a killed pmbridge therefore does not count: dk asks
// for byte 1. pmbridge keeps the same layout in its own source.
#pragma once
#include <cstdint>
#include <string>

#include "platform/ipc.h"

// The shared memory's header.
struct BridgeHeader {
    uint32_t version;     // BRIDGE_VERSION once a pmbridge has set the memory up
    uint32_t copySerial;  // dk: bumped with each copy written below
    uint32_t takenSerial; // pmbridge: the copy it last put on the desktop
    uint32_t served;      // pmbridge: bumped after each signal served
    uint32_t failures;    // pmbridge: bumped when it cannot reach the desktop
    uint32_t hasText;     // 1: the text below is the desktop clipboard's
    uint64_t length;      // bytes of text after the header
    int32_t bridgePid;    // the pmbridge that set it up
    uint8_t reserved[28];
};
static_assert(sizeof(BridgeHeader) == 64);

constexpr uint32_t BRIDGE_VERSION = 1;
constexpr uint64_t INSTANCE_BYTE = 0;           // held by the running pmbridge
constexpr uint64_t READY_BYTE = 1;              // held while it serves signals
constexpr uint64_t ACCESS_BYTE = 2;             // held while header or text are used
constexpr uint64_t MAX_CLIP_TEXT = 32ull << 20; // longest text exchanged
constexpr int ACCESS_WAIT_MS = 250;             // longest wait for the access lock
constexpr int BRIDGE_RETRY_MS = 50;             // pause between looks for a started bridge
constexpr int BRIDGE_RETRIES = 49;              // looks before giving up (about 2.5 s)
constexpr int PASTE_WAIT_MS = 500;              // longest wait for a republication
extern const char* const BRIDGE_SEM_NAME;       // "Ro2_Clipboard"
extern const char* const BRIDGE_SHM_NAME;       // "Ro2_ClipText"
extern const char* const BRIDGE_PROGRAM;        // "pmbridge"

// The shared memory opened by dk for one Copy or Paste.
struct BridgeShare {
    SharedMemory shm;
};

// Opens (creating when missing) the shared memory of this desktop; 0 or the code.
int open_bridge_share(BridgeShare& share);
// Closes it.
void close_bridge_share(BridgeShare& share);
// True while a pmbridge serves this desktop.
bool bridge_alive(const BridgeShare& share);
// The header as it is now (read without the access lock; counters only).
BridgeHeader peek_bridge_header(const BridgeShare& share);
// Puts a copy's text into the shared memory for pmbridge; 0 or the code
// (8 when the text is too long or memory is short, 33 when the lock stays held).
int write_bridge_text(BridgeShare& share, const std::string& utf8);
// The desktop clipboard's text as pmbridge last put it there; false when it
// holds none or cannot be read.
bool read_bridge_text(BridgeShare& share, std::string& utf8);
// Waits at most ms milliseconds for pmbridge to serve a signal after the
// served count was `before`; true when it did.
bool wait_bridge_served(const BridgeShare& share, uint32_t before, int ms);

// Opens the signal semaphore, first starting pmbridge from dk's own directory
// when none runs: 0 with an open handle, ERR_SEM_NOT_FOUND when no bridge
// could be reached, or another error code.
int open_bridge(EventSem& handle);
// The same with the shared memory already open.
int open_bridge(BridgeShare& share, EventSem& handle);
