#include "ClassEngine/pool.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "ClassEngine/array_shelf.h"
#include "ClassEngine/bitarray.h"

namespace {

constexpr int kElementsPerBlock = 256;

// A block of `bytes`: a large one another pool let go of when there is one
// (its elements hold what they held: handed-out elements are the caller's to
// fill, as with fresh heap memory), else a new one.
uint8_t* NewBlock(size_t bytes) {
    if (bytes >= pool_shelf::kMinBytes)
        if (void* p = pool_shelf::Shelf().Take(bytes)) return static_cast<uint8_t*>(p);
    return static_cast<uint8_t*>(::operator new(bytes));
}

// Large blocks go to the shelf for the next pool while it has room, the
// rest back to the heap.
void ReleaseBlock(uint8_t* block, size_t bytes) {
    if (!block) return;
    if (bytes >= pool_shelf::kMinBytes && pool_shelf::Shelf().Put(block, bytes)) return;
    ::operator delete(block);
}

// Cuts the capacity of a pointer list to `cap` when it is larger.
void ShrinkCapacity(DynArray<uint8_t*>& list, int cap) {
    if (list.MaxValues <= cap) return;
    if (cap == 0) {
        list.Free();
        return;
    }
    DynArray<uint8_t*> smaller;
    smaller.ReserveExact(cap);
    std::memcpy(smaller.Values, list.Values, size_t(list.NValues) * sizeof(uint8_t*));
    smaller.NValues = list.NValues;
    list = static_cast<DynArray<uint8_t*>&&>(smaller);
}

// Whether the free list holds every element of every block, each once: then
// no element is handed out. Read from the two pointer lists alone, so that a
// pool whose blocks were barely used is not walked page by page.
bool AllElementsFree(const BlockPool& pool) {
    const int nb = pool.blocks.NValues, perBlock = pool.elementsPerBlock;
    if (nb == 0 || int64_t(pool.freeList.NValues) != int64_t(nb) * perBlock) return false;
    std::vector<uintptr_t> starts(static_cast<size_t>(nb));
    for (int b = 0; b < nb; ++b) starts[size_t(b)] = reinterpret_cast<uintptr_t>(pool.blocks[b]);
    std::sort(starts.begin(), starts.end());
    const uintptr_t size = uintptr_t(pool.elementSize), blockBytes = size * uintptr_t(perBlock);
    // As many entries as elements: every entry at an element start of a
    // block, none twice, is every element once. A pointer twice or out of
    // place fails. Only the few block starts are sorted, not the whole list.
    // Entries of one block mostly follow each other: the block of the entry
    // before is tried first.
    std::vector<uint8_t> seen(size_t(nb) * size_t(perBlock), 0);
    size_t block = 0;
    for (int i = 0; i < pool.freeList.NValues; ++i) {
        const uintptr_t e = reinterpret_cast<uintptr_t>(pool.freeList[i]);
        if (e - starts[block] >= blockBytes) {  // also below the start: the difference wraps
            const auto above = std::upper_bound(starts.begin(), starts.end(), e);
            if (above == starts.begin()) return false;
            block = size_t(above - 1 - starts.begin());
        }
        const uintptr_t offset = e - starts[block];
        if (offset >= blockBytes || offset % size != 0) return false;
        const size_t slot = block * size_t(perBlock) + size_t(offset / size);
        if (seen[slot]) return false;
        seen[slot] = 1;
    }
    return true;
}

}  // namespace

void BlockPool::Init(int size) {
    Clear();
    elementSize = size < 4 ? 4 : size;
    elementsPerBlock = kElementsPerBlock;
}

void BlockPool::InitIfEmpty(int size) {
    if (blocks.NValues > 0 || freeList.NValues > 0) return;
    Init(size);
}

void* BlockPool::Alloc() {
    if (freeList.NValues == 0) {
        uint8_t* block = NewBlock(size_t(elementsPerBlock) * size_t(elementSize));
        blocks.Add(block);
        freeList.Reserve(freeList.NValues + elementsPerBlock);
        for (int i = 0; i < elementsPerBlock; ++i) freeList.Add(block + size_t(i) * size_t(elementSize));
    }
    uint8_t* e = freeList.Pop();
    SetMark(e, pool_marks::Food);
    return e;
}

void BlockPool::Free(void* element) {
    if (!element) return;
    SetMark(element, pool_marks::Baad);
    freeList.Add(static_cast<uint8_t*>(element));
}

void BlockPool::Compact() {
    // Nothing handed out: every block goes, as the marks below would find,
    // without writing a mark into each element of each block.
    if (AllElementsFree(*this)) {
        Clear();
        return;
    }
    const int nb = blocks.NValues;
    const size_t blockBytes = size_t(elementsPerBlock) * size_t(elementSize);
    for (uint8_t* e : freeList) SetMark(e, pool_marks::Baad);

    // Free elements carry the probe; a block with an element that does not is
    // in use. Two probes, so that a used element equal to one is still seen.
    BitArray used[2];
    const uint32_t probes[2] = {pool_marks::Book, pool_marks::Gluk};
    for (int pass = 0; pass < 2; ++pass) {
        for (uint8_t* e : freeList) SetMark(e, probes[pass]);
        for (int b = 0; b < nb; ++b) {
            const uint8_t* block = blocks[b];
            for (size_t off = 0; off < blockBytes; off += size_t(elementSize))
                if (Mark(block + off) != probes[pass]) {
                    used[pass].Set(b, true);
                    break;
                }
        }
    }
    auto isUsed = [&](int b) { return used[0].Test(b) || used[1].Test(b); };
    for (int b = 0; b < nb; ++b)
        if (!isUsed(b))
            for (size_t off = 0; off < blockBytes; off += size_t(elementSize)) SetMark(blocks[b] + off, 0);

    int kept = 0;
    for (int i = 0; i < freeList.NValues; ++i)
        if (Mark(freeList[i]) != 0) freeList[kept++] = freeList[i];
    freeList.NValues = kept;
    for (uint8_t* e : freeList) SetMark(e, pool_marks::Baad);

    int keptBlocks = 0;
    for (int b = 0; b < nb; ++b) {
        if (isUsed(b))
            blocks[keptBlocks++] = blocks[b];
        else
            ReleaseBlock(blocks[b], blockBytes);
    }
    blocks.NValues = keptBlocks;
    if (keptBlocks < nb) ShrinkCapacity(blocks, 2 * keptBlocks);
    ShrinkCapacity(freeList, 2 * freeList.NValues);
}

void BlockPool::Clear() {
    const size_t blockBytes = size_t(elementsPerBlock) * size_t(elementSize);
    for (uint8_t* b : blocks) ReleaseBlock(b, blockBytes);
    blocks.Free();
    freeList.Free();
}

// The two pointer arrays are counted at the size of their entries: pointers are
// 8 bytes in this build, and a count of 4 bytes an entry would report half the
// memory they hold.
int BlockPool::MemoryUsed() const {
    return blocks.NValues * elementsPerBlock * elementSize +
           (blocks.MaxValues + freeList.MaxValues) * int(sizeof(uint8_t*));
}

int SmallBlockAllocator::SizeClass(int size) {
    if (size <= 8) return 0;
    if (size <= 16) return 1;
    if (size <= 32) return 2;
    if (size <= 64) return 3;
    if (size <= 128) return 4;
    return -1;
}

void SmallBlockAllocator::EnsureInit() {
    if (initialised_) return;
    for (int i = 0; i < NumPools; ++i) pools_[i].Init(8 << i);
    initialised_ = true;
}

void* SmallBlockAllocator::Alloc(int size) {
    EnsureInit();
    if (size <= 0) return nullptr;
    int c = SizeClass(size);
    if (c < 0) return ::operator new(size_t(size));
    return pools_[c].Alloc();
}

void SmallBlockAllocator::Free(void* p, int size) {
    int c = SizeClass(size);
    if (c < 0) {
        ::operator delete(p);
        return;
    }
    if (p) pools_[c].Free(p);
}

void* SmallBlockAllocator::Realloc(void* p, int oldSize, int newSize) {
    int oldClass = SizeClass(oldSize);
    int newClass = SizeClass(newSize);
    if (p && oldClass >= 0 && oldClass == newClass) return p;
    if (newSize <= 0) {
        Free(p, oldSize);
        return nullptr;
    }
    void* q = Alloc(newSize);
    if (!q) return nullptr;  // no memory: the old block stays with its owner
    if (p) std::memcpy(q, p, size_t(oldSize < newSize ? oldSize : newSize));
    Free(p, oldSize);
    return q;
}

void SmallBlockAllocator::Compact() {
    for (auto& pool : pools_) pool.Compact();
}

SmallBlockAllocator& GetSmallBlockAllocator() {
    static SmallBlockAllocator* shared = new SmallBlockAllocator;
    return *shared;
}
