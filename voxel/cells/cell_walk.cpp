// The per-cell bodies B and C of the cell-mesh vertex walks.
#include "voxel/cells/cell_walk.h"

#include <cmath>
#include <cstring>

#include "paint/pens/general_pen.h"
#include "paint/strokes/modificators.h"
#include "paint/pens/pen_shape.h"
#include "voxel/core/cell_set.h"
#include "voxel/core/extracted_mesh.h"
#include "voxel/cells/merged_mesh.h"
#include "voxel/core/parallel.h"
#include "voxel/core/volume.h"

namespace voxel {

// Runs a caller's function over the vertices of many cell meshes in parallel and rebuilds their
// normals afterwards. The shared walk values are set first; each body then finds its cell's mesh,
// calls the function per vertex, marks the normal as kept or to be recomputed, adds the face
// normals and finishes the vertices no other cell shares. WeldCellBorders has to follow once all
// bodies are done, since it joins the border vertices across cells. The sample functions at the
// end read their own shared tables, SurfaceStamps and SphereShading.
CellVertexWalk CurrentCellWalk;

namespace {

// Picked at compile time, so the vertex loop does not branch on it. A and S are started by the
// functions below, which fill in the walk themselves; B and C take their function pointers from
// whatever the walk's owner has stored.
enum class WalkKind { A, B, C, S };

// Set only while RunCellSampleWalk runs; the workers just read it.
CellSampleFunction CurrentSampleFunction = nullptr;

// With the factor 2^20 a unit normal becomes about a million long, so adding a face normal of
// length 1 turns it by only about a millionth of a radian. The later normalisation removes the
// length again.
void ScaleNormal(CellVertex& v, float s) {
    for (float& c : v.normal) c *= s;
}

void ZeroNormal(CellVertex& v) { std::memset(v.normal, 0, sizeof v.normal); }

template <WalkKind Kind>
void RunOnMesh(CellMesh* mesh) {
    const CellVertexWalk& walk = CurrentCellWalk;
    if (!mesh) return;
    const int n = mesh->vertices.Count();
    CellVertex* current = mesh->vertices.Data();
    // When the array does not match the vertex count, the current vertices stand in. The reference
    // then is the same record as v, so whatever changes v also shows in r.
    CellVertex* reference = mesh->referenceVertices.Count() == n ? mesh->referenceVertices.Data() : current;
    CellVertex* strokeStart = mesh->baseVertices.Count() == n ? mesh->baseVertices.Data() : current;
    const float* view = walk.viewDirection;
    for (int k = 0; k < n; ++k) {
        CellVertex& v = current[k];
        CellVertex& r = reference[k];
        // A NaN or infinity would survive every later addition, so such a normal restarts from
        // zero and is rebuilt from the faces. This comes before the facing test, which may read
        // the same record.
        if (!std::isfinite(v.normal[0])) ZeroNormal(v);
        const float facing = view[0] * r.normal[0] + view[1] * r.normal[1] + view[2] * r.normal[2];
        // A negative product means the normal points against the view direction, towards the
        // viewer. Edge-on vertices and zero normals give 0 and are processed.
        const bool processed = !walk.frontFacesOnly || facing <= 0;
        if (!processed) {
            // Only walk C marks skipped vertices as kept; in the other walks their normal enters
            // the face sum at its present length.
            if constexpr (Kind == WalkKind::C) ScaleNormal(v, kKeptNormalScale);
            continue;
        }
        float before[3];
        std::memcpy(before, v.position, sizeof before);
        if constexpr (Kind == WalkKind::A) {
            SurfaceBrushVertex rec;
            const CellVertex& s = strokeStart[k];
            rec.restPos.Set(r.position[0], r.position[1], r.position[2]);
            rec.pos.Set(v.position[0], v.position[1], v.position[2]);
            const float* n0 = walk.strokeStartNormals ? s.normal : r.normal;
            rec.restNormal.Set(n0[0], n0[1], n0[2]);
            // Starts as the rest normal so that the function can ask for a recomputed normal by
            // zeroing it, even when it leaves the position alone.
            rec.normal = rec.restNormal;
            rec.accum = k < mesh->accumulators.Count() ? mesh->accumulators[k].value : nullptr;
            rec.startPos.Set(s.position[0], s.position[1], s.position[2]);
            if (walk.function) walk.function(rec, r.freeze);
            v.position[0] = rec.pos.x, v.position[1] = rec.pos.y, v.position[2] = rec.pos.z;
            // A bitwise comparison, so the smallest change of a coordinate counts as a move.
            const bool moved = std::memcmp(before, v.position, sizeof before) != 0;
            const bool cleared = std::fabs(rec.normal.x) <= 0.001f && std::fabs(rec.normal.y) <= 0.001f &&
                                 std::fabs(rec.normal.z) <= 0.001f;
            if (moved || cleared)
                ZeroNormal(v);
            else
                ScaleNormal(v, kKeptNormalScale);
        } else if constexpr (Kind == WalkKind::S) {
            comms::cVec3 p(v.position[0], v.position[1], v.position[2]);
            if (CurrentSampleFunction)
                CurrentSampleFunction(comms::cVec3(r.position[0], r.position[1], r.position[2]), p, float(r.freeze));
            v.position[0] = p.x, v.position[1] = p.y, v.position[2] = p.z;
            if (std::memcmp(before, v.position, sizeof before) != 0)
                ZeroNormal(v);
            else
                ScaleNormal(v, kKeptNormalScale);
        } else if constexpr (Kind == WalkKind::B) {
            if (walk.functionB) walk.functionB(&v, &r, &strokeStart[k]);
            const bool moved = std::memcmp(before, v.position, sizeof before) != 0;
            if (moved)
                ZeroNormal(v);
            else
                ScaleNormal(v, kKeptNormalScale);
        } else {
            if (walk.functionC) walk.functionC(&r, &v, r.freeze);
            float d2 = 0;
            for (int j = 0; j < 3; ++j) d2 += (v.position[j] - before[j]) * (v.position[j] - before[j]);
            // The limit is on the squared distance: a move of 0.003 gives 0.000009 and keeps the
            // normal, one of 0.004 gives 0.000016 and has it recomputed.
            if (d2 > 0.00001f)
                ZeroNormal(v);
            else
                ScaleNormal(v, kKeptNormalScale);
        }
    }
    // Needs every vertex of the mesh moved and marked first, as a face reads the positions of all
    // three corners.
    AddFaceNormals(*mesh);
    FinishUnsharedNormals(*mesh);
}

template <WalkKind Kind>
void RunBody(int i) {
    const CellVertexWalk& walk = CurrentCellWalk;
    // Outside a walk the cell list is null and the body does nothing.
    if (!walk.cells || i < 0 || i >= walk.cells->Count()) return;
    VoxelCell* cell = walk.cells->cells[i].cell;
    RunOnMesh<Kind>(cell ? cell->mesh : nullptr);
}

}  // namespace

// The workers get only a cell index and read everything else from the global walk, so two walks
// must not overlap, and all values have to be in place before the parallel loop starts.
void RunCellVertexWalk(const CellTriSet& cells, CellWalkFunction f, bool strokeStartNormals) {
    CellVertexWalk& walk = CurrentCellWalk;
    walk.cells = &cells;
    for (int i = 0; i < 3; ++i) walk.viewDirection[i] = cells.viewDirection[i];
    walk.frontFacesOnly = paint::IgnoreBackfaces;
    walk.function = f;
    walk.strokeStartNormals = strokeStartNormals;
    ParallelForRange(0, cells.Count(), [](int i) { RunBody<WalkKind::A>(i); });
    // The walk holds a bare pointer to the caller's set, which may not outlive this call.
    walk.cells = nullptr;
    walk.function = nullptr;
    walk.strokeStartNormals = false;
}

void RunCellSampleWalk(const CellTriSet& cells, CellSampleFunction g) {
    CellVertexWalk& walk = CurrentCellWalk;
    walk.cells = &cells;
    for (int i = 0; i < 3; ++i) walk.viewDirection[i] = cells.viewDirection[i];
    walk.frontFacesOnly = paint::IgnoreBackfaces;
    CurrentSampleFunction = g;
    ParallelForRange(0, cells.Count(), [](int i) { RunBody<WalkKind::S>(i); });
    CurrentSampleFunction = nullptr;
    walk.cells = nullptr;
}

void CellVertexWalkBodyB(int i) { RunBody<WalkKind::B>(i); }
void CellVertexWalkBodyC(int i) { RunBody<WalkKind::C>(i); }
void CellVertexWalkMeshB(CellMesh* mesh) { RunOnMesh<WalkKind::B>(mesh); }
void CellVertexWalkMeshC(CellMesh* mesh) { RunOnMesh<WalkKind::C>(mesh); }

// ---------------------------------------------------------------------------
// The border weld

namespace {
void FinishWithFreeze(CellVertex& v) {
    comms::cVec3 n(v.normal[0], v.normal[1], v.normal[2]);
    n.FastNormalize();
    n *= 1.0f + float(v.freeze) / 65535.0f;
    v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
}
float LengthSq(const float* n) { return n[0] * n[0] + n[1] * n[1] + n[2] * n[2]; }
// Squared, so the limit is a length of 100. A unit normal scaled by 2^20 lies far above it, which
// is how the weld recognises a kept normal.
constexpr float kFrozenNormalSq = 10000.0f;
}  // namespace

void WeldCellBorders(CellTriSet& set) {
    // The table stores pointers into the vertex arrays, so it is only valid until one of those
    // arrays is resized or freed.
    UniHash<UniKey2, CellVertex*>& table = set.weldTable;
    table.Clear();
    for (int c = 0; c < set.Count(); ++c) {
        const CellSetEntry& e = set.cells[c];
        CellMesh* mesh = e.cell ? e.cell->mesh : nullptr;
        if (!mesh) continue;
        const bool ids = mesh->vertexIds.Count() > 0;
        for (int k = 0; k < mesh->vertices.Count(); ++k) {
            CellVertex& v = mesh->vertices[k];
            UniKey2 key;
            if (ids) {
                if (k >= mesh->vertexIds.Count() || !(mesh->vertexIds[k] & kLatticeEdgeIdBit)) continue;
                // Ids name the lattice edge across cells by themselves, so the cell's position is
                // not needed in the key.
                key = UniKey2(mesh->vertexIds[k] & ~kLatticeEdgeIdBit, 0);
            } else {
                const uint16_t code = v.edgeCode;
                if (!OnLatticeEdge(code)) continue;
                // Turns the cell's local edge into volume coordinates, so neighbours agree: local
                // x 8 in cell 0 and local x 0 in cell 1 both give 8.
                key = LatticeEdgeKey(e.x * 8 + code % 9, e.y * 8 + code / 9 % 9, e.z * 8 + code / 81 % 9, code / 729);
            }
            // v.normal grows inside the loop, so the copies met earlier are given its value from
            // before.
            float n[3] = {v.normal[0], v.normal[1], v.normal[2]};
            UniHash<UniKey2, CellVertex*>::Iterator it;
            table.BeginKey(key, it);
            while (CellVertex** slot = table.NextValue(it)) {
                CellVertex& w = **slot;
                // If either normal is a kept one, neither is added to the other, and both hold
                // their directions.
                if (LengthSq(n) < kFrozenNormalSq && LengthSq(w.normal) < kFrozenNormalSq)
                    for (int j = 0; j < 3; ++j) v.normal[j] += w.normal[j], w.normal[j] += n[j];
                std::memcpy(w.position, v.position, sizeof w.position);
            }
            // Added after the search, so a vertex never meets itself.
            table.Add(key, &v);
        }
    }
    UniHash<UniKey2, CellVertex*>::Iterator it;
    // Normalising waits until all cells are in, because the sums need their area weights. Border
    // vertices with no second copy in the set get their final length here too.
    table.Begin(it);
    while (CellVertex** slot = table.NextValue(it)) FinishWithFreeze(**slot);
}

// ---------------------------------------------------------------------------
// Sample functions

SurfaceStampTable SurfaceStamps;
SphereShade SphereShading;

float SurfaceBrushFalloff(float q) {
    float falloff = 0;
    paint::GetPenParam("GeneralPen::Falloff", &falloff);
    return SurfaceBrushFalloff(q, falloff);
}

float SurfaceBrushFalloff(float q, float falloff) {
    // Beyond the radius the base is negative, and pow would give NaN for a fractional exponent.
    // Inside, q = 0.75 with falloff 0.5 gives 0.25 ^ 2 = 0.0625; falloff 0 gives a flat 1.
    const float base = 1 - q;
    if (base <= 0) return 0;
    return std::pow(base, 8 * falloff * falloff);
}

void StampDisplacement(const comms::cVec3& rest, comms::cVec3& position, uint16_t freeze) {
    float falloff = 0;
    paint::GetPenParam("GeneralPen::Falloff", &falloff);
    comms::cVec3 sum(0, 0, 0);
    const SurfaceStampTable& t = SurfaceStamps;
    const float r = t.radius != 0 ? t.radius : 1;
    for (int k = 0; k < t.count && k < kMaxSurfaceStamps; ++k) {
        const SurfaceStamp& s = t.stamps[k];
        const comms::cVec3 d = rest - s.centre;
        const float a = d.Dot(s.axis1), b = -d.Dot(s.axis3), w = d.Dot(s.axis2);
        float c = a * a + b * b;
        // A point on the stamp's axis2 line would divide by zero; with the tiny value, a and b are
        // still 0 and it maps to the disc's centre.
        if (c == 0) c = 1e-10f;
        // Stretches (a, b) to the point's full distance from the centre while keeping its
        // direction on the disc. For a = 3, b = 4, w = 12, e is 2.6 and the pair becomes (7.8,
        // 10.4), of length 13.
        const float e = std::sqrt((w * w + c) / c);
        auto clamp = [](float v) { return v < -1 ? -1.0f : v > 1 ? 1.0f : v; };
        const float u = clamp(a * e / r), v = clamp(b * e / r);
        float g = paint::CurrentPen ? paint::CurrentPen->Depth(u, -v, 0) : 0;
        // Freeze 0 leaves the full depth, 65535 none.
        g *= float(65535 - freeze) / 65535.0f;
        if (falloff > 0) g *= SurfaceBrushFalloff(u * u + v * v);
        sum += s.offset * g;
    }
    // Placing from the rest point makes repeated calls give the same result, while the additive
    // form builds up from call to call.
    position = t.additive ? position + sum : rest + sum;
}

void SphereShadeSample(float out[2], float x, float y, float z) {
    const SphereShade& s = SphereShading;
    const comms::cVec3 d = comms::cVec3(x, y, z) - s.centre;
    const float d2 = d.LengthSq();
    float q = d2 / s.radiusSq;
    if (q < 0) q = 0;
    // The 8 is added to the squared distance, so the light term already ends a little inside the
    // radius: with radiusSq 100 it is 0 once d2 exceeds 92.
    const float outer = (d2 + 8) / s.radiusSq;
    float falloff = 0;
    paint::GetPenParam("GeneralPen::Falloff", &falloff);
    float m = 1 - q;
    if (falloff > 0) m *= SurfaceBrushFalloff(q);
    // Must come before the squaring, which would turn a negative value outside the sphere into a
    // positive one.
    if (m < 0) m = 0;
    // Falls from 1 to 0 as the offset along the direction goes from -2 to 2, given a unit
    // direction, and is clamped beyond.
    float t = 0.5f - s.direction.Dot(d) / 4;
    if (t < 0) t = 0;
    out[0] = outer > 1 ? 0 : (t < 1 ? t : 1);
    out[1] = m * m;
}

}  // namespace voxel
