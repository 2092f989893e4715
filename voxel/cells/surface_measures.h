#pragma once
// Measures the voxel room sizes operations by (the mesh areas are in
// model_preview.h, the volume counts are members of VolumeObject).

#include <bit>
#include <cstdint>

namespace voxel {

// Set bits of all 32-bit values of a table (a UniHash of bit masks).
template <class Table>
int32_t CountMaskBits(const Table& table) {
    int32_t bits = 0;
    typename Table::Iterator it;
    table.Begin(it);
    while (const auto* v = table.NextValue(it)) bits += std::popcount(uint32_t(*v));
    return bits;
}

}  // namespace voxel
