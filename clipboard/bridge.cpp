// The shared memory and the signal between dk and pmbridge, and the start of
// pmbridge on demand.
#include "clipboard/bridge.h"

#include "platform/errors.h"
#include "platform/process.h"

#include <chrono>
#include <cstring>

const char* const BRIDGE_SEM_NAME = "Ro2_Clipboard";
const char* const BRIDGE_SHM_NAME = "Ro2_ClipText";
const char* const BRIDGE_PROGRAM = "pmbridge";

namespace {

BridgeHeader* header_of(const BridgeShare& share) {
    return reinterpret_cast<BridgeHeader*>(share.shm.base);
}

uint32_t load_counter(const uint32_t& field) {
    return __atomic_load_n(&field, __ATOMIC_ACQUIRE);
}

// Holds the access lock for one look at header and text; the mapping follows
// a size another process set.
struct AccessLock {
    BridgeShare& share;
    bool held;
    explicit AccessLock(BridgeShare& s) : share(s) {
        held = lock_shared_byte(share.shm, ACCESS_BYTE, ACCESS_WAIT_MS);
        if (held &&
            (follow_shared_memory(share.shm) != 0 || share.shm.size < sizeof(BridgeHeader))) {
            unlock_shared_byte(share.shm, ACCESS_BYTE);
            held = false;
        }
    }
    ~AccessLock() {
        if (held) unlock_shared_byte(share.shm, ACCESS_BYTE);
    }
    AccessLock(const AccessLock&) = delete;
    AccessLock& operator=(const AccessLock&) = delete;
};

// Opens the semaphore once; not found when no bridge holds the ready lock.
int open_live_semaphore(const BridgeShare& share, EventSem& handle) {
    if (!bridge_alive(share)) return ERR_SEM_NOT_FOUND;
    return open_event_sem(desktop_object_name(BRIDGE_SEM_NAME), handle);
}

} // namespace

int open_bridge_share(BridgeShare& share) {
    return open_shared_memory(desktop_object_name(BRIDGE_SHM_NAME), sizeof(BridgeHeader),
                              share.shm);
}

void close_bridge_share(BridgeShare& share) {
    close_shared_memory(share.shm);
}

bool bridge_alive(const BridgeShare& share) {
    return shared_byte_locked(share.shm, READY_BYTE);
}

BridgeHeader peek_bridge_header(const BridgeShare& share) {
    BridgeHeader h{};
    const BridgeHeader* p = header_of(share);
    if (!p) return h;
    h.version = load_counter(p->version);
    h.copySerial = load_counter(p->copySerial);
    h.takenSerial = load_counter(p->takenSerial);
    h.served = load_counter(p->served);
    h.failures = load_counter(p->failures);
    h.hasText = load_counter(p->hasText);
    h.bridgePid = __atomic_load_n(&p->bridgePid, __ATOMIC_ACQUIRE);
    return h;
}

int write_bridge_text(BridgeShare& share, const std::string& utf8) {
    if (utf8.size() > MAX_CLIP_TEXT) return ERR_NOT_ENOUGH_MEMORY;
    AccessLock lock(share);
    if (!lock.held) return ERR_LOCK_VIOLATION;
    uint64_t need = sizeof(BridgeHeader) + utf8.size();
    if (share.shm.size != need) {
        int err = resize_shared_memory(share.shm, need);
        if (err) {
            // Keep at least the header mapped for the others.
            resize_shared_memory(share.shm, sizeof(BridgeHeader));
            return err;
        }
    }
    BridgeHeader* h = header_of(share);
    memcpy(share.shm.base + sizeof(BridgeHeader), utf8.data(), utf8.size());
    h->length = utf8.size();
    h->hasText = 1;
    __atomic_add_fetch(&h->copySerial, 1, __ATOMIC_RELEASE);
    return 0;
}

bool read_bridge_text(BridgeShare& share, std::string& utf8) {
    AccessLock lock(share);
    if (!lock.held) return false;
    const BridgeHeader* h = header_of(share);
    if (h->version != BRIDGE_VERSION || !h->hasText) return false;
    // Never trust the other side's length beyond what is mapped.
    uint64_t room = share.shm.size - sizeof(BridgeHeader);
    if (h->length > room || h->length > MAX_CLIP_TEXT) return false;
    utf8.assign(reinterpret_cast<const char*>(share.shm.base + sizeof(BridgeHeader)), h->length);
    return true;
}

bool wait_bridge_served(const BridgeShare& share, uint32_t before, int ms) {
    const BridgeHeader* h = header_of(share);
    if (!h) return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (load_counter(h->served) != before) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        sleep_ms(1);
    }
}

int open_bridge(BridgeShare& share, EventSem& handle) {
    // A running bridge is never replaced: its semaphore or nothing.
    if (bridge_alive(share)) return open_event_sem(desktop_object_name(BRIDGE_SEM_NAME), handle);
    std::string path = program_helper_file(BRIDGE_PROGRAM);
    if (!host_program_exists(path)) return ERR_SEM_NOT_FOUND;
    uint32_t failures = peek_bridge_header(share).failures;
    // A start that fails gives the same answer as a missing bridge, at once.
    if (start_detached({path}) != 0) return ERR_SEM_NOT_FOUND;
    for (int i = 0; i < BRIDGE_RETRIES; i++) {
        sleep_ms(BRIDGE_RETRY_MS);
        int r = open_live_semaphore(share, handle);
        if (r != ERR_SEM_NOT_FOUND) return r;
        // The new bridge told that it cannot reach the desktop.
        if (peek_bridge_header(share).failures != failures) return ERR_SEM_NOT_FOUND;
    }
    return ERR_SEM_NOT_FOUND;
}

int open_bridge(EventSem& handle) {
    BridgeShare share;
    int r = open_bridge_share(share);
    if (r == 0) r = open_bridge(share, handle);
    close_bridge_share(share);
    return r;
}
