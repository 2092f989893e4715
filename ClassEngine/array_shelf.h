#pragma once
// ArrayShelf: large blocks a container let go of, kept for the next one that
// asks for a block of the same byte size, instead of going back to the
// system and being faulted in afresh. Thread-safe (one mutex, taken only for
// these large blocks) and bounded: a block beyond the bound is released as
// before. Under AddressSanitizer a block on the shelf is poisoned, so a
// pointer kept into the container that let go of it is still caught.
//
// The UniHash tables keep their bucket arrays on one (unihash.h, all null on
// the shelf), the BlockPools their element blocks on another (below).

#include <cstddef>
#include <mutex>

class ArrayShelf {
public:
    static constexpr int kMaxBlocks = 64;

    // release frees a block the shelf does not keep (or lets go of).
    ArrayShelf(size_t limitBytes, void (*release)(void*)) : limit_(limitBytes), release_(release) {}
    ArrayShelf(const ArrayShelf&) = delete;
    ArrayShelf& operator=(const ArrayShelf&) = delete;

    // A block of exactly `bytes` bytes, the last one put, or null.
    void* Take(size_t bytes);
    // Keeps the block; false (the block is the caller's still) when the
    // shelf has no room for it.
    bool Put(void* block, size_t bytes);
    size_t HeldBytes();
    // Sets the bound, releasing the blocks beyond it, the oldest first;
    // returns the old bound.
    size_t SetLimitBytes(size_t limit);

private:
    void RemoveAt(int i);

    std::mutex lock_;
    void* blocks_[kMaxBlocks] = {};
    size_t bytes_[kMaxBlocks] = {};
    int count_ = 0;
    size_t held_ = 0;
    size_t limit_;
    void (*release_)(void*);
};

// The BlockPools' shelf: blocks of at least kMinBytes.
namespace pool_shelf {
constexpr size_t kMinBytes = size_t(128) << 10;
constexpr size_t kDefaultLimitBytes = size_t(32) << 20;
ArrayShelf& Shelf();
}  // namespace pool_shelf
