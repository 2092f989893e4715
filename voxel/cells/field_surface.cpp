// The marching-cubes tracker of a field's zero level.
#include "voxel/cells/field_surface.h"

#include <cmath>
#include <vector>

#include "ClassEngine/unihash.h"
#include "voxel/extensions/csg_mesh.h"
#include "voxel/brush/marching_cubes.h"
#include "voxel/surface/keys.h"
#include "voxel/core/volume.h"

namespace voxel {

namespace {

using comms::cVec3;

constexpr int kSeedTries = 10000;
// The tracker stops growing past this many cells (a field without a bounded
// level inside a huge box).
constexpr int kMaxTrackedCells = 4000000;

struct GridCell {
    int32_t x, y, z;
};

// Floors by rounding to nearest: 2.7 becomes 2.2 and gives 2, -0.3 becomes -0.8 and gives -1. The
// shift stops just short of a half because nearbyint, in the default rounding mode, sends ties to
// the even number: 3.0 less exactly 0.5 would land on 2.
inline int32_t RoundDown(float v) { return int32_t(std::nearbyint(double(v) - 0.49999999999)); }

inline bool InBox(const cVec3& p, const cVec3& lo, const cVec3& hi) {
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

// The upper limit is 32766 because the far corners of a cell lie one step further and are stored
// as int16_t in the tracker's edge keys.
inline bool FitsInt16(int32_t v) { return v >= -32767 && v <= 32766; }

}  // namespace

bool BuildFieldSurface(CsgMesh& target, const comms::cMat4& grid, FieldFunction f, const cVec3& boxMin,
                       const cVec3& boxMax, float scale) {
    if (!f) return true;
    comms::cMat4 toField;
    if (!comms::cMat4::Invert(grid, toField)) return true;
    auto fieldAt = [&](int32_t x, int32_t y, int32_t z) {
        cVec3 p{float(x), float(y), float(z)};
        TransformPoint(toField, p);
        return f(p);
    };
    auto corners = [&](const GridCell& c, float v[8]) {
        for (int k = 0; k < 8; ++k)
            v[k] = fieldAt(c.x + kCubeCornerOffset[k][0], c.y + kCubeCornerOffset[k][1], c.z + kCubeCornerOffset[k][2]);
    };

    // The seed.
    bool seeded = false;
    GridCell seed{0, 0, 0};
    for (int attempt = 0; attempt < kSeedTries && !seeded; ++attempt) {
        cVec3 p(boxMin.x + float(comms::RandomIntInRange(0, 32768)) * (boxMax.x - boxMin.x) / 32767.0f,
                boxMin.y + float(comms::RandomIntInRange(0, 32768)) * (boxMax.y - boxMin.y) / 32767.0f,
                boxMin.z + float(comms::RandomIntInRange(0, 32768)) * (boxMax.z - boxMin.z) / 32767.0f);
        TransformPoint(grid, p);
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
        const GridCell c{RoundDown(p.x), RoundDown(p.y), RoundDown(p.z)};
        if (!FitsInt16(c.x) || !FitsInt16(c.y) || !FitsInt16(c.z)) continue;
        float v[8];
        corners(c, v);
        bool above = false, below = false;
        for (float e : v) above = above || e > 0, below = below || e < 0;
        if (above && below) seeded = true, seed = c;
    }
    if (!seeded) return true;

    // The tracking.
    const MarchingCubesTables& tables = GetMarchingCubesTables();
    // target may already hold geometry. New vertices go behind this index, and the smoothing below
    // leaves the earlier ones alone.
    const int firstVertex = target.vertices.Count();
    // One vertex per lattice edge: a later cell that meets the same edge finds the index here,
    // which joins the triangles and lets the smoothing reach across cells.
    UniHash<LatticeEdge, int> vertexOfEdge(65536);
    UniHash<UniKey3, UniNoValue> visited(65536);
    std::vector<GridCell> list{seed};
    visited.Add(KeyOf(seed.x, seed.y, seed.z), UniNoValue{});
    // The list is the queue and grows while it is walked, so the cell is copied: push_back could
    // invalidate a reference. Cells enter visited when they are queued, so none is queued twice.
    for (size_t at = 0; at < list.size(); ++at) {
        const GridCell c = list[at];
        float v[8];
        corners(c, v);
        int index = 0;
        for (int k = 0; k < 8; ++k) {
            // Values close to zero move to the negative side: 0.000005 becomes -0.000095. A corner
            // on the level thus counts as inside, and the two ends of a crossed edge cannot be
            // equal, which keeps the division for t away from zero.
            if (std::fabs(v[k]) < 0.00001f) v[k] -= 0.0001f;
            if (v[k] < 0) index |= 1 << k;
        }
        if (index == 0 || index == 255) continue;
        bool newInside = false;
        int edgeVertex[12];
        for (int e = 0; e < 12; ++e) {
            edgeVertex[e] = -1;
            if (!(tables.edgeMask[index] & (1 << e))) continue;
            const int a = kCubeEdgeCorners[e][0], b = kCubeEdgeCorners[e][1];
            const int16_t pa[3] = {int16_t(c.x + kCubeCornerOffset[a][0]), int16_t(c.y + kCubeCornerOffset[a][1]),
                                   int16_t(c.z + kCubeCornerOffset[a][2])};
            const int16_t pb[3] = {int16_t(c.x + kCubeCornerOffset[b][0]), int16_t(c.y + kCubeCornerOffset[b][1]),
                                   int16_t(c.z + kCubeCornerOffset[b][2])};
            LatticeEdge key;
            key.FromPoints(pa, pb);
            if (const int* found = vertexOfEdge.Get(key)) {
                edgeVertex[e] = *found;
                continue;
            }
            const float t = v[a] / (v[a] - v[b]);
            cVec3 p(float(pa[0]) + t * float(pb[0] - pa[0]), float(pa[1]) + t * float(pb[1] - pa[1]),
                    float(pa[2]) + t * float(pb[2] - pa[2]));
            TransformPoint(toField, p);
            // Only a vertex made here counts, not one found in the map. A cell whose new vertices
            // all lie outside the box still emits its triangles but queues no neighbours, so the
            // surface can run slightly past the box.
            if (InBox(p, boxMin, boxMax)) newInside = true;
            const cVec3 q = p * scale;
            edgeVertex[e] = target.AddVertex(q.x, q.y, q.z, -1, 0, 0, 0);
            vertexOfEdge.Add(key, edgeVertex[e]);
        }
        // A row ends at a negative entry. The first two corners are swapped on output, which
        // reverses the table's winding.
        const int8_t* row = tables.triangles[index];
        for (int t = 0; t + 2 < 16 && row[t] >= 0; t += 3)
            target.AddTriangle(edgeVertex[row[t + 1]], edgeVertex[row[t]], edgeVertex[row[t + 2]], 0);
        if (!newInside || int(list.size()) >= kMaxTrackedCells) continue;
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (!dx && !dy && !dz) continue;
                    const GridCell n{c.x + dx, c.y + dy, c.z + dz};
                    if (!FitsInt16(n.x) || !FitsInt16(n.y) || !FitsInt16(n.z)) continue;
                    const UniKey3 key = KeyOf(n.x, n.y, n.z);
                    if (visited.Get(key)) continue;
                    visited.Add(key, UniNoValue{});
                    list.push_back(n);
                }
    }

    // Smoothing over the triangles, then the projection onto the level.
    const int count = target.vertices.Count() - firstVertex;
    if (count <= 0) return true;
    std::vector<cVec3> sum(size_t(count), cVec3(0, 0, 0));
    std::vector<float> weight(size_t(count), 0.0f);
    for (int t = 0; t < target.triangles.Count(); ++t) {
        const CsgTriangle& tri = target.triangles[t];
        if (tri.tag < 0) continue;
        cVec3 corner[3];
        bool ours = true;
        for (int k = 0; k < 3; ++k) {
            const int i = tri.corners[k] - firstVertex;
            if (i < 0 || i >= count) ours = false;
            else corner[k] = target.vertices[tri.corners[k]].position;
        }
        if (!ours) continue;
        // Each corner receives the sum of all three, itself included. In a closed fan of six
        // triangles a vertex gets itself six times and each neighbour twice, out of a weight of
        // 18: a third of itself and a ninth of each neighbour. Positions change only after this
        // loop, so no average sees a moved vertex.
        const cVec3 all = corner[0] + corner[1] + corner[2];
        for (int k = 0; k < 3; ++k) {
            const size_t i = size_t(tri.corners[k] - firstVertex);
            sum[i] = sum[i] + all;
            weight[i] += 3;
        }
    }
    // The stored vertices carry scale, but f expects field space, so the projection works on
    // unscaled points. A zero scale cannot be undone and skips the projection.
    const float inv = scale != 0 ? 1.0f / scale : 0.0f;
    for (int i = 0; i < count; ++i) {
        CsgVertex& vertex = target.vertices[firstVertex + i];
        cVec3 p = weight[size_t(i)] > 0 ? sum[size_t(i)] * (1.0f / weight[size_t(i)]) : vertex.position;
        if (scale != 0) {
            p = p * inv;
            for (int step = 0; step < 2; ++step) {
                // The two samples lie one unit apart, so their difference is the slope without a
                // division. For f = x - 2 at x = 5, g is 1 and f is 3, and the step lands on 2. A
                // zero or non-finite gradient leaves the point where it is.
                const cVec3 g(f(p + cVec3(0.5f, 0, 0)) - f(p - cVec3(0.5f, 0, 0)),
                              f(p + cVec3(0, 0.5f, 0)) - f(p - cVec3(0, 0.5f, 0)),
                              f(p + cVec3(0, 0, 0.5f)) - f(p - cVec3(0, 0, 0.5f)));
                const float g2 = g.LengthSq();
                if (g2 > 0 && std::isfinite(g2)) p = p - g * (f(p) / g2);
            }
            p = p * scale;
        }
        // A non-finite result is dropped and the vertex keeps its marching-cubes position.
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) vertex.position = p;
    }
    return true;
}

}  // namespace voxel
