#pragma once
// The hash tables of the voxel code: the bucket counts their owners build
// them with, the table kinds by key, value and nodes per block, and the
// cell-bit set CellMask. Every kind is an instance of UniHash; owners name
// their tables with these kinds and counts.

#include <cstdint>

#include "ClassEngine/unihash.h"
#include "comms/core/math.h"

namespace voxel {

// ---- bucket counts

constexpr uint32_t kTableBuckets = 3517;          // the common count of most voxel tables
constexpr uint32_t kChangedCellBuckets = 62144;   // changed-cell grids of a volume (then set to 65536)
constexpr uint32_t kCellTableBuckets = 126213;    // the cell table of a volume
constexpr uint32_t kCellStoreBuckets = 43261;     // the cell-store record of a volume:
constexpr uint32_t kCellStoreBuckets2 = 33461;    //   its first and second table
constexpr uint32_t kRasterPairBuckets = 1067967;  // two keys, 8-byte values of the geometric rasteriser
constexpr uint32_t kRasterEdgeBuckets = 567967;   // two keys, 20-byte values of the geometric rasteriser
constexpr uint32_t kBooleanMeshBuckets = 1234567; // the boolean engine's working mesh and triangle store
constexpr uint32_t kVertexGridBuckets = 1234579;  // the vertex grid of the voxel tool's vertex pass
constexpr uint32_t kCellMaskBuckets = 42589;      // cell-bit sets
constexpr uint32_t kSinglePassBuckets = 1024;     // two keys, 20-byte values of one voxel pass

// ---- table kinds

// Three keys, a 32-bit value, blocks of 512: the voxel tool's table that
// the voxel undo record stores (Serialize: a u32 count, then 16-byte
// entries a, b, c, value), and tables of the volume core, data and
// extensions.
using CellWordTable = UniHash<UniKey3, uint32_t, 512>;
// Three keys, a 32-bit value, blocks of 1024: the changed-cell sets of a
// volume, the surface refresh and the vertex pass's grid.
using ChangedCellTable = UniHash<UniKey3, uint32_t, 1024>;
// Three shifted keys, a word of 32 cell bits, blocks of 256.
using CellBitTable = UniHash<UniKey3Shifted, uint32_t, 256>;
// Cell keys (16-bit y and z), a 32-bit value, blocks of 512 or 1024.
using CellKeyTable = UniHash<UniCellKey, uint32_t, 512>;
using CellKeyTable1024 = UniHash<UniCellKey, uint32_t, 1024>;
// Packed keys, a 32-bit value, blocks of 2048.
using PackedKeyTable = UniHash<UniPackedKey, uint32_t, 2048>;
// Packed keys, four floats, blocks of 512. Its Set is AddUnique: a node of
// the key whose four floats compare equal (NaN never does) is rewritten,
// otherwise a node is appended; several values of one key may coexist.
using PackedPointTable = UniHash<UniPackedKey, comms::cVec4, 512>;

// ---- cell-bit set

// A set of cells as bits: the word under (x >> 5, y, z) holds the cells
// x = 32 * key + i in its bit i (x & 31). A new word enters at the head of
// its chain.
class CellMask {
public:
    explicit CellMask(uint32_t buckets = kCellMaskBuckets) : words(buckets) {}

    // False when the cell's word does not exist.
    bool Test(int32_t x, int32_t y, int32_t z) const {
        const uint32_t* w = words.Get(KeyOf(x, y, z));
        return w && ((*w >> (uint32_t(x) & 31u)) & 1u);
    }
    // Sets or clears the cell's bit, creating its word (0) when missing.
    void Set(int32_t x, int32_t y, int32_t z, bool on) {
        const UniKey3Shifted key = KeyOf(x, y, z);
        uint32_t* w = words.Get(key);
        if (!w) w = words.PushFront(key, 0u);
        const uint32_t bit = 1u << (uint32_t(x) & 31u);
        *w = on ? (*w | bit) : (*w & ~bit);
    }
    // Releases the words, keeping the bucket count.
    void Free() { words.Free(); }

    static UniKey3Shifted KeyOf(int32_t x, int32_t y, int32_t z) {
        return UniKey3Shifted(uint32_t(x >> 5), uint32_t(y), uint32_t(z));
    }

    CellBitTable words;
};

// Sets in destination the 27 cells around every cell set in source.
inline void DilateCellMask(const CellMask& source, CellMask& destination) {
    CellBitTable::Iterator it;
    source.words.Begin(it);
    while (auto* node = source.words.NextNode(it)) {
        const uint32_t bits = node->value;
        if (!bits) continue;
        const int32_t x0 = int32_t(node->key.k1) * 32, y = int32_t(node->key.k2), z = int32_t(node->key.k3);
        for (int i = 0; i < 32; ++i) {
            if (!((bits >> i) & 1u)) continue;
            for (int dz = -1; dz <= 1; ++dz)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) destination.Set(x0 + i + dx, y + dy, z + dz, true);
        }
    }
}

}  // namespace voxel
