// POSIX named semaphores and shared memory; open-file-description locks on
// the shared memory stand for the locks that die with their owner.
#include "platform/ipc.h"

#include "platform/errors.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t MAX_NAME = 200; // below NAME_MAX with the "sem." prefix

// Drops any earlier mapping first, so the old base is invalid afterwards. Size 0 leaves the object
// unmapped and returns 0. After a failure, base is null and size is 0, but fd stays open.
int map_object(SharedMemory& shm, uint64_t size) {
    if (shm.base) munmap(shm.base, shm.size);
    shm.base = nullptr;
    shm.size = 0;
    if (size == 0) return 0;
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, shm.fd, 0);
    if (p == MAP_FAILED) return error_from_errno(errno);
    shm.base = static_cast<uint8_t*>(p);
    shm.size = size;
    return 0;
}

// Also 0 when fstat fails.
uint64_t object_size(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 ? uint64_t(st.st_size) : 0;
}

// Locks exactly one byte. With F_OFD_GETLK the kernel sets l_type to F_UNLCK when nothing
// conflicts, and `found` reports that.
int byte_lock(int fd, int cmd, short type, uint64_t offset, short* found = nullptr) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(offset);
    fl.l_len = 1;
    int r = fcntl(fd, cmd, &fl);
    if (found) *found = fl.l_type;
    return r;
}

// A monotonic clock keeps deadlines fixed when the wall clock is changed.
int64_t now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

std::string desktop_object_name(const std::string& base) {
    std::string display;
    if (const char* d = std::getenv("DISPLAY")) display = d;
    // ":0" and ":0.0" are the same desktop.
    size_t colon = display.rfind(':');
    // The dot is looked for only after the last colon, so a dotted host name stays. Example:
    // "host:1.0" becomes "host:1".
    size_t dot = display.find('.', colon == std::string::npos ? 0 : colon);
    if (colon != std::string::npos && dot != std::string::npos) display.resize(dot);
    for (char& c : display)
        if (c == '/') c = '_';
    // Example: base "x", uid 1000, DISPLAY ":0.0" gives "/x-1000-:0". An unset DISPLAY leaves the
    // name ending in "-".
    std::string name = "/" + base + "-" + std::to_string(getuid()) + "-" + display;
    if (name.size() > MAX_NAME) name.resize(MAX_NAME);
    return name;
}

int open_event_sem(const std::string& name, EventSem& sem) {
    sem_t* s = sem_open(name.c_str(), 0);
    // An oflag of 0 opens only an existing semaphore and never creates one.
    if (s == SEM_FAILED) return errno == ENOENT ? ERR_SEM_NOT_FOUND : error_from_errno(errno);
    sem.handle = s;
    return 0;
}

int post_event_sem(EventSem& sem) {
    if (!sem.handle) return ERR_INVALID_HANDLE;
    return sem_post(static_cast<sem_t*>(sem.handle)) == 0 ? 0 : error_from_errno(errno);
}

void close_event_sem(EventSem& sem) {
    if (sem.handle) sem_close(static_cast<sem_t*>(sem.handle));
    sem.handle = nullptr;
}

int open_shared_memory(const std::string& name, uint64_t minSize, SharedMemory& shm) {
    // Without O_EXCL an existing object is opened too, which is why its owner and mode are checked
    // below. The mode 0600 applies only when the object is created.
    int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return error_from_errno(errno);
    shm.fd = fd;
    // Somebody else's object of that name could read what is put in it.
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
        close_shared_memory(shm);
        return ERR_ACCESS_DENIED;
    }
    uint64_t size = object_size(fd);
    // The object is never shrunk here; a larger object is mapped at its full size.
    if (size < minSize) {
        if (ftruncate(fd, off_t(minSize)) != 0) {
            int err = error_from_errno(errno);
            close_shared_memory(shm);
            return err;
        }
        size = minSize;
    }
    // map_object leaves fd open on failure, so the handle is closed here.
    int err = map_object(shm, size);
    if (err) close_shared_memory(shm);
    return err;
}

int resize_shared_memory(SharedMemory& shm, uint64_t size) {
    if (shm.fd < 0) return ERR_INVALID_HANDLE;
    if (ftruncate(shm.fd, off_t(size)) != 0)
        return errno == EFBIG || errno == EINVAL ? ERR_NOT_ENOUGH_MEMORY : error_from_errno(errno);
    return map_object(shm, size);
}

int follow_shared_memory(SharedMemory& shm) {
    if (shm.fd < 0) return ERR_INVALID_HANDLE;
    uint64_t size = object_size(shm.fd);
    // An unchanged size costs nothing; a size of 0 leaves the object unmapped.
    return size == shm.size ? 0 : map_object(shm, size);
}

void close_shared_memory(SharedMemory& shm) {
    if (shm.base) munmap(shm.base, shm.size);
    if (shm.fd >= 0) close(shm.fd);
    // fd -1 and a null base make a second call do nothing.
    shm = SharedMemory{};
}

bool lock_shared_byte(SharedMemory& shm, uint64_t offset, int timeoutMs) {
    if (shm.fd < 0) return false;
    int64_t deadline = now_ms() + timeoutMs;
    for (;;) {
        // OFD locks belong to the open file description, so two handles in one process also
        // exclude each other. Closing the fd releases the lock.
        if (byte_lock(shm.fd, F_OFD_SETLK, F_WRLCK, offset) == 0) return true;
        // EAGAIN or EACCES means another holder; any other error fails at once. At least one
        // attempt is made even when timeoutMs is 0.
        if ((errno != EAGAIN && errno != EACCES && errno != EINTR) || now_ms() >= deadline)
            return false;
        sleep_ms(1);
    }
}

void unlock_shared_byte(SharedMemory& shm, uint64_t offset) {
    if (shm.fd >= 0) byte_lock(shm.fd, F_OFD_SETLK, F_UNLCK, offset);
}

bool shared_byte_locked(const SharedMemory& shm, uint64_t offset) {
    if (shm.fd < 0) return false;
    short found = F_UNLCK;
    if (byte_lock(shm.fd, F_OFD_GETLK, F_WRLCK, offset, &found) != 0) return false;
    // A lock held through this same handle never conflicts with itself, so that case gives false.
    return found != F_UNLCK;
}

bool host_program_exists(const std::string& hostPath) {
    struct stat st {};
    return stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           access(hostPath.c_str(), X_OK) == 0;
}

void sleep_ms(int ms) {
    if (ms <= 0) return;
    // Example: 1500 ms gives {1 s, 500000000 ns}.
    timespec ts{ms / 1000, long(ms % 1000) * 1000000L};
    // nanosleep writes the time left into ts, so after a signal the sleep resumes with only the
    // remainder.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}
