/*
 * Keeps two in-memory hash tables, one of floats under a pair of numbers and one of colours under
 * an address. Lookups and stores hold the table's spin lock; the clears take none, so they must
 * not overlap them.
 */
#include "comms/io/paint_caches.h"

#include <cstring>

#include "ClassEngine/spinlock.h"

namespace comms {

PenSampleTable PenSampleCache(20000);
std::atomic<uint8_t> PenSampleCacheLock{0};
RecordColorTable RecordColorCache(99999);
std::atomic<uint8_t> RecordColorCacheLock{0};

namespace {

// Splits the address into its low and high 32 bits: 0x123456780 gives the key (0x23456780, 1).
UniKey2 AddressKey(const void* p) {
    const uint64_t a = reinterpret_cast<uintptr_t>(p);
    return UniKey2(uint32_t(a), uint32_t(a >> 32));
}

}  // namespace

bool LookupPenSample(uint32_t a, uint32_t b, float* out) {
    SpinLock::Scoped lock(&PenSampleCacheLock);
    const float* v = PenSampleCache.Get(UniKey2(a, b));
    if (!v) return false;
    if (out) *out = *v;
    return true;
}

void StorePenSample(uint32_t a, uint32_t b, float value) {
    SpinLock::Scoped lock(&PenSampleCacheLock);
    PenSampleCache.Replace(UniKey2(a, b), value);
}

void ClearPenSampleCache() {
    // Nodes in use: the pool's free count differs from its capacity.
    if (PenSampleCache.FreeCount() == kPaintCacheBlockNodes * PenSampleCache.BlockCount()) return;
    PenSampleCache.Free();
}

uint32_t GetRecordColor(const uint32_t* colourWord) {
    if (!colourWord) return 0u;
    // One lock spans the search and the insert, so two threads that miss on the same record cannot
    // both add it.
    SpinLock::Scoped lock(&RecordColorCacheLock);
    const UniKey2 key = AddressKey(colourWord);
    if (const uint32_t* seen = RecordColorCache.Get(key)) return *seen;
    RecordColorCache.Add(key, *colourWord);
    return *colourWord;
}

void ClearRecordColorCache() { RecordColorCache.Free(); }

}  // namespace comms
