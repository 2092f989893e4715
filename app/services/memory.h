#pragma once
// Counted memory. Every block the program takes from the heap passes through
// TrackedAlloc and TrackedFree (the global operator new and delete forward to
// them once the program links the app_allocator object, and plug-ins reach
// them as cExMalloc and cExFree). A block is exactly what malloc returns, so
// TrackedFree and free are interchangeable.
//
// The first failed request of a non-zero size frees a 48,000,000-byte reserve,
// logs the failure with the call stack and, on the main thread, shows
// "OUT_OFMEM" and offers to save the work. On another thread the box and the
// save offer wait for the main thread (ServicePendingOutOfMemory). Later
// failures are silent. Failures return null; nothing throws.

#include <cstddef>
#include <cstdint>

void* TrackedAlloc(size_t size);
void TrackedFree(void* p);

// The plug-in exports.
void* cExMalloc(int size);
void cExFree(void* p);

namespace app {

constexpr size_t kMemoryReserveBytes = 48000000;

// Live blocks: raised by every TrackedAlloc (failed ones included), lowered by
// every TrackedFree of a non-null pointer.
int32_t LiveBlockCount();

// The thread that may show boxes and save; the first caller of
// FillEngineHooks. Before it is set every thread counts as the main thread.
void SetMainThread();
bool IsMainThread();

// The heap's policy for a program that draws frames: memory freed at the top
// of the heap and blocks of up to 32 MB stay with the process for reuse
// instead of going back to the system at every free. The software renderer
// takes and frees some 50 MB of vertex and bin memory in every frame of a
// million-triangle surface; given back each time, every frame faulted it in
// again page by page (12,000 faults a frame). Memory comes back in bulk at
// rest (ReturnFreedHeap).
void KeepFreedHeapForReuse();
// Gives the heap's free pages back to the system (the program calls it when
// it comes to rest).
void ReturnFreedHeap();

// Main thread: shows the out-of-memory box and offers the save when a
// failure on another thread left them pending. True when it did.
bool ServicePendingOutOfMemory();

// Test seams: the allocation function behind TrackedAlloc (null: malloc),
// and the first-failure state re-armed with no reserve.
using MallocFunction = void* (*)(size_t);
void SetMallocForTesting(MallocFunction fn);
void ResetOutOfMemoryForTesting();
bool HasMemoryReserve();

}  // namespace app
