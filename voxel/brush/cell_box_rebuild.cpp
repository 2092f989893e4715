// The program-wide cell box octree filled with the world boxes of every
// triangle of the shown volumes, optionally after one smoothing pass of each
// volume's welded surface; and the ray test over those triangles.
#include <algorithm>
#include <cmath>
#include <vector>

#include "voxel/brush/cell_box_index.h"

#include "voxel/extensions/box_tree.h"
#include "voxel/core/extracted_mesh.h"
#include "voxel/core/mesh_convert.h"
#include "voxel/tool/spatial.h"
#include "voxel/core/surface_ray.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

// Transforms a copy, so the stored vertex stays in volume space. The boxes and the later ray test
// both go through here, which keeps them in the same world space.
comms::cVec3 ToWorld(const comms::cMat4& m, const float* p) {
    comms::cVec3 q(p[0], p[1], p[2]);
    TransformPoint(m, q);
    return q;
}

// All cells of a volume share one entry number; the mesh pointer stored with each item tells the
// cells apart. Cells without a mesh or without vertices add nothing.
void IndexVolumeCells(VolumeObject& volume, const comms::cMat4& m, int entry) {
    ForEachVolumeCell(volume, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (cell->mesh && cell->mesh->VertexCount() > 0) AddTriangleBoxes(*cell->mesh, m, entry);
    });
}

}  // namespace

void AddTriangleBoxes(const CellMesh& mesh, const comms::cMat4& m, int entry) {
    const int n = mesh.VertexCount();
    // Rounds down to whole triangles: 8 indices give 6 corners, so the loop never reads past the
    // list.
    const int corners = mesh.indices.Count() / 3 * 3;
    // The reference holds the entry above bit 20 and the triangle below it.
    if (entry > kMaxRayInstance) return;
    for (int t = 0; t < corners && t < kRayTrianglePositionLimit; t += 3) {
        const int a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        // A triangle naming a vertex beyond the mesh is left out, while t still advances by 3, so
        // the references of later triangles keep matching their place in the index list.
        if (a >= n || b >= n || c >= n) continue;
        const comms::cVec3 p[3] = {ToWorld(m, mesh.vertices[a].position), ToWorld(m, mesh.vertices[b].position),
                                   ToWorld(m, mesh.vertices[c].position)};
        TriangleBox item{};
        for (int axis = 0; axis < 3; ++axis) {
            float lo = p[0][axis], hi = p[0][axis];
            for (int k = 1; k < 3; ++k) lo = std::fmin(lo, p[k][axis]), hi = std::fmax(hi, p[k][axis]);
            // Each side grows by 1/32 of the box's extent on that axis: an extent of 3.2 gains 0.1
            // at both ends, giving a half size of 1.7. An axis on which the triangle is flat gains
            // nothing and keeps half size 0.
            const float grow = (hi - lo) / 32.0f;
            lo -= grow, hi += grow;
            item.centre[axis] = (lo + hi) * 0.5f;
            item.halfSize[axis] = (hi - lo) * 0.5f;
        }
        // The item only points at the mesh, so the mesh has to stay alive and in place for as long
        // as the index is used.
        item.mesh = &mesh;
        // t is the position of the first corner, not the triangle's number. Entry 3 with t = 6
        // gives 3 * 1048576 + 6 = 3145734, which CastRayThroughCellBoxes splits again.
        item.reference = entry * (1 << 20) + t;
        CellBoxes.items.Add(item);
        ++CellBoxes.itemCount;
    }
}


// Works in three stages: weld the cell meshes into one surface and record where each vertex went,
// compute smoothed positions and normals on the welded surface, then write them back through the
// map. Copies of a border vertex that were welded together receive the same position, so the
// smoothing opens no gap between cells.
void SmoothAndIndexVolume(int entry) {
    if (entry < 0 || entry >= VisibleInstances.Count()) return;
    const VolumeInstance& e = VisibleInstances[entry];
    if (!e.volume) return;
    VolumeObject& volume = *e.volume;
    ExtractedMesh welded;
    DynArray<int32_t> map;  // cell-mesh vertex, cell by cell, -> welded vertex
    comms::cMat4 identity;
    // The identity matrix, because the results are written straight back into the cell vertices;
    // the entry's own transform is applied only when the triangles are indexed.
    identity.SetIdentity();
    ForEachVolumeCell(volume, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        if (cell->mesh && cell->mesh->vertices.Count() > 0)
            AppendCellMesh(&volume, x, y, z, &cell->mesh, welded, identity, &map);
    });
    const int nv = welded.positions.count;
    std::vector<comms::cVec3> sum(size_t(nv), comms::cVec3(0, 0, 0)), normal(size_t(nv), comms::cVec3(0, 0, 0));
    std::vector<int> count(size_t(nv), 0);
    for (int t = 0; t + 2 < welded.indices.count; t += 3) {
        const int k[3] = {welded.indices[t] & kCornerIndexMask, welded.indices[t + 1] & kCornerIndexMask,
                          welded.indices[t + 2] & kCornerIndexMask};
        if (k[0] >= nv || k[1] >= nv || k[2] >= nv) continue;
        const comms::cVec3 &a = welded.positions[k[0]], &b = welded.positions[k[1]], &c = welded.positions[k[2]];
        // Left unnormalised on purpose of weighting: its length is twice the triangle's area, so
        // large triangles turn the vertex normal more than small ones.
        const comms::cVec3 f = comms::cVec3::Cross(c - a, b - a);
        const comms::cVec3 s = a + b + c;
        for (int j : k) {
            // Every triangle adds all three of its corners to each of them. In a closed fan of 6
            // triangles the count is 18: the centre vertex enters 6 times and each of its 6
            // neighbours twice, so the mean is 1/3 centre and 1/9 each neighbour.
            sum[size_t(j)] = sum[size_t(j)] + s;
            count[size_t(j)] += 3;
            normal[size_t(j)] = normal[size_t(j)] + f;
        }
    }
    std::vector<comms::cVec3> moved(size_t(nv), comms::cVec3(0, 0, 0));
    for (int v = 0; v < nv; ++v) {
        comms::cVec3 n = normal[size_t(v)];
        const float len = n.Length();
        // A zero sum stays a zero normal, and the vertex then moves to the plain mean, as there is
        // no normal part to take away.
        if (len > 0) n = n / len;
        normal[size_t(v)] = n;
        const comms::cVec3 p = welded.positions[v];
        moved[size_t(v)] = p;
        // A vertex used by no triangle has no mean and stays where it is.
        if (count[size_t(v)] > 0) {
            const comms::cVec3 m = sum[size_t(v)] / float(count[size_t(v)]);
            // Takes the normal part out of the move, so the surface is evened out without sinking.
            // With p = (0, 0, 0), n = (0, 0, 1) and m = (0.2, 0, 0.5) the vertex goes to (0.2, 0,
            // 0).
            moved[size_t(v)] = m - n * (m - p).Dot(n);
        }
    }
    // Runs on across the cells and is the position in map. This walk must visit the same cells in
    // the same order and skip the same empty meshes as the welding walk, or vertices would receive
    // the positions of others.
    int next = 0;
    ForEachVolumeCell(volume, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        CellMesh* mesh = cell->mesh;
        if (!mesh || mesh->vertices.Count() == 0) return;
        // Has to come before the loop below, which overwrites the vertices.
        mesh->vertices.CopyTo(mesh->baseVertices);
        for (int i = 0; i < mesh->vertices.Count() && next < map.Count(); ++i, ++next) {
            const int w = map[next];
            if (w < 0 || w >= nv) continue;
            CellVertex& cv = mesh->vertices[i];
            for (int a = 0; a < 3; ++a) {
                cv.position[a] = moved[size_t(w)][a];
                cv.normal[a] = normal[size_t(w)][a];
            }
        }
    });
    // Indexed only after the write-back, so the boxes enclose the moved triangles.
    IndexVolumeCells(volume, e.transform, entry);
}

void RebuildCellBoxOctree(bool smooth, bool force) {
    ClearCellBoxOctree();
    ClearCellBoxRayIndex();
    bool surface = false;
    for (int i = 0; i < VisibleInstances.Count(); ++i) {
        const VolumeInstance& e = VisibleInstances[i];
        // One visible surface-mode volume is enough to go on; the passes below then take every
        // entry that has a volume, whatever its mode.
        if (e.branch && e.branch->Visible && e.volume && e.volume->surfaceMode) surface = true;
    }
    if (!surface && !force) {
        CellBoxes.size = 0;
        CellBoxes.built = 0;
        return;
    }
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (int i = 0; i < VisibleInstances.Count(); ++i) {
        const VolumeInstance& e = VisibleInstances[i];
        if (!e.volume) continue;
        ForEachVolumeCell(*e.volume, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
            const CellMesh* mesh = cell->mesh;
            if (!mesh || mesh->VertexCount() == 0) return;
            comms::cVec3 mean(0, 0, 0);
            for (int k = 0; k < mesh->VertexCount(); ++k)
                mean = mean + comms::cVec3(mesh->vertices[k].position[0], mesh->vertices[k].position[1],
                                           mesh->vertices[k].position[2]);
            // One point per cell mesh widens the box, so a scene with a single cell gives a box of
            // extent 0.
            mean = mean / float(mesh->VertexCount());
            TransformPoint(e.transform, mean);
            for (int a = 0; a < 3; ++a) lo[a] = std::fmin(lo[a], mean[a]), hi[a] = std::fmax(hi[a], mean[a]);
        });
    }
    float extent = 0;
    for (int a = 0; a < 3; ++a) {
        // The root box keeps the exact bounds and only size gets the 5 % margin: a largest extent
        // of 20 gives size 21.
        CellBoxes.centre[a] = (lo[a] + hi[a]) * 0.5f;
        CellBoxes.root.box.min[a] = lo[a];
        CellBoxes.root.box.max[a] = hi[a];
        extent = std::fmax(extent, hi[a] - lo[a]);
    }
    // An empty scene has an inverted box: its extent counts as 0.
    CellBoxes.size = extent > 0 ? 1.05f * extent : 1.0f;
    CellBoxes.itemCount = 0;
    for (int i = 0; i < VisibleInstances.Count(); ++i) {
        const VolumeInstance& e = VisibleInstances[i];
        if (!e.volume) continue;
        if (smooth) SmoothAndIndexVolume(i);
        else IndexVolumeCells(*e.volume, e.transform, i);
    }
    // Only the items are ready now; rays find nothing until BuildCellBoxRayIndex has made the
    // triangle tree from them.
    CellBoxes.built = 1;
}

// ---------------------------------------------------------------------------
// Ray test over the triangle tree of the surface ray index.

namespace {

// The ray parameter of the hit with triangle a b c (either side), with its
// barycentric u, v; false when it misses.
bool RayTriangle(const comms::cVec3& o, const comms::cVec3& d, const comms::cVec3& a, const comms::cVec3& b,
                 const comms::cVec3& c, float& t, float& u, float& v) {
    const comms::cVec3 e1 = b - a, e2 = c - a;
    const comms::cVec3 p = comms::cVec3::Cross(d, e2);
    const float det = e1.Dot(p);
    // A determinant near 0 means a ray parallel to the triangle or a triangle without area.
    // Testing the absolute value lets hits from both sides through.
    if (std::fabs(det) < 1e-20f) return false;
    const float inv = 1.0f / det;
    const comms::cVec3 s = o - a;
    // u is the weight of b and v that of c; a gets the remaining 1 - u - v.
    u = s.Dot(p) * inv;
    if (u < 0 || u > 1) return false;
    const comms::cVec3 q = comms::cVec3::Cross(s, e1);
    v = d.Dot(q) * inv;
    if (v < 0 || u + v > 1) return false;
    t = e2.Dot(q) * inv;
    return std::isfinite(t);
}

}  // namespace

void BuildCellBoxRayIndex() { SurfaceRayIndex::BuildTriangleTree(); }

void ClearCellBoxRayIndex() { SurfaceRayIndex::ClearTriangleTree(); }

bool CastRayThroughCellBoxes(const comms::cVec3& origin, const comms::cVec3& direction, float tMin, float tMax,
                             CellBoxRayHit& hit) {
    // Written as a negation so that a NaN limit is refused along with an empty range.
    if (!SurfaceRayIndex::HasTriangleTree() || !(tMax > tMin)) return false;
    BoxTreeRay ray;
    // The tree query starts at tMin: for 2..10 it begins 2 along the direction with length 8. The
    // exact test below uses the unshifted origin, so t stays in the caller's measure.
    ray.origin = origin + direction * tMin;
    ray.direction = direction;
    ray.maxDistance = tMax - tMin;
    BoxTree::Query(CellBoxes.triangleRoot, ray, 0);
    float best = tMax;
    bool found = false;
    for (int i = 0; i < ray.hits.Count(); ++i) {
        const BoxTreeNode* leaf = ray.hits[i];
        // The pointer field carries the packed reference as a number and is never dereferenced:
        // 3145734 gives entry 3 and corner 6.
        const auto tag = int32_t(reinterpret_cast<intptr_t>(leaf->b));
        const int entry = tag >> 20, corner = tag & 0xFFFFF;
        const auto* meshPtr = static_cast<const CellMesh*>(leaf->a);
        if (entry < 0 || entry >= VisibleInstances.Count() || !meshPtr) continue;
        const CellMesh& mesh = *meshPtr;
        if (corner + 2 >= mesh.indices.Count()) continue;
        const int k[3] = {mesh.indices[corner], mesh.indices[corner + 1], mesh.indices[corner + 2]};
        if (k[0] >= mesh.VertexCount() || k[1] >= mesh.VertexCount() || k[2] >= mesh.VertexCount()) continue;
        // The transform is read at cast time, so it must still be the one the boxes were built
        // with.
        const comms::cMat4& m = VisibleInstances[entry].transform;
        const comms::cVec3 a = ToWorld(m, mesh.vertices[k[0]].position), b = ToWorld(m, mesh.vertices[k[1]].position),
                           c = ToWorld(m, mesh.vertices[k[2]].position);
        float t, u, v;
        // Box hits are only candidates and no order is assumed, so all are tested. best starts at
        // tMax, which makes a hit exactly there count; of two equal hits the later one wins.
        if (!RayTriangle(origin, direction, a, b, c, t, u, v) || t < tMin || t > best) continue;
        best = t;
        found = true;
        hit.t = t;
        hit.u = u;
        hit.v = v;
        hit.mesh = &mesh;
        hit.corner = corner;
        hit.entry = entry;
        comms::cVec3 n = comms::cVec3::Cross(c - a, b - a);
        n.NormalizeOr(comms::cVec3(0, 0, 0));
        hit.normal = n;
    }
    return found;
}

bool CastLineThroughCellBoxes(const comms::cVec3& origin, const comms::cVec3& direction, float length,
                              CellBoxRayHit& hit, float& offset) {
    CellBoxRayHit ahead, behind;
    const bool a = CastRayThroughCellBoxes(origin, direction, 0.0f, length, ahead);
    const bool b = CastRayThroughCellBoxes(origin, -direction, 0.0f, length, behind);
    if (!a && !b) return false;
    // A tie goes to the hit ahead. With hits at 3 ahead and 2 behind, the offset is -2 while hit.t
    // stays 2.
    const bool useBehind = b && (!a || behind.t < ahead.t);
    hit = useBehind ? behind : ahead;
    offset = useBehind ? -hit.t : hit.t;
    return true;
}

// ---------------------------------------------------------------------------
// The surface probe over the same index.

void VolumeSurfaceProbe::Prepare() {
    // Unsmoothed, so the meshes are not changed, and forced, so volumes outside surface mode are
    // indexed too.
    RebuildCellBoxOctree(false, true);
    BuildCellBoxRayIndex();
    prepared_ = true;
}

void VolumeSurfaceProbe::Release() {
    // The index is shared by the whole program, so a probe that did not prepare it must not clear
    // it. This also makes a second Release, or the destructor after one, do nothing.
    if (!prepared_) return;
    ClearCellBoxOctree();
    ClearCellBoxRayIndex();
    CellBoxes.size = 0;
    CellBoxes.built = 0;
    prepared_ = false;
}

bool VolumeSurfaceProbe::Probe(const comms::cVec3& point, const comms::cVec3& direction, float distance,
                               SurfaceProbeHit& hit) const {
    if (!prepared_) return false;
    CellBoxRayHit h;
    if (!CastLineThroughCellBoxes(point, direction, distance, h, hit.offset)) return false;
    hit.point = point + direction * hit.offset;
    hit.mesh = h.mesh;
    hit.corner = h.corner;
    // The ray test checked the corners against the mesh before it reported.
    const CellMesh& mesh = *h.mesh;
    const float w0 = mesh.vertices[mesh.indices[h.corner]].freeze;
    const float w1 = mesh.vertices[mesh.indices[h.corner + 1]].freeze;
    const float w2 = mesh.vertices[mesh.indices[h.corner + 2]].freeze;
    // Corner weights 1000, 2000 and 4000 with u = 0.25 and v = 0.5 give 250 + 500 + 2000 = 2750.
    hit.weight = (1.0f - h.u - h.v) * w0 + h.u * w1 + h.v * w2;
    return true;
}

}  // namespace voxel
