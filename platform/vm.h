// Address space of the host: a reserved range that is committed and given
// back in pieces (mmap with PROT_NONE, mprotect, madvise).
#pragma once
#include <cstddef>

// Reserves size bytes of inaccessible address space aligned to alignment (a
// power of two); null on failure.
void* vm_reserve(size_t size, size_t alignment);
// Makes [addr, addr+size) readable and writable; false when the host refuses.
bool vm_commit(void* addr, size_t size);
// Gives the pages of [addr, addr+size) back and makes them inaccessible again.
bool vm_decommit(void* addr, size_t size);
// Releases a whole reserved range.
void vm_release(void* addr, size_t size);
