#include "ClassEngine/unihash.h"

#include <cstdlib>

#include "ClassEngine/array_shelf.h"

namespace unihash_shelf {
namespace {

// Created on first use and never destroyed (see pool_shelf::Shelf). Every
// array on it is all null and came from calloc.
ArrayShelf& TheShelf() {
    static ArrayShelf* shelf = new ArrayShelf(kDefaultLimitBytes, std::free);
    return *shelf;
}

}  // namespace

// 128 KB of buckets, the size from which the heap maps each array afresh
// (and, under AddressSanitizer, poisons and unmaps it whole): the volume's
// dirty grids, cell table and upper octree levels, made and freed with
// every volume, and the texel grid's tile tables, made with every grid.
uint32_t MinBuckets() { return 16384; }

void* Take(size_t bytes) { return TheShelf().Take(bytes); }
bool Put(void* array, size_t bytes) { return TheShelf().Put(array, bytes); }
size_t HeldBytes() { return TheShelf().HeldBytes(); }
size_t SetLimitBytes(size_t limit) { return TheShelf().SetLimitBytes(limit); }

}  // namespace unihash_shelf
