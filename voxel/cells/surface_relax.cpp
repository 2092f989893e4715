// Gathering of the cells under the stroke with a margin, and the relaxation
// of the gathered surface: every vertex moves towards the mean of its
// neighbours, held back by its mask and its degree.
#include <cmath>

#include "paint/strokes/stroke_state.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/core/cell_set.h"
#include "voxel/cells/cell_walk.h"
#include "voxel/core/octree_descent.h"
#include "voxel/core/volume.h"

namespace voxel {

int GatherCellsDebugLevel = -1;

namespace {

// The relaxation weighs a vertex by how far its mask lies from 35000, the
// value at which nothing holds it back; 32768 or more away holds it fully.
constexpr float kFreeMask = 35000.0f;

// The cell-mesh mask says 0 for a free vertex, 1 for a hidden one and
// m/65535 of freezing above that. Seen on the relaxation's scale, a free
// vertex sits at 35000 and full freezing 32768 below it; a hidden vertex is
// never moved.
static float RelaxMaskOf(uint16_t freeze) {
    if (freeze == 0) return kFreeMask;
    if (freeze == 1) return kFreeMask - 65536.0f;
    return kFreeMask - 32768.0f * (float(freeze) / 65535.0f);
}
// A vertex that did not move keeps its direction through the normal rebuild.
constexpr float kKeepNormal = 1000000.0f;

struct NeighbourSum {
    float sum[3];
    float count;
};

// The cell's mesh ready for a surface edit: the stroke-start copy of its
// vertices and the zeroed per-vertex work buffer.
void PrepareMesh(CellMesh& mesh) {
    const int n = mesh.vertices.Count();
    if (n > 0 && mesh.referenceVertices.Count() == 0) mesh.vertices.CopyTo(mesh.referenceVertices);
    if (mesh.accumulators.Count() == 0 && n > 0) mesh.accumulators.AddValues(CellVertexAccumulator{{0, 0, 0, 0}}, n);
}

inline bool HasId(const CellMesh& mesh, int i) { return i < mesh.vertexIds.Count(); }
inline uint32_t IdOf(const CellMesh& mesh, int i) { return mesh.vertexIds[i] & kVertexIdMask; }

}  // namespace

void CellTriSet::GatherCells(VolumeObject& target, float margin) {
    weldTable.Free();
    cells.NValues = 0;
    volume = &target;
    DynArray<CellKey> found;
    DescendOctree(
        target,
        [margin](const VolumeBox& b) {
            const comms::cVec3 lo(b.min[0] - margin, b.min[1] - margin, b.min[2] - margin);
            const comms::cVec3 hi(b.max[0] + margin, b.max[1] + margin, b.max[2] + margin);
            return paint::StrokeTouchesBox(paint::BrushPath, lo, hi);
        },
        false, GatherCellsDebugLevel, found);
    for (int n = 0; n < found.Count(); ++n) {
        const CellKey c = found[n];
        VoxelCell* cell = target.GetCell(c.x, c.y, c.z, false, true);
        if (!cell || !cell->mesh) continue;
        PrepareMesh(*cell->mesh);
        cells.Add(CellSetEntry{cell, c.x, c.y, c.z});
        target.MarkCellChanged(c.x, c.y, c.z, true, false);
    }
}

int CellTriSet::RelaxPasses(float amount) {
    const float r = float(double(amount) - 0.49999999999);
    if (!(r < 1e6f)) return r > 0 ? 1000001 : 1;  // NaN or absurd: one pass, or the cap
    const float rounded = std::nearbyint(r);      // halves to even
    return rounded < 0 ? 1 : int(rounded) + 1;
}

void CellTriSet::Relax(float amount, float tangentFactor, const UniHash<uint32_t, UniNoValue>* filter) {
    if (!volume || cells.Count() == 0) return;
    int passes = RelaxPasses(amount);
    if (passes > 1000) passes = 1000;
    volume->AssignVertexIds();
    UniHash<uint32_t, NeighbourSum> sums(uint32_t(300u * uint32_t(cells.Count()) + 3u));
    const NeighbourSum zero{{0, 0, 0}, 0};
    for (int pass = 0; pass < passes; ++pass) {
        if (pass == 0)
            for (int i = 0; i < cells.Count(); ++i) volume->GetCell(cells[i].x, cells[i].y, cells[i].z, false, true);
        for (int i = 0; i < cells.Count(); ++i) {
            CellMesh* mesh = cells[i].cell ? cells[i].cell->mesh : nullptr;
            if (!mesh) continue;
            const int n = mesh->vertices.Count();
            const int corners = mesh->indices.Count() / 3 * 3;
            const uint16_t* tri = mesh->indices.Data();
            for (int t = 0; t < corners; t += 3)
                for (int k = 0; k < 3; ++k) {
                    const int a = tri[t + k], b = tri[t + (k + 1) % 3];
                    if (a >= n || b >= n || !HasId(*mesh, a)) continue;
                    const uint32_t id = IdOf(*mesh, a);
                    if (filter && !filter->Get(id)) continue;
                    NeighbourSum* s = sums.Get(id, 0, false);
                    if (!s) s = sums.Add(id, zero);
                    const float* p = mesh->vertices[b].position;
                    s->sum[0] += p[0], s->sum[1] += p[1], s->sum[2] += p[2];
                    s->count += 1;
                }
        }
        for (int i = 0; i < cells.Count(); ++i) {
            CellMesh* mesh = cells[i].cell ? cells[i].cell->mesh : nullptr;
            if (!mesh) continue;
            for (int j = 0; j < mesh->vertices.Count(); ++j) {
                CellVertex& v = mesh->vertices[j];
                const NeighbourSum* s = HasId(*mesh, j) ? sums.Get(IdOf(*mesh, j)) : nullptr;
                comms::cVec3 normal(v.normal[0], v.normal[1], v.normal[2]);
                const float len = normal.Length();
                const bool usable = len > 0 && std::isfinite(len);
                float f = 0;
                comms::cVec3 d(0, 0, 0);
                if (s && s->count > 0) {
                    const comms::cVec3 avg(s->sum[0] / s->count, s->sum[1] / s->count, s->sum[2] / s->count);
                    d = avg - comms::cVec3(v.position[0], v.position[1], v.position[2]);
                    if (usable) {
                        const comms::cVec3 unit = normal * (1.0f / len);
                        d -= unit * (tangentFactor * unit.Dot(d));
                    }
                    float x = std::fabs(RelaxMaskOf(v.freeze) - kFreeMask) / 32768.0f;
                    x = x < 0 ? 0 : x > 1 ? 1 : x;
                    float w = 1.1f * (1 - x * x);
                    if (w > 1) w = 1;
                    w *= w;
                    const float g = s->count < 4 ? 1.0f : 4.0f / s->count;
                    f = w * g;
                }
                if (f > 0 && std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z)) {
                    for (int k = 0; k < 3; ++k) v.position[k] += d[k] * f;
                    v.normal[0] = v.normal[1] = v.normal[2] = 0;
                } else if (usable) {
                    const float m = kKeepNormal / len;
                    for (int k = 0; k < 3; ++k) v.normal[k] *= m;
                } else {
                    v.normal[0] = v.normal[1] = v.normal[2] = 0;
                }
            }
        }
        sums.Clear();
        RecomputeCellNormals(*this, false);
        WeldCellBorders(*this);
    }
}

}  // namespace voxel
