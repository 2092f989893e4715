#pragma once
// Plain growable arrays of the class engine.
//
// DynArray    {Values, NValues, MaxValues}: grows to the needed count plus half
//             the capacity plus Slack (15).
// PtrDynArray one pointer to a block {count, capacity, elements...}.
// InlineArray plain records with N records of inline storage; SmallArray
//             the same for pointer-sized entries.
// PagedArray  pages of P elements (1024 unless given) that never move once
//             added.
// BoundedIntList twenty ints in place.
//
// Elements are plain data: they are copied bytewise and never constructed or
// destroyed by the arrays. Every growth frees the old block only after the new
// elements are copied, so an element of an array may be appended to it.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "ClassEngine/hooks.h"

namespace dynarray_detail {

inline void* AllocBytes(size_t n) { return ::operator new(n); }
inline void FreeBytes(void* p) { ::operator delete(p); }

// Byte copies that also accept element types the compiler does not consider
// trivially copyable (records holding arrays of their own, released by owners).
inline void CopyBytes(void* dst, const void* src, size_t n) {
    if (n) std::memcpy(dst, src, n);
}
inline void MoveBytes(void* dst, const void* src, size_t n) {
    if (n) std::memmove(dst, src, n);
}

// Removes up to n elements of `size` bytes from start, the range clamped to
// the count (a negative start shortens n); later elements move down.
inline void RemoveRange(void* data, int& count, size_t size, int start, int n) {
    if (start < 0) {
        n += start;
        start = 0;
    }
    if (n <= 0 || start >= count) return;
    if (n > count - start) n = count - start;
    const int tail = count - start - n;
    char* base = static_cast<char*>(data);
    if (tail > 0) MoveBytes(base + size_t(start) * size, base + size_t(start + n) * size, size_t(tail) * size);
    count -= n;
}

// Whether n elements of `size` bytes may be read from the stream: false, with
// a log line naming `who`, for a negative n or one whose bytes exceed what the
// stream has left (or one read may carry).
template <class Stream>
bool ReadCountFits(Stream& in, int n, size_t size, const char* who) {
    const long long bytes = (long long)n * (long long)size;
    const long long left = (long long)in.Size() - (long long)in.ReadPos();
    if (n >= 0 && bytes <= left && bytes <= INT_MAX) return true;
    hooks::Log("%s: refused %d elements of %d bytes, %lld bytes left in the stream", who, n, int(size),
               left < 0 ? 0LL : left);
    return false;
}

}  // namespace dynarray_detail

template <class T, int Slack = 15>
class DynArray {
public:
    T* Values = nullptr;
    int NValues = 0;
    int MaxValues = 0;

    DynArray() = default;
    ~DynArray() { Free(); }
    DynArray(const DynArray&) = delete;
    DynArray& operator=(const DynArray&) = delete;
    DynArray(DynArray&& o) noexcept : Values(o.Values), NValues(o.NValues), MaxValues(o.MaxValues) {
        o.Values = nullptr;
        o.NValues = o.MaxValues = 0;
    }
    DynArray& operator=(DynArray&& o) noexcept {
        if (this != &o) {
            Free();
            Values = o.Values;
            NValues = o.NValues;
            MaxValues = o.MaxValues;
            o.Values = nullptr;
            o.NValues = o.MaxValues = 0;
        }
        return *this;
    }

    int Count() const { return NValues; }
    T* At(int i) { return Values + i; }
    const T* At(int i) const { return Values + i; }
    T& operator[](int i) { return Values[i]; }
    const T& operator[](int i) const { return Values[i]; }
    T* begin() { return Values; }
    T* end() { return Values + NValues; }
    const T* begin() const { return Values; }
    const T* end() const { return Values + NValues; }

    // Growth step of the appending operations: when n reaches the capacity, a
    // larger block receives the elements and the old block is handed back (the
    // caller frees it with FreeBlock); otherwise null.
    void* GrowKeepOld(int n) {
        if (n < MaxValues) return nullptr;
        int cap = MaxValues ? n + MaxValues / 2 + Slack : n + Slack;
        return Relocate(cap);
    }

    // Makes the capacity larger than n; the old block is freed at once.
    void Reserve(int n) { FreeBlock(GrowKeepOld(n)); }

    // When n is at least the capacity, the capacity becomes exactly n.
    void ReserveExact(int n) {
        if (n <= MaxValues) return;
        FreeBlock(Relocate(n));
    }

    static void FreeBlock(void* block) {
        if (block) dynarray_detail::FreeBytes(block);
    }

    int Add(const T& v) {
        void* old = GrowKeepOld(NValues + 1);
        dynarray_detail::CopyBytes(Values + NValues, &v, sizeof(T));
        FreeBlock(old);
        return NValues++;
    }

    // Appends n copies of v; returns the index of the last element (-1 when the
    // array stays empty).
    int AddCopies(const T& v, int n) {
        if (n < 0) n = 0;
        void* old = GrowKeepOld(NValues + n);
        for (int i = 0; i < n; ++i) dynarray_detail::CopyBytes(Values + NValues + i, &v, sizeof(T));
        FreeBlock(old);
        NValues += n;
        return NValues - 1;
    }

    // Appends values[0 .. n-1] (which may lie in this array).
    void AddMany(const T* values, int n) {
        if (n <= 0) return;
        void* old = GrowKeepOld(NValues + n);
        dynarray_detail::CopyBytes(Values + NValues, values, size_t(n) * sizeof(T));
        FreeBlock(old);
        NValues += n;
    }

    // Inserts at pos (0..NValues); false and no change for any other position.
    bool Insert(int pos, const T& v) {
        if (pos < 0 || pos > NValues) return false;
        void* old = GrowKeepOld(NValues + 1);
        dynarray_detail::MoveBytes(Values + pos + 1, Values + pos, size_t(NValues - pos) * sizeof(T));
        dynarray_detail::CopyBytes(Values + pos, &v, sizeof(T));
        FreeBlock(old);
        ++NValues;
        return true;
    }

    // Removes up to n elements from start; the range is clamped to the array.
    void RemoveRange(int start, int n) { dynarray_detail::RemoveRange(Values, NValues, sizeof(T), start, n); }

    // Removes and returns the last element. On an empty array the check is
    // reported and a zeroed element comes back.
    T Pop() {
        QUIL_CHECK("ClassEngine/dynarray", NValues!=0);
        if (NValues < 1) return T{};
        --NValues;
        T v;
        dynarray_detail::CopyBytes(&v, Values + NValues, sizeof(T));
        return v;
    }

    // The last element; null (after the report) on an empty array.
    T* Last() {
        QUIL_CHECK_AT("ClassEngine/dynarray", 219, NValues!=0);
        return NValues > 0 ? Values + NValues - 1 : nullptr;
    }
    const T* Last() const { return const_cast<DynArray*>(this)->Last(); }

    // First index whose element has the same bytes as v, -1 when absent.
    int IndexOf(const T& v) const {
        for (int i = 0; i < NValues; ++i)
            if (std::memcmp(static_cast<const void*>(Values + i), static_cast<const void*>(&v), sizeof(T)) == 0)
                return i;
        return -1;
    }

    void Free() {
        FreeBlock(Values);
        Values = nullptr;
        NValues = MaxValues = 0;
    }

    // Reads n raw elements from a byte stream (n comes from the file before).
    // A negative n, one whose bytes exceed what the stream has left, or a short
    // read is refused with a log line and leaves the array empty.
    template <class Stream>
    bool ReadRaw(Stream& in, int n) {
        Free();
        if (!dynarray_detail::ReadCountFits(in, n, sizeof(T), "DynArray::ReadRaw")) return false;
        const long long bytes = (long long)n * (long long)sizeof(T);
        Reserve(n);
        int got = bytes ? in.Read(static_cast<void*>(Values), int(bytes)) : 0;
        if (got != bytes) {
            hooks::Log("DynArray::ReadRaw: short read, %d of %lld bytes", got, bytes);
            Free();
            return false;
        }
        NValues = n;
        return true;
    }

private:
    void* Relocate(int cap) {
        T* block = static_cast<T*>(dynarray_detail::AllocBytes(size_t(cap) * sizeof(T)));
        dynarray_detail::CopyBytes(block, Values, size_t(NValues) * sizeof(T));
        T* old = Values;
        Values = block;
        MaxValues = cap;
        return old;
    }
};

// One-pointer form: the owner holds a single pointer to a block that starts with
// the header {count, capacity}, followed by the elements.
template <class T>
class PtrDynArray {
public:
    struct Header {
        int32_t count;
        int32_t capacity;
    };

    PtrDynArray() = default;
    ~PtrDynArray() { Free(); }
    PtrDynArray(const PtrDynArray&) = delete;
    PtrDynArray& operator=(const PtrDynArray&) = delete;

    int Count() const { return block_ ? block_->count : 0; }
    int Capacity() const { return block_ ? block_->capacity : 0; }
    T* At(int i) { return Elements(block_) + i; }
    const T* At(int i) const { return Elements(block_) + i; }
    T& operator[](int i) { return Elements(block_)[i]; }
    const T& operator[](int i) const { return Elements(block_)[i]; }
    // The elements; null while no block exists.
    T* Data() { return block_ ? Elements(block_) : nullptr; }
    const T* Data() const { return block_ ? Elements(block_) : nullptr; }

    // Makes dst a copy of this list: dst is freed when this list is empty,
    // otherwise reserved for the count (its block kept when large enough).
    void CopyTo(PtrDynArray& dst) const {
        if (&dst == this) return;
        const int n = Count();
        if (n <= 0) {
            dst.Free();
            return;
        }
        dst.Reserve(n);
        dynarray_detail::CopyBytes(Elements(dst.block_), Elements(block_), size_t(n) * sizeof(T));
        dst.block_->count = n;
    }

    // Room for n elements: nothing for n <= 0 or while n is below the
    // capacity; a first block holds exactly n, a larger one n plus half the
    // capacity plus 15.
    void Reserve(int n) { FreeBlock(Grow(n)); }

    // Appends v (which may be an element of this list); its index.
    int Add(const T& v) { return AddValues(v, 1); }

    // Appends values[0 .. n-1] (which may lie in this list).
    void AddMany(const T* values, int n) {
        if (n <= 0) return;
        void* old = Grow(Count() + n);
        dynarray_detail::CopyBytes(Elements(block_) + block_->count, values, size_t(n) * sizeof(T));
        block_->count += n;
        FreeBlock(old);
    }

    // Removes up to n elements from start; the range is clamped to the list.
    void RemoveRange(int start, int n) {
        if (block_) dynarray_detail::RemoveRange(Elements(block_), block_->count, sizeof(T), start, n);
    }

    // Replaces the list by n raw elements read from a byte stream (n comes
    // from the file before). A negative n, one whose bytes exceed what the
    // stream has left, or a short read is refused with a log line and leaves
    // the list empty.
    template <class Stream>
    bool ReadFrom(Stream& in, int n) {
        Free();
        if (!dynarray_detail::ReadCountFits(in, n, sizeof(T), "PtrDynArray::ReadFrom")) return false;
        if (n == 0) return true;
        Reserve(n);
        const long long bytes = (long long)n * (long long)sizeof(T);
        const int got = in.Read(static_cast<void*>(Elements(block_)), int(bytes));
        if (got != bytes) {
            hooks::Log("PtrDynArray::ReadFrom: short read, %d of %lld bytes", got, bytes);
            Free();
            return false;
        }
        block_->count = n;
        return true;
    }

    // Makes room for n elements; returns the old block (the caller frees it
    // with FreeBlock after use) or null.
    void* Grow(int n) {
        if (n <= 0) return nullptr;
        if (!block_) {
            block_ = NewBlock(n);
            block_->count = 0;
            return nullptr;
        }
        if (n < block_->capacity) return nullptr;
        Header* nb = NewBlock(n + block_->capacity / 2 + 15);
        nb->count = block_->count;
        dynarray_detail::CopyBytes(Elements(nb), Elements(block_), size_t(block_->count) * sizeof(T));
        Header* old = block_;
        block_ = nb;
        return old;
    }

    static void FreeBlock(void* block) {
        if (block) dynarray_detail::FreeBytes(block);
    }

    // Appends n copies of v (which may be an element of this list); returns
    // count - 1.
    int AddValues(const T& v, int n) {
        if (n < 0) n = 0;
        void* old = Grow(Count() + n);
        if (!block_) return -1;
        T* e = Elements(block_);
        for (int i = 0; i < n; ++i) dynarray_detail::CopyBytes(e + block_->count + i, &v, sizeof(T));
        block_->count += n;
        FreeBlock(old);
        return block_->count - 1;
    }

    // Makes the list a copy of values[0 .. n-1] (which must not lie in this
    // list); n of 0 or less frees it.
    void Assign(const T* values, int n) {
        Free();
        if (n <= 0) return;
        block_ = NewBlock(n);
        block_->count = n;
        dynarray_detail::CopyBytes(Elements(block_), values, size_t(n) * sizeof(T));
    }

    // Cuts the list to its first n elements (n below 0 counts as 0); a list
    // of n or fewer elements is left as it is. The storage stays.
    void Truncate(int n) {
        if (!block_ || n >= block_->count) return;
        block_->count = n < 0 ? 0 : n;
    }

    // Removes element i; later elements move down by one. An index outside
    // the list is ignored.
    void RemoveAt(int i) { RemoveRange(i, 1); }

    void Free() {
        FreeBlock(block_);
        block_ = nullptr;
    }

private:
    static constexpr size_t HeaderBytes() {
        return (sizeof(Header) + alignof(T) - 1) / alignof(T) * alignof(T);
    }
    static T* Elements(Header* h) {
        return reinterpret_cast<T*>(reinterpret_cast<char*>(h) + HeaderBytes());
    }
    static const T* Elements(const Header* h) {
        return reinterpret_cast<const T*>(reinterpret_cast<const char*>(h) + HeaderBytes());
    }
    static Header* NewBlock(int cap) {
        Header* h = static_cast<Header*>(dynarray_detail::AllocBytes(HeaderBytes() + size_t(cap) * sizeof(T)));
        h->capacity = cap;
        return h;
    }

    Header* block_ = nullptr;
};

// Array of plain records with N records of inline storage. The inline area
// is left when N records are needed (the capacity becomes the needed count
// plus half the capacity plus N) and only Free goes back to it. The object
// points into itself, so it is never copied or moved.
template <class T, int N>
class InlineArray {
public:
    InlineArray() = default;
    ~InlineArray() { Free(); }
    InlineArray(const InlineArray&) = delete;
    InlineArray& operator=(const InlineArray&) = delete;

    int Count() const { return count; }
    int Capacity() const { return capacity; }
    bool IsInline() const { return heap == nullptr; }
    T& operator[](int i) { return data[i]; }
    const T& operator[](int i) const { return data[i]; }
    T* Data() { return data; }

    // v may be a record of this array.
    int Add(const T& v) {
        T copy;
        dynarray_detail::CopyBytes(&copy, &v, sizeof(T));
        Reserve(count + 1);
        dynarray_detail::CopyBytes(data + count, &copy, sizeof(T));
        return count++;
    }

    // Appends n copies of v (which may be a record of this array); the index
    // of the last record (-1 when the array stays empty).
    int AddCopies(const T& v, int n) {
        if (n > 0) {
            T copy;
            dynarray_detail::CopyBytes(&copy, &v, sizeof(T));
            Reserve(count + n);
            for (int i = 0; i < n; ++i) dynarray_detail::CopyBytes(data + count + i, &copy, sizeof(T));
            count += n;
        }
        return count - 1;
    }

    // Makes the capacity larger than n.
    void Reserve(int n) {
        if (n < capacity) return;
        capacity = n + capacity / 2 + N;
        T* block = static_cast<T*>(dynarray_detail::AllocBytes(size_t(capacity) * sizeof(T)));
        dynarray_detail::CopyBytes(block, data, size_t(count) * sizeof(T));
        if (heap) dynarray_detail::FreeBytes(heap);
        data = heap = block;
    }

    void RemoveRange(int start, int n) { dynarray_detail::RemoveRange(data, count, sizeof(T), start, n); }

    void Clear() { count = 0; }

    // Empty, back on the inline storage.
    void Reset() { Free(); }
    void Free() {
        if (heap) dynarray_detail::FreeBytes(heap);
        heap = nullptr;
        data = inlineValues;
        count = 0;
        capacity = N;
    }

private:
    T* data = inlineValues;
    T* heap = nullptr;
    T inlineValues[N];
    int count = 0;
    int capacity = N;
};

// Pointer-sized entries (ints or pointers) with N entries inline.
template <int N>
class SmallArray : public InlineArray<intptr_t, N> {
public:
    using Entry = intptr_t;
    using InlineArray<intptr_t, N>::Add;
    int Add(const void* p) { return Add(reinterpret_cast<Entry>(p)); }
};

using SmallArray64 = SmallArray<64>;
using SmallArray16 = SmallArray<16>;

// Array kept in pages of P elements; element addresses stay valid while the
// array grows.
template <class T, int P = 1024>
class PagedArray {
public:
    static constexpr int PageSize = P;

    PagedArray() = default;
    ~PagedArray() { Free(); }
    PagedArray(const PagedArray&) = delete;
    PagedArray& operator=(const PagedArray&) = delete;

    int Count() const { return count; }
    int Capacity() const { return capacity; }
    int PageSlots() const { return pageSlots; }

    T* At(int i) { return pages[i / PageSize] + i % PageSize; }
    const T* At(int i) const { return pages[i / PageSize] + i % PageSize; }
    T& operator[](int i) { return *At(i); }

    // v may be an element of this array (pages never move).
    int Add(const T& v) {
        Reserve(count + 1);
        dynarray_detail::CopyBytes(At(count), &v, sizeof(T));
        return count++;
    }

    // Appends n copies of v; the index of the last element (count - 1 when n
    // is 0 or less).
    int AddCopies(const T& v, int n) {
        for (int k = 0; k < n; ++k) Add(v);
        return count - 1;
    }

    // Element i, first appending copies of fill up to it when i is at or
    // beyond the count.
    T* At(int i, const T& fill) {
        while (count <= i) Add(fill);
        return At(i);
    }

    // When n reaches the capacity: a page table of max(n / P + 2, slots +
    // 512) entries when the pages needed (n / P + 1) reach its length, and
    // the missing pages.
    void Reserve(int n) {
        if (n < capacity) return;
        int pagesNeeded = n / PageSize + 1;
        if (pagesNeeded >= pageSlots) {
            int slots = pageSlots + 512 > pagesNeeded + 1 ? pageSlots + 512 : pagesNeeded + 1;
            T** table = static_cast<T**>(dynarray_detail::AllocBytes(size_t(slots) * sizeof(T*)));
            std::memset(table, 0, size_t(slots) * sizeof(T*));
            dynarray_detail::CopyBytes(table, pages, size_t(pageSlots) * sizeof(T*));
            if (pages) dynarray_detail::FreeBytes(pages);
            pages = table;
            pageSlots = slots;
        }
        for (int p = capacity / PageSize; p < pagesNeeded; ++p)
            pages[p] = static_cast<T*>(dynarray_detail::AllocBytes(size_t(PageSize) * sizeof(T)));
        capacity = pagesNeeded * PageSize;
    }

    void Free() {
        for (int i = 0; i < pageSlots; ++i)
            if (pages[i]) dynarray_detail::FreeBytes(pages[i]);
        if (pages) dynarray_detail::FreeBytes(pages);
        pages = nullptr;
        count = capacity = pageSlots = 0;
    }

private:
    T** pages = nullptr;
    int count = 0;
    int capacity = 0;
    int pageSlots = 0;
};

// Up to twenty ints in place; a full list overwrites its last entry.
struct BoundedIntList {
    static constexpr int kCapacity = 20;
    int32_t values[kCapacity];
    int32_t count = 0;

    // The index written: the new last entry, or the last one of a full list.
    int Add(int32_t v) {
        if (count < kCapacity) ++count;
        values[count - 1] = v;
        return count - 1;
    }
    int IndexOf(int32_t v) const {
        for (int i = 0; i < count; ++i)
            if (values[i] == v) return i;
        return -1;
    }
    // False when v is listed already.
    bool AddUnique(int32_t v) {
        if (IndexOf(v) >= 0) return false;
        Add(v);
        return true;
    }
};
static_assert(sizeof(BoundedIntList) == 84);

// Zeroes a 16-byte record.
inline void RecordClear16(void* record) { std::memset(record, 0, 16); }

// out = a + b and out = a - b on triples of ints (cell-coordinate offsets), in
// 32-bit wrap-around; out may be a or b.
inline void Int3Add(const int32_t* a, const int32_t* b, int32_t* out) {
    for (int i = 0; i < 3; ++i) out[i] = int32_t(uint32_t(a[i]) + uint32_t(b[i]));
}
inline void Int3Sub(const int32_t* a, const int32_t* b, int32_t* out) {
    for (int i = 0; i < 3; ++i) out[i] = int32_t(uint32_t(a[i]) - uint32_t(b[i]));
}
