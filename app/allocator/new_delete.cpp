// Every form of the global operator new and delete goes to the counted
// allocator. No form throws: a failed request yields null.
#include <cstdlib>
#include <new>

#include "app/services/memory.h"

void* operator new(std::size_t size) { return TrackedAlloc(size); }
void* operator new[](std::size_t size) { return TrackedAlloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return TrackedAlloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return TrackedAlloc(size); }

void operator delete(void* p) noexcept { TrackedFree(p); }
void operator delete[](void* p) noexcept { TrackedFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { TrackedFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { TrackedFree(p); }
void operator delete(void* p, std::size_t) noexcept { TrackedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { TrackedFree(p); }

// Over-aligned types (the program declares none) take aligned blocks outside
// the count, and give them back the same way.
namespace {
void* AlignedAlloc(std::size_t size, std::align_val_t align) {
    std::size_t a = static_cast<std::size_t>(align);
    if (a < sizeof(void*)) a = sizeof(void*);
    void* p = nullptr;
    if (posix_memalign(&p, a, size ? size : 1) != 0) return nullptr;
    return p;
}
}  // namespace

void* operator new(std::size_t size, std::align_val_t a) { return AlignedAlloc(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return AlignedAlloc(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return AlignedAlloc(size, a); }
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return AlignedAlloc(size, a); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
