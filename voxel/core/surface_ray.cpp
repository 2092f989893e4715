// Surface ray queries over the cell meshes of the shown volumes and the
// choice of the hit a pick means.
#include "voxel/core/surface_ray.h"

#include <cfloat>
#include <cmath>

#include "app/input/input_queries.h"
#include "comms/core/geometry.h"
#include "comms/core/patches.h"
#include "comms/io/polymesh.h"
#include "comms/widgets/picking.h"
#include "scene/picks/ray_tests.h"
#include "ui/options/draw2d.h"
#include "ui/options/option_values.h"
#include "voxel/brush/cell_box_index.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/core/cut_reference.h"
#include "voxel/tool/spatial.h"
#include "voxel/core/volume.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

namespace {

inline cVec3 Vec(const float* p) { return {p[0], p[1], p[2]}; }

inline cVec3 Point(const cMat4& m, const cVec3& p) {
    cVec3 q = p;
    TransformPoint(m, q);
    return q;
}

// Applies only the upper 3x3 part of the matrix, in the same row-vector order as the
// translation-free part of a point transform. Scale stays in the result, so callers that need a
// unit vector pass it through Unit.
inline cVec3 Direction(const cMat4& m, const cVec3& d) {
    return {d.x * m.m[0] + d.y * m.m[4] + d.z * m.m[8], d.x * m.m[1] + d.y * m.m[5] + d.z * m.m[9],
            d.x * m.m[2] + d.y * m.m[6] + d.z * m.m[10]};
}

inline bool Finite(const cVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A zero vector comes back unchanged instead of being divided by zero, and so does one with a NaN
// length, because l > 0 is false for it. PickHit relies on this to recognise a direction it cannot
// use.
inline cVec3 Unit(cVec3 v) {
    const float l = v.Length();
    return l > 0 ? v * (1.0f / l) : v;
}

// Corners of the triangle at position t of the mesh; false when an index
// lies past the vertex list.
bool Corners(const CellMesh& mesh, int t, const CellVertex*& a, const CellVertex*& b, const CellVertex*& c) {
    // t is a position in the index list, not a triangle number: the third triangle starts at 6.
    // The returned pointers lead into mesh.vertices and hold only until that array is resized.
    const int n = mesh.vertices.Count();
    if (t < 0 || t + 2 >= mesh.indices.Count()) return false;
    const int ia = mesh.indices[t], ib = mesh.indices[t + 1], ic = mesh.indices[t + 2];
    if (ia >= n || ib >= n || ic >= n) return false;
    a = &mesh.vertices[ia], b = &mesh.vertices[ib], c = &mesh.vertices[ic];
    return true;
}

bool OctreeHasChildren() {
    for (const CellBoxRecord* c : CellBoxes.root.child)
        if (c) return true;
    return false;
}

inline float Mask(const CellVertex& v) { return float(v.freeze) / 65535.0f; }

// The interpolated fields of a hit from its three corners (positions and
// normals in one space); position is the curved point or the flat one.
void FillHit(SurfaceRayHit& h, const cVec3& A, const cVec3& B, const cVec3& C, const cVec3& nA, const cVec3& nB,
             const cVec3& nC, float mA, float mB, float mC, float u, float v) {
    // u and v weigh the second and third corner, and the first gets the rest: u = 0.25 and v = 0.5
    // leave w = 0.25. Mask, normal and flat point use the same three weights.
    const float w = 1 - u - v;
    h.u = u, h.v = v;
    h.mask = w * mA + u * mB + v * mC;
    h.normal = Unit(nA * w + nB * u + nC * v);
    h.flat = A * w + B * u + C * v;
    comms::PNTriangle patch;
    patch.Setup(A, nA, B, nB, C, nC);
    const cVec3 curved = patch.Evaluate(u, v);
    // The intersection was found on the flat triangle, while the reported point is moved onto the
    // curved patch at the same u and v. Corner normals that give no finite patch point fall back
    // to the flat one.
    h.position = Finite(curved) ? curved : h.flat;
}

// Tests the items linked through next one by one, each against its own box, then runs through the
// triangles of the item's cell mesh. Hits are appended unsorted; ChooseSurfaceHit does the
// ordering.
void QueryLeafChain(const CellBoxItem* leaf, const cVec3& origin, const cVec3& direction, float length,
                    DynArray<SurfaceRayHit>& hits) {
    for (; leaf; leaf = leaf->next) {
        float t0 = 0;
        if (!comms::cBounds(Vec(leaf->box.min), Vec(leaf->box.max)).IntersectRay(origin, direction, t0)) continue;
        const VoxTreeBranch* branch = leaf->branch;
        const VoxelCell* cell = leaf->cell;
        if (!branch || !cell || !cell->mesh) continue;
        const CellMesh& mesh = *cell->mesh;
        const cVec3 o = Point(branch->inverse, origin);
        // Two points are transformed rather than the direction, so translation cancels out and
        // scale is absorbed by Unit. Distances along d are therefore in volume units and cannot be
        // compared between volumes.
        const cVec3 e = Point(branch->inverse, origin + direction * length);
        const cVec3 d = Unit(e - o);
        const int corners = mesh.indices.Count() / 3 * 3;
        for (int t = 0; t < corners; t += 3) {
            const CellVertex *va, *vb, *vc;
            if (!Corners(mesh, t, va, vb, vc)) continue;
            const cVec3 A = Vec(va->position), B = Vec(vb->position), C = Vec(vc->position);
            float u = 0, v = 0;
            const float tt = scene::RayTriangleIntersect(o, d, A, B, C, u, v);
            // Written as a negated comparison so that NaN is rejected together with infinity and
            // FLT_MAX.
            if (!(std::fabs(tt) < FLT_MAX)) continue;
            SurfaceRayHit h;
            FillHit(h, A, B, C, Unit(Vec(va->normal)), Unit(Vec(vb->normal)), Unit(Vec(vc->normal)), Mask(*va),
                    Mask(*vb), Mask(*vc), u, v);
            h.position = Point(branch->transform, h.position);
            h.flat = Point(branch->transform, h.flat);
            // Depth is taken from the world position, not from tt, which is in volume units.
            // PickHit starts the ray one length early and passes twice the length, so 0 falls on
            // the user's origin: with length 100, a hit 30 past that origin lies 130 from the
            // start, and 130 - 200 / 2 = 30.
            h.depth = direction.Dot(h.position - origin) - length / 2;
            // Ray and corners are both in volume space here, where the winding is untouched by the
            // transform. That is why no mirroring correction follows, unlike in
            // RayHitCellTriangle.
            h.back = d.Dot(cVec3::Cross(B - A, C - A)) > 0 ? 1 : 0;
            h.volume = leaf->volume;
            h.mesh = &mesh;
            h.triangle = t;
            hits.Add(h);
        }
    }
}

}  // namespace

void SurfaceRayIndex::RayQueryNode(const CellBoxRecord* node, const cVec3& origin, const cVec3& direction,
                                   float length, DynArray<SurfaceRayHit>& hits) {
    if (!node) return;
    // A negative depth marks the record as a CellBoxItem, and other records are CellBoxNode; the
    // casts below depend on it. The leaf's box is not tested here because QueryLeafChain tests the
    // box of each item in the chain.
    if (node->depth < 0) {
        QueryLeafChain(static_cast<const CellBoxItem*>(node), origin, direction, length, hits);
        return;
    }
    float t = 0;
    if (!comms::cBounds(Vec(node->box.min), Vec(node->box.max)).IntersectRay(origin, direction, t)) return;
    for (const CellBoxRecord* child : static_cast<const CellBoxNode*>(node)->child)
        if (child) RayQueryNode(child, origin, direction, length, hits);
}

void RayHitCellTriangle(const VolumeInstance& instance, const CellMesh& mesh, int triangle, const cVec3& origin,
                        const cVec3& direction, DynArray<SurfaceRayHit>& hits) {
    const CellVertex *va, *vb, *vc;
    if (!Corners(mesh, triangle, va, vb, vc)) return;
    const float b = ui::opt::BakeScanDepthIn, f = ui::opt::BakeScanDepthOut;
    const cMat4& m = instance.transform;
    const cVec3 A = Point(m, Vec(va->position)), B = Point(m, Vec(vb->position)), C = Point(m, Vec(vc->position));
    // Starting b early turns the segment around the origin into the plain range 0 to b + f for t.
    // With b = 2 and f = 5, t = 3 lies 1 past the origin and t = 7 is already outside. This needs
    // a unit direction.
    const cVec3 start = origin - direction * b;
    float u = 0, v = 0;
    const float t = scene::RayTriangleIntersect(start, direction, A, B, C, u, v);
    if (!std::isfinite(t) || t == scene::kRayMiss || t < 0 || !(t < b + f)) return;
    SurfaceRayHit h;
    FillHit(h, A, B, C, Unit(Direction(m, Vec(va->normal))), Unit(Direction(m, Vec(vb->normal))),
            Unit(Direction(m, Vec(vc->normal))), Mask(*va), Mask(*vb), Mask(*vc), u, v);
    // Measured from origin, not from start, so hits in the stretch before the origin get a
    // negative depth. ChooseSurfaceHit separates the two sides by that sign.
    h.depth = direction.Dot(h.position - origin);
    h.back = direction.Dot(cVec3::Cross(B - A, C - A)) > 0 ? 1 : 0;
    // The corners were moved to world space, and a mirroring transform reverses their winding
    // there, so the facing result has to be swapped.
    if (IsMirroring(m)) h.back = 1 - h.back;
    h.volume = instance.volume;
    h.mesh = &mesh;
    h.triangle = triangle;
    hits.Add(h);
}

// Finds the instance's position in VisibleInstances, by address or by equal branch and volume, and
// files the triangles under it. PickHit looks the instance up again by that position, so the list
// must keep its order for as long as the tree is used.
bool SurfaceRayIndex::AddCellTriangles(const VolumeInstance& instance, const VoxelCell& cell) {
    int k = -1;
    for (int i = 0; i < VisibleInstances.Count(); ++i)
        if (&VisibleInstances[i] == &instance ||
            (VisibleInstances[i].branch == instance.branch && VisibleInstances[i].volume == instance.volume)) {
            k = i;
            break;
        }
    // The position shares a signed 32-bit tag with a 20-bit index position: 2047 * 2^20 + 1048575
    // = 2147483647 is the largest value that fits.
    if (k > kMaxRayInstance) return false;
    if (cell.mesh) AddTriangleBoxes(*cell.mesh, instance.transform, k);
    return true;
}

void SurfaceRayIndex::BuildTriangleTree() {
    DynArray<TriangleBox>& items = CellBoxes.items;
    if (items.NValues == 0) return;
    CellBoxes.triangleLinks[0] = CellBoxes.triangleLinks[1] = 0;
    // The old tree goes before the new one is built in the same pool, so nothing is merged: a
    // rebuild needs the triangles of every wanted cell added again.
    BoxTree::Clear(CellBoxes.triangleRoot, CellBoxes.trianglePool);
    DynArray<BoxTreeItem> boxes;
    boxes.Reserve(items.NValues);
    for (int i = 0; i < items.NValues; ++i) {
        const TriangleBox& t = items[i];
        // The mesh pointer and the reference travel as two integers and come back in PickHit as
        // the leaf's a and b. The tree does not own the meshes, so it must be cleared or rebuilt
        // before they are destroyed.
        boxes.Add(BoxTreeItem{Vec(t.centre), Vec(t.halfSize), reinterpret_cast<intptr_t>(t.mesh),
                              intptr_t(t.reference)});
    }
    BoxTree::Build(CellBoxes.triangleRoot, &boxes[0], boxes.NValues, CellBoxes.trianglePool);
    items.Free();
}

bool SurfaceRayIndex::HasTriangleTree() { return CellBoxes.triangleRoot.a || CellBoxes.triangleRoot.b; }

void SurfaceRayIndex::ClearTriangleTree() { BoxTree::Clear(CellBoxes.triangleRoot, CellBoxes.trianglePool); }

// The returned index refers to hits after the call, since the sorted rule reorders the array.
int ChooseSurfaceHit(DynArray<SurfaceRayHit>& hits, bool nearestBackFacing) {
    const int n = hits.NValues;
    if (n == 0) return -1;
    // This rule takes the back-facing hit closest to depth 0 on either side; an equal distance
    // keeps the earlier one. With front-facing hits only, the result is -1 although hits is not
    // empty.
    if (nearestBackFacing) {
        int best = -1;
        for (int i = 0; i < n; ++i)
            if (hits[i].back > 0 && (best < 0 || std::fabs(hits[i].depth) < std::fabs(hits[best].depth))) best = i;
        return best;
    }
    // Stable sort by depth, ascending.
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && hits[j - 1].depth > hits[j].depth; --j) std::swap(hits[j - 1], hits[j]);
    // F becomes the last hit of the first run of back-facing hits ahead of the origin, B the last
    // back-facing hit at or behind it. Depths -2 back, 1 front, 3 back, 4 back, 6 front give F at
    // depth 4 and B at depth -2.
    int F = -1, B = -1;
    for (int i = 0; i < n; ++i) {
        const SurfaceRayHit& h = hits[i];
        if (h.depth > 0) {
            if (h.back > 0)
                F = i;
            else if (F >= 0)
                break;
        } else if (h.back > 0) {
            B = i;
        }
    }
    // B replaces F only when it is less than five times as far away and a front-facing hit lies
    // ahead before F. In the example above 5 * 4 > 2 and the front hit at 1 qualifies, so B wins;
    // with B at -30, 20 > 30 fails and F stays.
    if (F >= 0 && B >= 0 && 5 * std::fabs(hits[F].depth) > std::fabs(hits[B].depth)) {
        for (int i = B + 1; i < F; ++i)
            if (hits[i].back == 0 && hits[i].depth > 0) return B;
    }
    if (F >= 0) return F;
    // Without F and B no hit is back-facing, and the first in sorted order, the one with the
    // lowest depth, is taken.
    if (B < 0) return 0;
    return B;
}

bool SurfaceRayIndex::PickHit(SurfacePickRay ray) {
    ray.direction = Unit(ray.direction);
    const cVec3& d = ray.direction;
    if (!(d.Length() > 0)) return false;
    DynArray<SurfaceRayHit> hits;
    // The triangle tree takes precedence whenever it has children; the cell octree is consulted
    // only without it.
    if (HasTriangleTree()) {
        const float in = ui::opt::BakeScanDepthIn, out = ui::opt::BakeScanDepthOut;
        BoxTreeRay query;
        query.origin = ray.origin - d * in;
        query.direction = d;
        query.maxDistance = in + out;
        BoxTree::Query(CellBoxes.triangleRoot, query, 0);
        for (int i = 0; i < query.hits.Count(); ++i) {
            const BoxTreeNode* leaf = query.hits[i];
            const auto tag = int32_t(reinterpret_cast<intptr_t>(leaf->b));
            // Splits the reference: 3145734 = 3 * 2^20 + 6 means instance 3 and the triangle
            // starting at index 6. A negative tag yields a negative k and is dropped below.
            const int k = tag >> 20;
            if (k < 0 || k >= VisibleInstances.Count()) continue;
            const auto* mesh = static_cast<const CellMesh*>(leaf->a);
            // The tree reports candidates by box, so the exact test is still needed. It gets the
            // unshifted origin because it steps back by the scan depth itself.
            RayHitCellTriangle(VisibleInstances[k], *mesh, tag & 0xFFFFF, ray.origin, d, hits);
        }
    } else if (OctreeHasChildren()) {
        RayQueryNode(&CellBoxes.root, ray.origin - d * ray.length, d, 2 * ray.length, hits);
    }
    const int chosen = ChooseSurfaceHit(hits, ui::opt::SnappingMethod2 != 0);
    if (chosen < 0) return false;
    if (ray.result) *ray.result = hits[chosen];
    return true;
}

bool PickCutReferenceUnderPointer(cVec3& point, cVec3& normal) {
    float p[2];
    return app::GetCursorPos2D(p) && CutReference::PickAtScreen(p[0], p[1], point, normal);
}

bool PickPolygonMeshAlongRay(const comms::PolyMesh& mesh, const cVec3& origin, const cVec3& direction, cVec3& point,
                             cVec3& normal) {
    bool found = false;
    float best = FLT_MAX;
    const int np = mesh.polygons.count, nv = mesh.positions.count;
    // The list is flat: a corner count followed by that many corners. A quad at 0 fills entries 0
    // to 4, gives the fans (1, 2, 3) and (1, 3, 4), and the next count is read at 5.
    for (int i = 0; i < np;) {
        const int n = mesh.polygons[i].Count();
        // A negative count or a record running past the end stops the walk, as the start of the
        // next record can no longer be found.
        if (n < 0 || i + n >= np) break;
        if (n > 2) {
            const int i0 = mesh.polygons[i + 1].Position();
            for (int k = 2; k < n; ++k) {
                const int i1 = mesh.polygons[i + k].Position(), i2 = mesh.polygons[i + k + 1].Position();
                if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= nv || i1 >= nv || i2 >= nv) continue;
                const cVec3 &P0 = mesh.positions[i0], &P1 = mesh.positions[i1], &P2 = mesh.positions[i2];
                float u = 0, v = 0;
                const float t = scene::RayTriangleIntersect(origin, direction, P0, P1, P2, u, v);
                if (t == scene::kRayMiss || !std::isfinite(t)) continue;
                if (!(u > 0 && v > 0 && u + v < 1)) continue;
                const cVec3 q = P0 + (P1 - P0) * u + (P2 - P0) * v;
                // The origin is not subtracted: it would shift the keys of one ray by the same
                // amount and leave their order unchanged.
                const float key = q.Dot(direction);
                if (key < best) {
                    best = key;
                    point = q;
                    normal = Unit(cVec3::Cross(P1 - P0, P2 - P0));
                    found = true;
                }
            }
        }
        i += n + 1;
    }
    return found;
}

// Both outputs stay untouched when there is no cursor position, no usable ray or no hit.
bool VoxelSculptTool::PickPolygonMesh(const comms::PolyMesh& mesh, cVec3& point, cVec3& normal) {
    float p[2];
    if (!app::GetCursorPos2D(p)) return false;
    const comms::cSeg ray = ui::GetPointerPickRay(p[0], p[1]);
    if (ray.IsDegenerate()) return false;
    return PickPolygonMeshAlongRay(mesh, ray.start, ray.dir, point, normal);
}

}  // namespace voxel
