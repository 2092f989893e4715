#pragma once
// The paint sample caches: the first colour seen per paint record since the
// cache was emptied (read by the colour-dependent pens and tools).

#include <cstdint>

namespace comms {

// The colour word the record at that address held when it was first looked
// up since the last clear. Not built yet (comms/io/pending.cpp): the word's
// current value.
uint32_t GetRecordColor(const uint32_t* colourWord);
// Forgets every record. Not built yet: nothing.
void ClearRecordColorCache();

}  // namespace comms
