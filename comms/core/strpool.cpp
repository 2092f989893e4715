/*
 * Serves byte blocks from five size classes and passes anything above 128 bytes straight to the
 * heap. Both entry points take the one lock, choose the class from the size alone, then pop or
 * push a pointer on that class's free stack. An empty stack makes Take carve a new heap block into
 * 512 elements. No size is stored with a block, so the size given on release decides which stack,
 * or the heap, receives it.
 */
#include "comms/core/strpool.h"

#include <atomic>
#include <cstdint>

#include "ClassEngine/spinlock.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A released element stays inside a live heap block, so the sanitizer cannot notice its reuse by
// itself; marking it by hand makes a stale access show up.
#define QUIL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define QUIL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define QUIL_POISON(p, n) ((void)(p), (void)(n))
#define QUIL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace comms {

namespace {

constexpr int kClassCount = 5;
constexpr int kLargestClass = 128;

std::atomic<uint8_t> poolLock{0};

// Created on first use and never destroyed, so that strings that outlive the
// static destructors can still return their blocks.
SizeClassPool* pools = nullptr;

}  // namespace

namespace {

// Index of the first class of 8, 16, 32, 64, 128 that holds 1 <= size <= 128.
inline int ClassIndex(int size) { return size <= 8 ? 0 : 29 - __builtin_clz(unsigned(size - 1)); }

// ForSize for 1 <= size <= 128, without the search once the pools exist.
inline SizeClassPool* PoolFor(int size) { return pools ? &pools[ClassIndex(size)] : SizeClassPool::ForSize(size); }

}  // namespace

SizeClassPool* SizeClassPool::ForSize(int size) {
    if (!pools) {
        pools = new SizeClassPool[kClassCount];
        for (int i = 0; i < kClassCount; ++i) pools[i].elementSize = 8 << i;
    }
    if (size > kLargestClass) return nullptr;
    // Size 20 gives 29 - clz(19) = 29 - 27 = 2, the 32-byte class. Subtracting 1 first keeps
    // exactly 32 in that class too.
    return &pools[size <= 0 ? 0 : ClassIndex(size)];
}

char* SizeClassPool::Take() {
    if (freeList.count == 0) {
        char* block = new char[size_t(perBlock) * size_t(elementSize)];
        QUIL_POISON(block, size_t(perBlock) * size_t(elementSize));
        blocks.Add(block);
        // The loop below writes to items directly, so the room for all the new elements must exist
        // beforehand.
        freeList.GrowIfNeeded(freeList.count + perBlock);
        for (int i = 0; i < perBlock; ++i) freeList.items[freeList.count++] = block + i * elementSize;
    }
    char* element = freeList.items[--freeList.count];
    QUIL_UNPOISON(element, elementSize);
    return element;
}

void* StrPoolAlloc(int size) {
    if (size <= 0) return nullptr;
    if (size > kLargestClass) return new char[size];
    SpinLock::Scoped lock(&poolLock);
    SizeClassPool* pool = PoolFor(size);
    cList<char*>& free = pool->freeList;
    if (free.count == 0) return pool->Take();
    char* element = free.items[--free.count];  // Take() without the refill
    QUIL_UNPOISON(element, pool->elementSize);
    return element;
}

void StrPoolFree(void* block, int size) {
    if (!block || size <= 0) return;
    if (size > kLargestClass) {
        delete[] static_cast<char*>(block);
        return;
    }
    SpinLock::Scoped lock(&poolLock);
    SizeClassPool* pool = PoolFor(size);
    QUIL_POISON(block, pool->elementSize);
    cList<char*>& free = pool->freeList;
    if (free.count < free.capacity)
        free.items[free.count++] = static_cast<char*>(block);
    else
        free.Add(static_cast<char*>(block));
}

}  // namespace comms
