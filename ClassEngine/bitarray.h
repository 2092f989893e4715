#pragma once
// Growable set of flags indexed by a non-negative integer, kept in a list of
// 32-bit words: bit i is bit i % 32 of word i / 32. Bits beyond the stored words
// read as 0; the array only grows, by appending zero words.
//
// Stored form (little-endian): word count n (int32), then the n words.

#include <cstdint>

#include "ClassEngine/hooks.h"
#include "comms/core/list.h"

class BitArray : public comms::cList<uint32_t> {
public:
    bool Test(int i) const {
        if (i < 0 || (i >> 5) >= count) return false;
        return (items[i >> 5] >> (i & 31)) & 1u;
    }

    // Clearing a bit beyond the end also grows the array.
    void Set(int i, bool on) {
        if (i < 0) return;
        int word = i >> 5;
        if (word >= count) AddValues(0u, word + 1 - count);
        if (on)
            items[word] |= 1u << (i & 31);
        else
            items[word] &= ~(1u << (i & 31));
    }

    // Word count 0, memory kept.
    void Reset() { count = 0; }
    bool IsEmpty() const { return count == 0; }
    // Word count 0 and the storage freed.
    void Free() { comms::cList<uint32_t>::Free(); }

    template <class Stream>
    void Save(Stream& out) const {
        out.WriteDWORD(count);
        if (count > 0) out.Write(items, count * 4);
    }

    // A negative count, one larger than what the stream has left, or a short
    // read is refused with a log line and leaves the array empty.
    template <class Stream>
    bool Load(Stream& in) {
        count = 0;
        int32_t n = 0;
        if (in.Read(&n, 4) != 4) {
            hooks::Log("BitArray::Load: the word count is missing");
            return false;
        }
        long long bytes = (long long)n * 4;
        long long left = (long long)in.Size() - (long long)in.ReadPos();
        if (n < 0 || bytes > left) {
            hooks::Log("BitArray::Load: refused %d words, %lld bytes left in the stream", n, left < 0 ? 0LL : left);
            return false;
        }
        if (n == 0) return true;
        AddValues(0u, n);
        if (in.Read(items, n * 4) != n * 4) {
            hooks::Log("BitArray::Load: short read of %d words", n);
            count = 0;
            return false;
        }
        return true;
    }
};

inline bool BitArrayIsEmpty(const BitArray& a) { return a.IsEmpty(); }
inline bool BitArrayTest(const BitArray& a, int i) { return a.Test(i); }
inline void BitArraySet(BitArray& a, int i, bool on) { a.Set(i, on); }
