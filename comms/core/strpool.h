#pragma once
// The string pool: small blocks of 8, 16, 32, 64 and 128 bytes shared by the
// whole engine library (string buffers and a few small engine records).
// Safe to use from every thread: one spin lock guards all five classes.

#include "comms/core/list.h"

namespace comms {

// Returns a block of at least `size` bytes; null for a size of 0 or less.
// Up to 128 bytes the block comes from the smallest class that holds it, above
// from the heap with exactly `size` bytes.
void* StrPoolAlloc(int size);

// Returns a block; `size` must be the size that was asked for. Null is ignored.
void StrPoolFree(void* block, int size);

// One size class. Elements are carved from heap blocks of 512 that are never
// released; free elements are kept on a stack.
struct SizeClassPool {
    int elementSize = 0;  // 8, 16, 32, 64 or 128
    int perBlock = 512;
    cList<char*> blocks;
    cList<char*> freeList;

    // The pool of the first class that holds `size`, or null above 128.
    // Creates the five pools on the first call. Caller holds the pool lock.
    static SizeClassPool* ForSize(int size);

    // Pops a free element, carving a new heap block when none is left (a fresh
    // block hands out its highest element first). Caller holds the pool lock.
    char* Take();
};

}  // namespace comms
