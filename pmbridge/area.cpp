// Shared memory, byte locks and the semaphore of the exchange with dk.
#include "area.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Byte offsets in the shared memory object; each lock covers the single byte at its offset.
constexpr off_t INSTANCE_LOCK = 0;
constexpr off_t READY_LOCK = 1;
constexpr off_t ACCESS_LOCK = 2;
// With 1 ms pauses, wait_lock gives up after about one second.
constexpr int ACCESS_TRIES = 1000; // 1 ms apart

// "/<base>-<uid>-<display>", the display without its screen number.
std::string object_name(const char* base) {
    // Example: DISPLAY "host:0.1" keeps "host:0" (the dot is searched for after the last colon),
    // giving "/Ro2_ClipText-<uid>-host:0". An unset DISPLAY leaves the name ending in "-".
    const char* env = std::getenv("DISPLAY");
    std::string d = env ? env : "";
    size_t colon = d.rfind(':');
    size_t dot = d.find('.', colon == std::string::npos ? 0 : colon);
    if (colon != std::string::npos && dot != std::string::npos) d.erase(dot);
    // Only the leading slash may appear in these object names, so inner slashes become '_'.
    for (char& c : d)
        if (c == '/') c = '_';
    std::string name = std::string("/") + base + "-" + std::to_string(getuid()) + "-" + d;
    return name.substr(0, 200);
}

bool set_lock(int fd, off_t at, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    // Open file description locks never block here: a conflicting lock gives false at once. They
    // go away when the description is closed, at the latest when the process ends, which is how
    // the instance and ready locks are kept.
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

bool wait_lock(int fd, off_t at) {
    for (int i = 0; i < ACCESS_TRIES; i++) {
        if (set_lock(fd, at, F_WRLCK)) return true;
        timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
    return false;
}

// Maps the object at its present size (dk may have changed it).
bool remap(Area& a) {
    struct stat st {};
    if (fstat(a.fd, &st) != 0) return false;
    uint64_t size = uint64_t(st.st_size);
    // Same size and already mapped: the mapping is kept as it is.
    if (size == a.size && a.base) return true;
    if (a.base) munmap(a.base, a.size);
    a.base = nullptr;
    a.size = 0;
    // An object shorter than the header leaves base null and returns false, so header() is only
    // reached on a mapping that holds a full header.
    if (size < sizeof(AreaHeader)) return false;
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, a.fd, 0);
    if (p == MAP_FAILED) return false;
    a.base = static_cast<uint8_t*>(p);
    a.size = size;
    return true;
}

bool resize(Area& a, uint64_t size) {
    // When ftruncate fails, the old mapping stays.
    return ftruncate(a.fd, off_t(size)) == 0 && remap(a);
}

AreaHeader& header(Area& a) {
    return *reinterpret_cast<AreaHeader*>(a.base);
}

// The access lock with the mapping brought up to date, for one block.
struct Access {
    Area& area;
    bool held;
    explicit Access(Area& a) : area(a) {
        held = wait_lock(a.fd, ACCESS_LOCK);
        if (held && !remap(a)) {
            set_lock(a.fd, ACCESS_LOCK, F_UNLCK);
            held = false;
        }
    }
    ~Access() {
        if (held) set_lock(area.fd, ACCESS_LOCK, F_UNLCK);
    }
};

void bump_served(Area& a) {
    // Atomic so it can be counted even when the access lock could not be taken.
    if (a.base) __atomic_add_fetch(&header(a).served, 1, __ATOMIC_RELEASE);
}

} // namespace

bool open_area(Area& area) {
    int fd = shm_open(object_name("Ro2_ClipText").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    area.fd = fd;
    // Never share the clipboard through an object others may read.
    struct stat st {};
    // On this failure area.fd stays set to the open descriptor.
    if (fstat(fd, &st) != 0 || st.st_uid != getuid() || (st.st_mode & 077) != 0) return false;
    // Only an object smaller than the header is grown; a larger one keeps its text.
    if (uint64_t(st.st_size) < sizeof(AreaHeader) && ftruncate(fd, sizeof(AreaHeader)) != 0)
        return false;
    return remap(area);
}

bool claim_instance(Area& area) {
    return set_lock(area.fd, INSTANCE_LOCK, F_WRLCK);
}

bool announce_ready(Area& area) {
    return set_lock(area.fd, READY_LOCK, F_WRLCK);
}

void note_failure(Area& area) {
    if (area.base) __atomic_add_fetch(&header(area).failures, 1, __ATOMIC_RELEASE);
}

bool reset_area(Area& area) {
    Access lock(area);
    if (!lock.held || !resize(area, sizeof(AreaHeader))) return false;
    AreaHeader& h = header(area);
    // Taking copySerial here means a copy written before this start is never put on the desktop by
    // take_new_copy.
    h.takenSerial = h.copySerial;
    h.hasText = 0;
    h.length = 0;
    h.bridgePid = getpid();
    // The version is stored last, with release order, after the other header fields.
    __atomic_store_n(&h.version, AREA_VERSION, __ATOMIC_RELEASE);
    return true;
}

bool take_new_copy(Area& area, Copy& copy) {
    copy.present = false;
    Access lock(area);
    if (!lock.held) return false;
    AreaHeader& h = header(area);
    if (h.copySerial == h.takenSerial) return false;
    // Marked taken before the checks, so a copy that is rejected is not tried again on the next
    // signal.
    h.takenSerial = h.copySerial;
    uint64_t room = area.size - sizeof(AreaHeader);
    // The room check keeps a length larger than the mapping from reading past its end.
    if (!h.hasText || h.length > room || h.length > MAX_TEXT) return false;
    copy.text.assign(reinterpret_cast<const char*>(area.base + sizeof(AreaHeader)), h.length);
    copy.present = true;
    return true;
}

void publish_for_dk(Area& area, bool hasText, const std::string& text) {
    {
        // The inner block releases the access lock before bump_served.
        Access lock(area);
        // A copy dk wrote meanwhile is newer than what was fetched.
        if (lock.held && header(area).copySerial == header(area).takenSerial) {
            bool fits = hasText && text.size() <= MAX_TEXT &&
                        resize(area, sizeof(AreaHeader) + text.size());
            if (fits) {
                memcpy(area.base + sizeof(AreaHeader), text.data(), text.size());
                header(area).length = text.size();
                header(area).hasText = 1;
            } else if (resize(area, sizeof(AreaHeader))) {
                header(area).length = 0;
                header(area).hasText = 0;
            }
        }
    }
    // Counted even when the lock was not held and nothing was written.
    bump_served(area);
}

void withdraw_text(Area& area) {
    Access lock(area);
    // Only the flag is cleared; length and text bytes stay in place.
    if (lock.held && header(area).copySerial == header(area).takenSerial) header(area).hasText = 0;
}

void mark_served(Area& area) {
    bump_served(area);
}

sem_t* open_signal() {
    // A newly created semaphore starts at 0.
    sem_t* s = sem_open(object_name("Ro2_Clipboard").c_str(), O_CREAT, 0600, 0);
    return s == SEM_FAILED ? nullptr : s;
}
