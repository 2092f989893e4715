// The lattice key, the staged mesh, the shared voxelizer and the surface
// weld record.
#include "voxel/settings/voxelizer_records.h"

#include <cmath>

namespace voxel {

MeshVoxelizer SharedVoxelizer;
StagedMesh TheStagedMesh;

namespace {

int16_t LatticeCoordinate(float v, float scale) {
    // The rounding the lattice tables were built with: half a unit up, just
    // under half a unit down, then the nearest integer with ties to even.
    const float up = v * scale + 0.5f;
    const float r = float(double(up) - 0.49999999999);
    if (!std::isfinite(r)) return 0;
    return int16_t(uint16_t(uint32_t(int32_t(std::lrint(std::fmax(std::fmin(r, 2.0e9f), -2.0e9f))))));
}

}  // namespace

LatticeKey LatticeKey::FromPoint(const float v[3], float scale) {
    LatticeKey k;
    k.x = LatticeCoordinate(v[0], scale);
    k.y = LatticeCoordinate(v[1], scale);
    k.z = LatticeCoordinate(v[2], scale);
    k.w = 0;
    return k;
}

uint32_t LatticeKey::Hash() const {
    const auto u = [](int16_t c) { return uint32_t(int32_t(c)); };
    return u(w) + (u(y) << 14) + (u(z) << 24) + (u(x) << 4);
}

void StagedMesh::Release() {
    table.Free();
    items.Free();
    extra.Free();
    savedPositions.Free();
    indices.Free();
}

void SurfaceWeld::Release() {
    vertices.Free();
    byEdge.Free();
    cellCodes.Free();
    cellIndices.Free();
    byId.Free();
}

}  // namespace voxel
