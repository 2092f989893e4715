#pragma once
// Volumes filled from a function of the lattice point: every cell of a box of
// cells gets all 729 samples (its shared borders included), then its sign
// flags from CompactIfUniform.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "voxel/core/volume.h"

namespace voxel::testing {

using LatticeField = std::function<uint16_t(int32_t x, int32_t y, int32_t z)>;

inline void FillCells(VolumeObject& v, int x0, int x1, int y0, int y1, int z0, int z1, const LatticeField& f) {
    for (int cz = z0; cz <= z1; ++cz)
        for (int cy = y0; cy <= y1; ++cy)
            for (int cx = x0; cx <= x1; ++cx) {
                VoxelCell* c = v.GetCell(cx, cy, cz, true);
                c->EnsureSamples(kAllocateSamples | kFillSamples, false);
                for (int k = 0; k < 9; ++k)
                    for (int j = 0; j < 9; ++j)
                        for (int i = 0; i < 9; ++i)
                            c->samples[i + 9 * (j + 9 * k)] = f(cx * 8 + i, cy * 8 + j, cz * 8 + k);
                c->CompactIfUniform(false, false);
            }
}

// Density of a ball: 0.5 (the surface) at distance r from the centre, a ramp
// of 4 lattice units across.
inline LatticeField Ball(float cx, float cy, float cz, float r) {
    return [=](int32_t x, int32_t y, int32_t z) {
        const float dx = float(x) - cx, dy = float(y) - cy, dz = float(z) - cz;
        const float d = r - std::sqrt(dx * dx + dy * dy + dz * dz);
        return uint16_t(std::clamp(d / 4 + 0.5f, 0.0f, 1.0f) * 65535);
    };
}

// The box of cells filled from the field, then every one polygonised.
inline void PolygoniseCells(VolumeObject& v, int x0, int x1, int y0, int y1, int z0, int z1, const LatticeField& f) {
    FillCells(v, x0, x1, y0, y1, z0, z1, f);
    for (int z = z0; z <= z1; ++z)
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) v.PolygoniseCell(x, y, z);
}

// Cells lo .. hi on each axis filled from the field and polygonised, then
// the volume's vertices numbered.
inline void PolygoniseField(VolumeObject& v, int lo, int hi, const LatticeField& f) {
    PolygoniseCells(v, lo, hi, lo, hi, lo, hi, f);
    v.AssignVertexIds();
}

// Every cell's lattice samples, by cell key, to compare a volume before
// and after an edit.
using CellKey3 = std::tuple<int, int, int>;
using CellSampleMap = std::map<CellKey3, std::vector<uint16_t>>;
inline CellSampleMap CellSamples(VolumeObject& v) {
    CellSampleMap out;
    ForEachVolumeCell(v, [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
        std::vector<uint16_t>& s = out[{x, y, z}];
        for (int i = 0; i < kSamplesPerCell; ++i) s.push_back(c->SampleAt(i));
    });
    return out;
}

}  // namespace voxel::testing
