#include "ClassEngine/array_shelf.h"

#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUIL_SHELF_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(QUIL_SHELF_ASAN)
#define QUIL_SHELF_ASAN 1
#endif
#ifdef QUIL_SHELF_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

void Poison(void* p, size_t n) {
#ifdef QUIL_SHELF_ASAN
    ASAN_POISON_MEMORY_REGION(p, n);
#else
    (void)p;
    (void)n;
#endif
}

void Unpoison(void* p, size_t n) {
#ifdef QUIL_SHELF_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
    (void)p;
    (void)n;
#endif
}

void ReleaseWithDelete(void* p) { ::operator delete(p); }

}  // namespace

void ArrayShelf::RemoveAt(int i) {
    held_ -= bytes_[i];
    --count_;
    for (int j = i; j < count_; ++j) {
        blocks_[j] = blocks_[j + 1];
        bytes_[j] = bytes_[j + 1];
    }
}

void* ArrayShelf::Take(size_t bytes) {
    void* p = nullptr;
    {
        std::lock_guard<std::mutex> g(lock_);
        // The block put last: its pages are the likeliest to be cached still.
        for (int i = count_ - 1; i >= 0; --i)
            if (bytes_[i] == bytes) {
                p = blocks_[i];
                RemoveAt(i);
                break;
            }
    }
    if (p) Unpoison(p, bytes);
    return p;
}

bool ArrayShelf::Put(void* block, size_t bytes) {
    if (!block) return true;
    std::lock_guard<std::mutex> g(lock_);
    if (count_ == kMaxBlocks || held_ + bytes > limit_) return false;
    // Poisoned under the lock: a taker unpoisons only after taking it.
    Poison(block, bytes);
    blocks_[count_] = block;
    bytes_[count_] = bytes;
    ++count_;
    held_ += bytes;
    return true;
}

size_t ArrayShelf::HeldBytes() {
    std::lock_guard<std::mutex> g(lock_);
    return held_;
}

size_t ArrayShelf::SetLimitBytes(size_t limit) {
    std::lock_guard<std::mutex> g(lock_);
    const size_t old = limit_;
    limit_ = limit;
    while (count_ > 0 && held_ > limit) {
        void* p = blocks_[0];
        const size_t n = bytes_[0];
        RemoveAt(0);
        Unpoison(p, n);
        release_(p);
    }
    return old;
}

namespace pool_shelf {
// Created on first use and never destroyed, as the shelves below: pools and
// tables with static lifetime may be freed after the other statics are gone.
// The blocks stay reachable from here, so the leak checker does not count
// them as lost.
ArrayShelf& Shelf() {
    static ArrayShelf* shelf = new ArrayShelf(kDefaultLimitBytes, ReleaseWithDelete);
    return *shelf;
}
}  // namespace pool_shelf
