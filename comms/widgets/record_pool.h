#pragma once
// The paged pool of 32-byte records that the surface engine keeps its
// per-vertex records in; empty at program start, freed at exit.

#include <cstdint>

namespace comms {

// A paged array of 32-byte records: record i lives in page i / 1024 at byte
// (i mod 1024) x 32. Records never move once made; pages are kept until
// DeleteAll. A zeroed pool (the global at start) holds nothing.
struct RecordPool32 {
    static constexpr int kRecordSize = 32;
    static constexpr int kPageRecords = 1024;
    static constexpr int kPageTableStep = 512;

    uint8_t** pages = nullptr;
    int count = 0;
    int capacity = 0;       // always a whole number of pages
    int pageTableSize = 0;

    ~RecordPool32() { DeleteAll(); }

    // Room for n records (a negative n asks for none). False when memory ran
    // out; the pool is then unchanged.
    bool Reserve(int n);
    // Appends a copy of the 32 bytes at record; the new index, -1 without memory.
    int Add(const void* record);
    // The record of index n; when n is at or past the count, default records
    // (zeroed) are appended first. Null for a negative n or without memory.
    uint8_t* At(int n);
    // Frees every page and the page table; all four fields return to 0.
    void DeleteAll();
};

// The surface engine's pool (empty at start, freed at exit).
RecordPool32& GetRecordPool32();

}  // namespace comms
