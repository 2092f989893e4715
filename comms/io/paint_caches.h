#pragma once
// The paint sample caches: per-sample modulation values the pen code keeps
// while a stroke is evaluated (emptied once a frame), and the first colour
// seen per paint record (emptied by the undo store and the scene-file reader).
// Lookups and inserts take each table's one-byte spin lock; the clears run on
// the main thread between strokes.

#include <atomic>
#include <cstdint>

#include "ClassEngine/unihash.h"

namespace comms {

// Pool blocks of both tables hold this many nodes.
inline constexpr int kPaintCacheBlockNodes = 200;

using PenSampleTable = UniHash<UniKey2, float, kPaintCacheBlockNodes>;
using RecordColorTable = UniHash<UniKey2, uint32_t, kPaintCacheBlockNodes>;

// 20,000 buckets; two 32-bit keys to a float.
extern PenSampleTable PenSampleCache;
extern std::atomic<uint8_t> PenSampleCacheLock;
// 99,999 buckets; a paint record's address to its first colour word.
extern RecordColorTable RecordColorCache;
extern std::atomic<uint8_t> RecordColorCacheLock;

// The pen code's cached value under (a, b): true and *out set when present.
bool LookupPenSample(uint32_t a, uint32_t b, float* out);
// Stores a value under (a, b), replacing an earlier one.
void StorePenSample(uint32_t a, uint32_t b, float value);
// Frees the nodes of PenSampleCache when any is in use; an unused cache is
// left as it is. Once a frame.
void ClearPenSampleCache();

// The colour word the record at that address held when it was first looked
// up since the last clear (0 for a null record).
uint32_t GetRecordColor(const uint32_t* colourWord);
// Forgets every record.
void ClearRecordColorCache();

}  // namespace comms
