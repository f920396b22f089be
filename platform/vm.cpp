/*
 * Hands out aligned address space in stages: vm_reserve maps an inaccessible range with no
 * backing, vm_commit opens pieces for reading and writing, vm_decommit drops their pages and
 * closes them again, and vm_release unmaps the whole range.
 */
#include "platform/vm.h"

#include <cstdint>
#include <sys/mman.h>

void* vm_reserve(size_t size, size_t alignment) {
    // Over-reserve by one alignment unit, then trim both ends to the aligned range.
    size_t span = size + alignment;
    void* raw = mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    // Rounds up to a multiple of the power-of-two alignment: start 0x13000 with alignment 0x10000
    // gives 0x20000, and the 0xD000 bytes before it are unmapped next.
    uintptr_t aligned = (start + alignment - 1) & ~(uintptr_t(alignment) - 1);
    if (aligned > start) munmap(raw, aligned - start);
    uintptr_t end = start + span;
    if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - aligned - size);
    return reinterpret_cast<void*>(aligned);
}

bool vm_commit(void* addr, size_t size) {
    return mprotect(addr, size, PROT_READ | PROT_WRITE) == 0;
}

bool vm_decommit(void* addr, size_t size) {
    bool advised = madvise(addr, size, MADV_DONTNEED) == 0;
    return mprotect(addr, size, PROT_NONE) == 0 && advised;
}

void vm_release(void* addr, size_t size) {
    if (addr) munmap(addr, size);
}
