#pragma once
// comms::cList<T>: the engine library's growable array.
//
// The storage is one `new T[capacity]` array: every slot is constructed once
// when the storage is made, used or not, so lowering `count` keeps the unused
// elements alive (a list of strings whose count is reset keeps each string's
// block for reuse). Elements are copied with their assignment.
//
// Growth releases the old storage only after the new elements have been
// copied, so an element of a list may be appended to the same list.

#include <cstdint>
#include <utility>

namespace comms {

template <class T>
class cList {
public:
    int count = 0;       // elements in use
    int capacity = 0;    // constructed slots in `items`
    T* items = nullptr;  // null when capacity is 0

    cList() = default;
    ~cList() { Free(); }

    // Lists are never shared: copying copies the elements.
    cList(const cList& other) { Copy(other); }
    cList& operator=(const cList& other) { return Copy(other); }
    cList(cList&& other) noexcept { Swap(other); }
    cList& operator=(cList&& other) noexcept {
        if (this != &other) {
            Free();
            Swap(other);
        }
        return *this;
    }

    T& operator[](int i) { return items[i]; }
    const T& operator[](int i) const { return items[i]; }
    T* begin() { return items; }
    T* end() { return items + count; }
    const T* begin() const { return items; }
    const T* end() const { return items + count; }

    // n <= 0 frees the storage. Otherwise moves to a new array of n slots
    // (count cut to n) and either hands the old array back to the caller, who
    // deletes it with delete[] later (handBack true), or deletes it now.
    T* SetCapacity(int n, bool handBack = false) {
        if (n <= 0) {
            Free();
            return nullptr;
        }
        if (n == capacity) return nullptr;
        T* fresh = new T[n];
        T* old = items;
        if (count > n) count = n;
        for (int i = 0; i < count; ++i) fresh[i] = old[i];
        items = fresh;
        capacity = n;
        if (handBack) return old;
        delete[] old;
        return nullptr;
    }

    // Grows to n + capacity / 2 + 32 slots when fewer than n exist.
    T* GrowIfNeeded(int n, bool handBack = false) {
        if (capacity < n) return SetCapacity(Grown(n), handBack);
        return nullptr;
    }

    // Appends n copies of value; returns the index of the last element.
    int AddValues(const T& value, int n = 1) {
        T* old = GrowIfNeeded(count + n, true);
        for (int i = 0; i < n; ++i) items[count++] = value;
        delete[] old;
        return count - 1;
    }

    int Add(const T& value) { return AddValues(value, 1); }

    // Appends values[0 .. n-1] (which may lie in this list).
    void AddArray(const T* values, int n) {
        T* old = GrowIfNeeded(count + n, true);
        for (int i = 0; i < n; ++i) items[count++] = values[i];
        delete[] old;
    }

    // Inserts n copies of value before index.
    void InsertValues(int index, const T& value, int n = 1) {
        if (n <= 0) return;
        // An element of this list would move under the shift: insert a copy.
        if (&value >= items && &value < items + capacity) {
            T copy = value;
            InsertValues(index, copy, n);
            return;
        }
        T* old = GrowIfNeeded(count + n, true);
        for (int i = count - 1; i >= index; --i) items[i + n] = items[i];
        for (int i = 0; i < n; ++i) items[index + i] = value;
        count += n;
        delete[] old;
    }

    // Removes n elements at index, moving the tail down. The freed slots at
    // the end keep their old elements. Neither argument is clamped.
    void RemoveRange(int index, int n) {
        count -= n;
        for (int i = index; i < count; ++i) items[i] = items[i + n];
    }

    cList& Copy(const cList& other) {
        if (capacity < other.count) SetCapacity(Grown(other.count), false);
        count = other.count;
        if (this != &other)
            for (int i = 0; i < count; ++i) items[i] = other.items[i];
        return *this;
    }

    // First index i in start .. start + n - 1 with predicate(&items[i], key).
    template <class Key, class Predicate>
    int FindIf(const Key& key, int start, int n, Predicate predicate) const {
        for (int i = start; i < start + n; ++i)
            if (predicate(&items[i], key)) return i;
        return -1;
    }

    void Free() {
        delete[] items;
        items = nullptr;
        count = 0;
        capacity = 0;
    }

    void Reset() { count = 0; }

    // count = n and every element 0 .. n-1 set to value. The old storage is
    // released only after the copies, so value may be an element of this
    // list; a negative n gives an empty list, as a negative count would make
    // the next append write before the storage.
    void SetCount(int n, const T& value = T()) {
        T* old = nullptr;
        if (capacity < n) old = SetCapacity(Grown(n), true);
        count = n < 0 ? 0 : n;
        for (int i = 0; i < count; ++i) items[i] = value;
        delete[] old;
    }

    void Fill(const T& value) {
        for (int i = 0; i < count; ++i) items[i] = value;
    }

private:
    // Slot count for growth to n: n + capacity / 2 + 32, held inside int.
    int Grown(int n) const {
        int64_t want = int64_t(n) + capacity / 2 + 32;
        return want > INT32_MAX ? INT32_MAX : int(want);
    }

    void Swap(cList& other) noexcept {
        std::swap(count, other.count);
        std::swap(capacity, other.capacity);
        std::swap(items, other.items);
    }
};

}  // namespace comms
