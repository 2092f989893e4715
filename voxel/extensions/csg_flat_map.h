#pragma once
// The boolean engine's table from 64-bit keys to small values: one array of
// slots probed in a line, at most half full. The key with every bit set
// marks a free slot and cannot be stored (the engine's keys are pairs of
// non-negative indices). Erasing moves the later slots of a run back, so a
// lookup never passes a hole. Nothing walks the table, so its order does
// not matter.
//
// Keys whose upper halves count up from 0 (pairs keyed by their smaller
// index) can be laid out in that order with SpreadKeys: neighbouring keys
// then share cache lines, and a mesh filled in its own order touches the
// table almost in sequence.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace voxel {

template <class V>
class CsgFlatMap {
public:
    static constexpr uint64_t kFree = ~uint64_t(0);

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    // Room for n entries without growing.
    void reserve(size_t n) {
        size_t want = 16;
        while (want < n * 2) want *= 2;
        if (want > slots_.size()) Rehash(want);
    }
    // Lays the table out by the keys' upper halves, expected below `upper`
    // (others wrap around), with room for `expected` entries; 0 scatters the
    // keys at random. The room matters: keys that fill the table in order
    // must find it at its final size, or the first ones crowd its start.
    // A table that met a long run of taken slots in that layout (many keys
    // with one upper half) stays scattered until release.
    void SpreadKeys(uint32_t upper, size_t expected) {
        if (scattered_) return;
        spread_ = upper;
        size_t want = 16;
        while (want < expected * 2 || want < count_ * 2) want *= 2;
        Rehash(std::max(want, slots_.size()));
    }
    uint32_t Spread() const { return scattered_ ? ~uint32_t(0) : spread_; }
    // Empties the table, keeping its room.
    void clear() {
        if (count_ == 0) return;
        std::memset(static_cast<void*>(slots_.begin()), 0, sizeof(Slot) * slots_.size());
        count_ = 0;
    }
    // Empties the table and gives its room back.
    void release() {
        slots_.Allocate(0);
        count_ = 0;
        mask_ = 0;
        step_ = 0;
        spread_ = 0;
        scattered_ = false;
    }

    V* find(uint64_t key) {
        if (slots_.empty() || key == kFree) return nullptr;
        for (size_t i = Home(key);; i = (i + 1) & mask_) {
            if (slots_[i].stored == ~key) return &slots_[i].value;
            if (slots_[i].stored == 0) return nullptr;
        }
    }
    const V* find(uint64_t key) const { return const_cast<CsgFlatMap*>(this)->find(key); }
    bool contains(uint64_t key) const { return find(key) != nullptr; }

    // The entry of key, added with value when missing; true when added.
    std::pair<V*, bool> insert(uint64_t key, const V& value) {
        if ((count_ + 1) * 2 > slots_.size()) Rehash(slots_.empty() ? 16 : slots_.size() * 2);
        size_t run = 0;
        for (size_t i = Home(key);; i = (i + 1) & mask_, ++run) {
            if (run == kLongRun && step_) {
                scattered_ = true;
                spread_ = 0;
                Rehash(slots_.size());
                return insert(key, value);
            }
            if (slots_[i].stored == ~key) return {&slots_[i].value, false};
            if (slots_[i].stored == 0) {
                slots_[i].stored = ~key;
                slots_[i].value = value;
                ++count_;
                return {&slots_[i].value, true};
            }
        }
    }
    V& operator[](uint64_t key) { return *insert(key, V()).first; }

    bool erase(uint64_t key) {
        if (slots_.empty() || key == kFree) return false;
        size_t i = Home(key);
        while (slots_[i].stored != ~key) {
            if (slots_[i].stored == 0) return false;
            i = (i + 1) & mask_;
        }
        // Later entries of the run whose home lies at or before the hole
        // move into it.
        for (size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
            if (slots_[j].stored == 0) break;
            const size_t home = Home(~slots_[j].stored);
            const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (stays) continue;
            slots_[i] = slots_[j];
            i = j;
        }
        slots_[i] = Slot();
        --count_;
        return true;
    }

private:
    // A slot keeps its key inverted, so that the free mark is 0 and a new
    // table is zeroed memory.
    struct Slot {
        uint64_t stored = 0;
        V value{};
    };
    static_assert(std::is_trivially_copyable_v<V>);
    class SlotArray {
    public:
        SlotArray() = default;
        ~SlotArray() { std::free(data_); }
        SlotArray(const SlotArray&) = delete;
        SlotArray& operator=(const SlotArray&) = delete;
        // n zeroed slots in place of the old ones.
        void Allocate(size_t n) {
            std::free(data_);
            data_ = nullptr;
            size_ = 0;
            if (n == 0) return;
            data_ = static_cast<Slot*>(std::calloc(n, sizeof(Slot)));
            if (!data_) throw std::bad_alloc();
            size_ = n;
        }
        void swap(SlotArray& other) {
            std::swap(data_, other.data_);
            std::swap(size_, other.size_);
        }
        size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }
        Slot& operator[](size_t i) { return data_[i]; }
        const Slot& operator[](size_t i) const { return data_[i]; }
        Slot* begin() { return data_; }
        Slot* end() { return data_ + size_; }

    private:
        Slot* data_ = nullptr;
        size_t size_ = 0;
    };
    SlotArray slots_;
    size_t count_ = 0;
    size_t mask_ = 0;
    static constexpr size_t kLongRun = 512;
    uint32_t spread_ = 0;
    uint64_t step_ = 0;  // slots per upper key, times 65536
    bool scattered_ = false;

    void SetLayout() {
        const size_t capacity = slots_.size();
        mask_ = capacity ? capacity - 1 : 0;
        step_ = 0;
        if (spread_ && capacity) {
            step_ = (uint64_t(capacity) << 16) / spread_;
            if (step_ > (uint64_t(1) << 24)) step_ = uint64_t(1) << 24;
            if (step_ == 0) step_ = 1;
        }
    }
    size_t Home(uint64_t key) const {
        if (step_) {
            const uint64_t low = (uint64_t(uint32_t(key)) * 0x9E3779B97F4A7C15ull) >> 62;
            return size_t(((key >> 32) * step_ >> 16) + low) & mask_;
        }
        uint64_t h = key ^ (key >> 29);
        h *= 0x9E3779B97F4A7C15ull;
        return size_t(h >> 20) & mask_;
    }
    void Rehash(size_t capacity) {
        if (count_ == 0 && capacity == slots_.size()) {
            // Nothing to move: only the layout changes.
            SetLayout();
            return;
        }
        SlotArray old;
        old.swap(slots_);
        slots_.Allocate(capacity);
        SetLayout();
        count_ = 0;
        for (Slot& s : old)
            if (s.stored != 0) insert(~s.stored, s.value);
    }
};

}  // namespace voxel
