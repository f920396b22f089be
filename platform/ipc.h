// Between processes: named event semaphores, named shared memory, and locks on
// a region of shared memory that die with the process holding them.
#pragma once
#include <cstdint>
#include <string>

// The semaphore (or shared memory) of that name does not exist.
constexpr int ERR_SEM_NOT_FOUND = 187;

// An open named semaphore.
struct EventSem {
    void* handle = nullptr;
};

// An open, mapped named shared memory object.
struct SharedMemory {
    int fd = -1;
    uint8_t* base = nullptr;
    uint64_t size = 0; // bytes mapped
};

// The host name of a per-user, per-desktop object: "/<base>-<uid>-<display>".
std::string desktop_object_name(const std::string& base);

// Opens an existing named semaphore: 0, ERR_SEM_NOT_FOUND, or another code.
int open_event_sem(const std::string& name, EventSem& sem);
// Posts the semaphore once; 0 or the failure code.
int post_event_sem(EventSem& sem);
// Closes the handle (the semaphore stays for the others).
void close_event_sem(EventSem& sem);

// Opens the shared memory of that name, creating it (user access only) when
// missing, and maps it; it is grown to minSize when smaller. 0 or the code
// (5 when the object belongs to another user or others may open it).
int open_shared_memory(const std::string& name, uint64_t minSize, SharedMemory& shm);
// Sets the object's size and maps it again; 0 or the code (8 when memory is short).
int resize_shared_memory(SharedMemory& shm, uint64_t size);
// Maps it again when another process changed its size; 0 or the code.
int follow_shared_memory(SharedMemory& shm);
// Unmaps and closes.
void close_shared_memory(SharedMemory& shm);

// Takes the exclusive lock on byte `offset` of the object, trying for at most
// timeoutMs; true when held. The lock goes with this handle or the process.
bool lock_shared_byte(SharedMemory& shm, uint64_t offset, int timeoutMs);
// Gives the lock back.
void unlock_shared_byte(SharedMemory& shm, uint64_t offset);
// True when another handle (in any process) holds the lock on that byte.
bool shared_byte_locked(const SharedMemory& shm, uint64_t offset);

// An executable file exists at this host path.
bool host_program_exists(const std::string& hostPath);
// Sleeps ms milliseconds (not woken by input).
void sleep_ms(int ms);
