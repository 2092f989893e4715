// Freeze amounts in the surface-mode patch: the brush that smooths and
// spreads the freeze of the gathered vertices inside a sphere, and the
// gathering of the patch from a cell mask.
#include <cmath>
#include <cstring>

#include "ClassEngine/unihash.h"
#include "comms/core/math.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/core/surface_dab.h"
#include "voxel/settings/tables.h"
#include "voxel/core/volume.h"

namespace voxel {

namespace {

// Reads the freeze amounts of a patch out of cell meshes and writes smoothed amounts back into
// both. An amount is held twice: as the mask of a patch record, and in the length of the mesh
// normal, where 1 means unfrozen. GatherMarkedCells starts a patch afresh from marked cells, and
// SmoothFreezeInSphere works on what has been gathered, adding the rest of a cell that is only
// partly there. Vertices are looked up and added by their index in the cell alone, so
// SetCurrentCell has to come before those calls.
inline comms::cVec3 Vec(const float* p) { return {p[0], p[1], p[2]}; }

// Grid of 4 units: each coordinate / 4 rounded to the nearest integer.
int16_t GridCoordinate(float v) { return int16_t(std::lround(double(v) / 4.0)); }
// Two coordinates less than 4 apart round to the same or adjoining grid numbers, which is what
// lets a lookup stop at 27 keys. Halves round away from zero, so 6 gives 2 and -6 gives -2. The
// fourth part stays 0 here and in the lookup, or the keys would not match.
UniPackedKey GridKey(const comms::cVec3& p) {
    return UniPackedKey(GridCoordinate(p.x), GridCoordinate(p.y), GridCoordinate(p.z), 0);
}

// Fields not set here start at zero, and the 12 bytes are the three floats of each vector.
SurfaceDabVertex RecordOf(const CellVertex& v, uint32_t mask) {
    SurfaceDabVertex r{};
    std::memcpy(r.position, v.position, 12);
    std::memcpy(r.normal, v.normal, 12);
    r.mask = mask;
    return r;
}

// Keeps the direction and replaces the length, which carries the freeze amount.
void NormaliseTo(float* normal, float length) {
    comms::cVec3 n = Vec(normal);
    n.Normalize();
    n *= length;
    normal[0] = n.x, normal[1] = n.y, normal[2] = n.z;
}

}  // namespace

// Pass 0 copies the frozen vertices into the grid and pass 1 writes the new amounts. The averages
// therefore read the values from before the stroke, whatever the order of the cells.
void SurfaceDabPatch::SmoothFreezeInSphere(float cx, float cy, float cz, float r, float s, VolumeObject& volume) {
    // Non-finite values must go no further, because they are cast to cell numbers below, and r is
    // a divisor.
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(cz) || !std::isfinite(r) || !std::isfinite(s) ||
        !(r > 0))
        return;
    const comms::cVec3 c(cx, cy, cz);
    // Wider than the brush, since a vertex just inside the sphere also averages sources up to 4
    // units away, outside it.
    const float reach2 = (r + 8) * (r + 8);
    int32_t lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        // With c = 20 and r = 10 this gives floor(6 / 8) - 2 = -2, and the upper end is floor(34 /
        // 8) + 2 = 6.
        lo[k] = int32_t(std::floor((c[k] - r - 4) / 8)) - 2;
        hi[k] = int32_t(std::floor((c[k] + r + 4) / 8)) + 2;
    }
    // Position (x, y, z) and mask of the frozen gathered vertices.
    UniHash<UniPackedKey, comms::cVec4, 512> grid(3517);
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t x = lo[0]; x <= hi[0]; ++x)
            for (int32_t y = lo[1]; y <= hi[1]; ++y)
                for (int32_t z = lo[2]; z <= hi[2]; ++z) {
                    VoxelCell* cell = volume.GetCell(x, y, z, false, true);
                    if (!cell || !cell->mesh) continue;
                    CellMesh& mesh = *cell->mesh;
                    SetCurrentCell(&volume, cell, x, y, z);
                    bool touched = false;
                    bool partly = false;
                    for (int m = 0; m < mesh.vertices.Count(); ++m) {
                        SurfaceDabVertex* g = FindGatheredVertex(m);
                        if (!g) {
                            partly = true;
                            continue;
                        }
                        if (g->mask == 0 || Vec(mesh.vertices[m].position).DistanceSq(c) > reach2) continue;
                        touched = true;
                        if (pass == 0)
                            grid.Add(GridKey(Vec(g->gathered)),
                                     comms::cVec4(g->position[0], g->position[1], g->position[2], float(g->mask)));
                    }
                    // Freeze spreads only within cells that hold a frozen gathered vertex in reach
                    // when their turn comes; other cells keep their normals.
                    if (pass == 0 || !touched) continue;

                    cells.Replace(KeyOf(x, y, z), 1u);
                    if (partly) {
                        for (int m = 0; m < mesh.vertices.Count(); ++m)
                            AddVertex(m, RecordOf(mesh.vertices[m], FreezeFromNormalLength(mesh.vertices[m].normal)));
                        // The triangles follow once all vertices of the cell have records, so that
                        // each corner can be found.
                        const int n = mesh.vertices.Count();
                        const int corners = mesh.indices.Count() / 3 * 3;
                        for (int t = 0; t < corners; t += 3) {
                            const uint16_t* tri = mesh.indices.Data() + t;
                            if (tri[0] >= n || tri[1] >= n || tri[2] >= n) continue;
                            for (int k = 0; k < 3; ++k) {
                                const SurfaceDabVertex* g = FindGatheredVertex(tri[k]);
                                // The record's index is its distance from the start of the array.
                                // The pointer is looked up afresh because the additions above may
                                // have moved the array.
                                triangles.Add(int32_t(g - vertices.Values));
                            }
                        }
                    }
                    for (int o = 0; o < mesh.vertices.Count(); ++o) {
                        SurfaceDabVertex* g = FindGatheredVertex(o);
                        CellVertex& v = mesh.vertices[o];
                        const comms::cVec3 p = Vec(v.position);
                        if (!g) continue;
                        const float d = p.Distance(c);
                        if (!(d < r)) continue;
                        const float t = d / r;
                        // Full strength s at the centre, falling smoothly to 0 at the rim; halfway
                        // out it is 0.75 * 0.75 * s = 0.5625 s.
                        const float f = (1 - t * t) * (1 - t * t) * s;
                        const UniPackedKey key = GridKey(p);
                        float total = 0, weighted = 0;
                        for (int dx = -1; dx <= 1; ++dx)
                            for (int dy = -1; dy <= 1; ++dy)
                                for (int dz = -1; dz <= 1; ++dz) {
                                    const UniPackedKey near(int16_t(key.s[0] + dx), int16_t(key.s[1] + dy),
                                                            int16_t(key.s[2] + dz), 0);
                                    UniHash<UniPackedKey, comms::cVec4, 512>::Iterator it;
                                    grid.BeginKey(near, it);
                                    while (const comms::cVec4* e = grid.NextValue(it)) {
                                        const float d2 = p.DistanceSq(comms::cVec3(e->x, e->y, e->z));
                                        if (!(d2 < 16)) continue;
                                        // Only frozen vertices are in the grid, so unfrozen
                                        // neighbours do not pull the average down. This is how
                                        // freeze spreads.
                                        total += 16 - d2;
                                        weighted += (16 - d2) * e->w;
                                    }
                                }
                        // Without a frozen source within 4 units the vertex keeps its amount, and
                        // the division below is avoided.
                        if (!(total > 0)) continue;
                        // An unfrozen vertex whose only source has 40000, at half the radius with
                        // s = 1, gets 40000 * 0.5625 = 22500, and its normal the length 1 + 22500
                        // / 65536 = 1.343.
                        const float blended = weighted / total * f + float(g->mask) * (1 - f);
                        g->mask = blended <= 0 ? 0u : blended >= 65535 ? 65535u : uint32_t(blended);
                        NormaliseTo(v.normal, 1 + blended / 65536.0f);
                    }
                    volume.MarkCellChanged(x, y, z, true, false);
                }
    }
}

// The old patch is dropped first, so without an owner the result is an empty patch.
void SurfaceDabPatch::GatherMarkedCells(const CellMask& mask, bool backup, bool onlyFrozen) {
    Clear();
    VolumeObject* volume = owner;
    if (!volume) return;
    CellBitTable::Iterator it;
    mask.words.Begin(it);
    while (auto* word = mask.words.NextNode(it)) {
        for (int bit = 0; bit < 32; ++bit) {
            if (!((word->value >> bit) & 1u)) continue;
            // A word covers 32 cells along x. Word 2 with bit 3 is cell 67; word -1 with bit 31 is
            // -32 + 31 = -1.
            const int32_t x = WrapAdd(int32_t(word->key.k1 << 5), bit);
            const int32_t y = int32_t(word->key.k2), z = int32_t(word->key.k3);
            VoxelCell* cell = volume->GetCell(x, y, z, false, backup);
            if (!cell || !cell->mesh) continue;
            CellMesh& mesh = *cell->mesh;
            if (onlyFrozen) {
                bool frozen = false;
                for (int j = 0; j < mesh.vertices.Count() && !frozen; ++j)
                    frozen = Vec(mesh.vertices[j].normal).LengthSq() > 1.0001f;
                if (!frozen) continue;
            }
            SetCurrentCell(volume, cell, x, y, z);
            cells.Replace(KeyOf(x, y, z), 1u);
            const int n = mesh.vertices.Count();
            // Triangles are numbered from here, which relies on each AddVertex call below
            // appending one record, in vertex order.
            const int first = vertices.Count();
            for (int j = 0; j < n; ++j)
                AddVertex(j, RecordOf(mesh.vertices[j], FreezeFromNormalLength(mesh.vertices[j].normal)));
            const int corners = mesh.indices.Count() / 3 * 3;
            for (int t = 0; t < corners; t += 3) {
                const uint16_t* tri = mesh.indices.Data() + t;
                if (tri[0] >= n || tri[1] >= n || tri[2] >= n) continue;
                for (int k = 0; k < 3; ++k) triangles.Add(int32_t(first + tri[k]));
            }
        }
    }
}

}  // namespace voxel
