#pragma once
// The weld table of the foreign scene codecs: points keyed by the exact bit
// patterns of their three floats, each giving the index it was entered
// with. Open addressing over a power-of-two table that doubles at half load.

#include <cstdint>
#include <cstring>
#include <vector>

#include "comms/core/math.h"

namespace io {

class ExactWeld {
public:
    explicit ExactWeld(size_t expected = 16) { Resize(expected * 2 + 16); }

    // The index entered for exactly these values, else -1.
    int Find(const comms::cVec3& p) const {
        const Key k = KeyOf(p);
        for (size_t i = Hash(k) & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.index < 0) return -1;
            if (s.key == k) return s.index;
        }
    }
    // Enters p with index (p not entered yet).
    void Insert(const comms::cVec3& p, int index) {
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        Place(KeyOf(p), index);
        ++count_;
    }

private:
    struct Key {
        uint32_t x, y, z;
        bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct Slot {
        Key key{0, 0, 0};
        int index = -1;
    };
    static Key KeyOf(const comms::cVec3& p) {
        Key k;
        std::memcpy(&k.x, &p.x, 4);
        std::memcpy(&k.y, &p.y, 4);
        std::memcpy(&k.z, &p.z, 4);
        return k;
    }
    static size_t Hash(const Key& k) {
        uint64_t h = (uint64_t(k.x) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(k.y) * 0xC2B2AE3D27D4EB4Full) ^
                     (uint64_t(k.z) * 0x165667B19E3779F9ull);
        return size_t(h ^ (h >> 29) ^ (h >> 41));
    }
    void Place(const Key& k, int index) {
        size_t i = Hash(k) & mask_;
        while (slots_[i].index >= 0) i = (i + 1) & mask_;
        slots_[i] = Slot{k, index};
    }
    void Resize(size_t want) {
        size_t n = 16;
        while (n < want) n *= 2;
        slots_.assign(n, Slot());
        mask_ = n - 1;
    }
    void Grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        Resize(old.size() * 2);
        for (const Slot& s : old)
            if (s.index >= 0) Place(s.key, s.index);
    }

    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
};

}  // namespace io
