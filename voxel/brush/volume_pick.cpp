// The surface pick of the shown volumes and of one volume, and the brush
// plane that plane-bound brushes work against, estimated from the cell-mesh
// vertices around the hit.
#include "voxel/brush/volume_pick.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cfloat>
#include <cmath>

#include "ClassEngine/spinlock.h"
#include "comms/widgets/viewer.h"
#include "comms/widgets/widget_hooks.h"
#include "paint/strokes/stroke_state.h"
#include "scene/picks/ray_tests.h"
#include "voxel/settings/extension.h"
#include "voxel/core/octree_descent.h"
#include "voxel/tool/spatial.h"
#include "voxel/settings/tool_globals.h"
#include "voxel/core/volume.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/pen_bar.h"
#include "voxel/tool/voxel_tool.h"
#include "paint/tools/tool_registry.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

int VoxelPickState = 0;
bool PickHiddenBranches = false;
bool FreezeMaskPick = false;
bool PickOnLiveSurface = false;

bool ToolPicksLiveSurface() {
    if (PickOnLiveSurface) return true;
    // The voxel tool's answer: its extension's, else the building brushes
    // (modes 0, 1, 6, 45, 47, 48) and every mode of a surface-mode volume
    // pick the surface as the stroke leaves it, not as it was before.
    if (!GetVoxelTool().IsActive()) return false;
    if (CurrentVoxExtension) return CurrentVoxExtension->PicksLiveSurface();
    switch (CurrentVoxMode) {
        case 0: case 1: case 6: case 45: case 47: case 48: return true;
        default: return CurrentVolume && CurrentVolume->surfaceMode;
    }
}

namespace {

inline cVec3 Vec(const float* p) { return {p[0], p[1], p[2]}; }

cVec3 DirectionThrough(const cMat4& m, const cVec3& d) {
    return {d.x * m.m[0] + d.y * m.m[4] + d.z * m.m[8], d.x * m.m[1] + d.y * m.m[5] + d.z * m.m[9],
            d.x * m.m[2] + d.y * m.m[6] + d.z * m.m[10]};
}

// The camera's view direction (world); the ray's own without a camera.
cVec3 ViewDirection(const cVec3& fallback) {
    if (comms::cViewer* camera = comms::widget_hooks::GetCurrentCamera()) return camera->forward;
    return fallback;
}

// The triangles a pick tests in a cell: the pre-edit snapshot of a cell under
// edit unless the live surface is picked; none for a marked cell.
struct CellGeometry {
    const CellVertex* vertices = nullptr;
    int vertexCount = 0;
    const uint16_t* indices = nullptr;
    int indexCount = 0;
};

bool PickedGeometry(VoxelCell* cell, CellGeometry& g, bool vertexOnly) {
    if (!cell || !cell->mesh || (cell->flags & kCellMark)) return false;
    CellMesh& m = *cell->mesh;
    const bool snapshot = cell->backup && !ToolPicksLiveSurface() && m.referenceVertices.Count() > 0 &&
                          (vertexOnly || m.referenceIndices.Count() > 0);
    const PtrDynArray<CellVertex>& v = snapshot ? m.referenceVertices : m.vertices;
    const PtrDynArray<uint16_t>& i = snapshot ? m.referenceIndices : m.indices;
    g.vertices = v.Data(), g.vertexCount = v.Count();
    g.indices = i.Data(), g.indexCount = i.Count() / 3 * 3;
    return g.vertexCount > 0;
}

// The nearest triangle hit of a ray inside one volume.
struct VolumeHit {
    float depth = FLT_MAX;
    cVec3 local{0, 0, 0};   // volume space
    cVec3 normal{0, 0, 0};  // volume space, unit
    bool found = false;
};

// Ray in volume space; depth(hitLocal) gives the value to minimise, accept
// filters a triangle by its unit normal and its ray parameter (already made
// absolute where wanted).
template <class Depth, class Accept>
void PickInVolume(VolumeObject& volume, const cVec3& o, const cVec3& d, bool useFreeze, Depth&& depth,
                  Accept&& accept, VolumeHit& best) {
    DynArray<CellKey> cells;
    DescendOctree(
        volume,
        [&](const VolumeBox& b) {
            float t = 0;
            return comms::cBounds(Vec(b.min), Vec(b.max)).IntersectRay(o, d, t);
        },
        true, -1, cells);
    for (const CellKey& key : cells) {
        CellGeometry g;
        if (!PickedGeometry(volume.FindCell(key.x, key.y, key.z), g, false)) continue;
        for (int i = 0; i + 2 < g.indexCount; i += 3) {
            const int ia = g.indices[i], ib = g.indices[i + 1], ic = g.indices[i + 2];
            if (ia >= g.vertexCount || ib >= g.vertexCount || ic >= g.vertexCount) continue;
            const CellVertex &va = g.vertices[ia], &vb = g.vertices[ib], &vc = g.vertices[ic];
            if (useFreeze && !FreezeMaskPick && (va.freeze == 1 || vb.freeze == 1 || vc.freeze == 1)) continue;
            const cVec3 a = Vec(va.position), b = Vec(vb.position), c = Vec(vc.position);
            float u = 0, v = 0;
            float t = scene::RayTriangleIntersect(o, d, a, b, c, u, v);
            if (t == scene::kRayMiss || !std::isfinite(t)) continue;
            cVec3 n = cVec3::Cross(b - a, c - a);
            n.Normalize();
            if (!accept(n, t)) continue;
            const cVec3 hit = a + (b - a) * u + (c - a) * v;
            const float dd = depth(hit);
            if (dd < best.depth) best.depth = dd, best.local = hit, best.normal = n, best.found = true;
        }
    }
}

// One worker's share of the brush-plane gathering.
struct PlaneGather {
    VolumeObject* volume;
    const DynArray<CellKey>* cells;
    cVec3 centre;
    float rS2, rN2;
};

std::atomic<uint8_t> PlaneGatherLock{0};

// The parallel body of the brush-plane gathering: every vertex within rS of
// the hit is listed; those within rN add their normal to the record's sum.
struct ocscan {
    const PlaneGather* g;
    void operator()(const tbb::blocked_range<int>& r) const {
        BrushPassScratch* out = TakeScratch();
        for (int i = r.begin(); i != r.end(); ++i) {
            const CellKey k = (*g->cells)[i];
            VoxelCell* cell = g->volume->FindCell(k.x, k.y, k.z);
            CellGeometry geo;
            if (!PickedGeometry(cell, geo, true)) continue;
            CellVertex* vertices = const_cast<CellVertex*>(geo.vertices);
            for (int v = 0; v < geo.vertexCount; ++v) {
                CellVertex& cv = vertices[v];
                const cVec3 p = Vec(cv.position);
                const float d2 = p.DistanceSq(g->centre);
                if (!(d2 <= g->rS2)) continue;
                cVec3 n = Vec(cv.normal);
                if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z)) {
                    n = v > 0 ? Vec(vertices[v - 1].normal) : cVec3(0, 0, 0);
                    cv.normal[0] = n.x, cv.normal[1] = n.y, cv.normal[2] = n.z;
                }
                out->positions.Add(p);
                out->normals.Add(n);
                if (d2 <= g->rN2) out->normalSum += n;
            }
        }
        ReturnScratch(out);
    }
};

// The snapped pick and the modes that ask for it.
bool ModeSnapsPick(int m) { return m == 44 || m == 45 || (m >= 55 && m <= 60); }

// The brush plane of PickVolumeSurfaces around the hit of `entry`.
void EstimateBrushPlane(const VolumeInstance& entry, const cVec3& hitLocal, const cVec3& triangleNormalWorld,
                        cVec3& worldHit) {
    VolumeObject& hv = *entry.volume;
    VolumeObject* target = CurrentVolume ? CurrentVolume : &hv;

    // A tool that works without the pen radius (the retopology and UV tools
    // in their modes that pick in the UV view) gathers the plane within 10.
    paint::BasicTool* active = paint::GetActiveTool();
    float r = active && !active->ShowsRadiusControls() ? 10.0f : paint::PenRadius;
    float fN = 1, fP = 1;
    const int mode = CurrentVoxMode;
    if (mode == 45) {
        fN = fP = 0.25f;
    } else if (mode == 44) {
        // The plane tool's "Sampling" widens or narrows the normal's
        // neighbourhood; the pressure is 1 while the pen has none.
        fN = SurfaceSampling;
        fP = std::fmax(paint::PenPressure, 0.1f);
    }
    float s = cVec3(entry.transform.m[0], entry.transform.m[4], entry.transform.m[8]).Length();
    if (!(s > 0)) s = 1;
    const float rN = r * fN / s, rP = r * fP / s, rS = std::fmax(rN, rP);

    cVec3 view = DirectionThrough(entry.inverse, ViewDirection(paint::Stroke.ViewDir));
    view.Normalize();

    DynArray<CellKey> cells;
    DescendOctree(hv, [&](const VolumeBox& b) { return BoxMeetsCube(b, hitLocal, rS); }, true, -1, cells);

    DeleteScratchRecords();
    const PlaneGather gather{&hv, &cells, hitLocal, rS * rS, rN * rN};
    tbb::task_group_context context;
    tbb::parallel_for(tbb::blocked_range<int>(0, cells.Count()), ocscan{&gather}, tbb::auto_partitioner(),
                      context);
    DynArray<cVec3> positions, normals;
    cVec3 normalSum(0, 0, 0);
    {
        SpinLock::Scoped lock(&PlaneGatherLock);
        for (BrushPassScratch* rec : ScratchPool) {
            positions.AddMany(rec->positions.Values, rec->positions.Count());
            normals.AddMany(rec->normals.Values, rec->normals.Count());
            normalSum += rec->normalSum;
        }
    }
    DeleteScratchRecords();

    // Everything into the current volume's space.
    cVec3 hit = hitLocal;
    cVec3 triNormal = DirectionThrough(target->worldToVolume, triangleNormalWorld);
    if (target != &hv) {
        cMat4 m;
        cMat4::Multiply(m, entry.transform, target->worldToVolume);
        for (cVec3& p : positions) TransformPoint(m, p);
        for (cVec3& n : normals) n = DirectionThrough(m, n);
        normalSum = DirectionThrough(m, normalSum);
        triNormal = DirectionThrough(m, triNormal);
        TransformPoint(m, hit);
        view = DirectionThrough(m, view);
    }
    triNormal.Normalize();

    cVec3 n = -triNormal;
    for (int i = 0; i < positions.Count(); ++i)
        if (positions[i].DistanceSq(hit) <= rN * rN && view.Dot(normals[i]) >= 0) n += normals[i];
    if (n.LengthSq() > 0) n.Normalize();
    else n = normalSum.Normalized();

    const float d0 = n.Dot(hit);
    float dMax = d0, dMin = d0, mean = d0, weight = 1;
    const float rP2 = rP * rP;
    for (int i = 0; i < positions.Count(); ++i) {
        if (!(n.Dot(normals[i]) > 0)) continue;
        const float dist2 = positions[i].DistanceSq(hit);
        if (!(dist2 <= rP2)) continue;
        const float depth = n.Dot(positions[i]);
        dMax = std::fmax(dMax, depth), dMin = std::fmin(dMin, depth);
        if (view.Dot(normals[i]) >= 0) {
            const float q = rP2 > 0 ? 1 - dist2 / rP2 : 0;
            mean += q * q * depth, weight += q * q;
        }
    }
    mean /= weight;

    cVec3 pMax = hit + n * (dMax - d0), pMin = hit + n * (dMin - d0), pMean = hit + n * (mean - d0);
    target->VolumeToWorld(pMax);
    target->VolumeToWorld(pMin);
    target->VolumeToWorld(pMean);
    cVec3 wn = DirectionThrough(target->volumeToWorld, -n);
    wn.Normalize();
    paint::StrokeState& st = paint::Stroke;
    st.PrevPenNormal = st.PenNormal;
    target->planeMax = -wn.Dot(pMax);
    target->planeMin = -wn.Dot(pMin);
    target->planeMean = -wn.Dot(pMean);
    target->planeHit = -wn.Dot(worldHit);
    if (!(paint::StrokeMode == paint::kStrokePreview && paint::PenDown)) st.PenNormal = wn;

    if (SnapsPickToPlane()) {
        float t = target->planeMean;
        if (ToolPicksLiveSurface() && (!CurrentVoxExtension || CurrentVoxExtension->PicksLiveSurface()))
            t = target->planeMin;
        worldHit = worldHit - wn * (wn.Dot(worldHit) + t);
    }
}

}  // namespace

bool BoxMeetsCube(const VolumeBox& box, const cVec3& p, float r) {
    for (int a = 0; a < 3; ++a)
        if (box.max[a] < p[a] - r || box.min[a] > p[a] + r) return false;
    return true;
}

bool SnapsPickToPlane() {
    if (CurrentVoxExtension) return CurrentVoxExtension->SnapsPickToPlane();
    return ModeSnapsPick(CurrentVoxMode);
}

bool PickVolumeSurfaces(cVec3& point, const cVec3& direction, bool pickOnly, float maxDepth,
                        VolumeObject** outVolume, bool twoSided, VolumeInstance* outInstance) {
    const cVec3 origin = point;
    int winner = -1;
    VolumeHit best;
    cVec3 bestWorld(0, 0, 0), bestNormalWorld(0, 0, 0);
    for (int e = 0; e < VisibleInstances.Count(); ++e) {
        const VolumeInstance& entry = VisibleInstances[e];
        if (!entry.volume) continue;
        // Hidden records are left out unless the pick toggles visibility.
        // The frame's list holds the visible branches alone and its entries
        // carry no per-view hiding, so this matters only for lists built
        // with hidden branches in them.
        if (VoxelPickState != kPickToggleVisibility && entry.branch && !entry.branch->Visible &&
            !PickHiddenBranches)
            continue;
        cVec3 o = origin;
        TransformPoint(entry.inverse, o);
        cVec3 d = DirectionThrough(entry.inverse, direction);
        d.Normalize();
        const bool mirrored = IsMirroring(entry.transform);
        VolumeHit hit;
        PickInVolume(
            *entry.volume, o, d, true,
            [&](const cVec3& local) {
                cVec3 w = local;
                TransformPoint(entry.transform, w);
                const float along = direction.Dot(w - origin);
                return twoSided ? std::fabs(along) : along;
            },
            [&](const cVec3& n, float& t) {
                if (twoSided) t = std::fabs(t);
                if (!(t >= 0) || std::fabs(t) >= FLT_MAX) return false;
                return scene::PickBothSides || (d.Dot(n) >= 0) != mirrored;
            },
            hit);
        if (!hit.found || hit.depth >= best.depth) continue;
        best = hit;
        winner = e;
    }
    if (winner < 0) return false;
    const VolumeInstance& entry = VisibleInstances[winner];
    LastSurfacePickBranch = entry.branch;
    if (!(best.depth < maxDepth)) return false;
    bestWorld = best.local;
    TransformPoint(entry.transform, bestWorld);
    bestNormalWorld = DirectionThrough(entry.transform, best.normal);
    bestNormalWorld.Normalize();
    if (!pickOnly) {
        EstimateBrushPlane(entry, best.local, bestNormalWorld, bestWorld);
        if (outVolume) *outVolume = entry.volume;
        if (outInstance) *outInstance = entry;
    }
    point = bestWorld;
    return true;
}

bool VolumeObject::PickSurface(cVec3& point, const cVec3& direction, bool pickOnly) {
    const cVec3 o = point;
    cVec3 d = direction;
    VolumeHit best;
    PickInVolume(
        *this, o, d, false, [&](const cVec3& hit) { return d.Dot(hit); },
        [](const cVec3&, float& t) { return std::fabs(t) < FLT_MAX; }, best);
    if (!best.found) {
        point.Set(0, 0, 0);
        return false;
    }
    point = best.local;
    if (pickOnly) return true;

    float r = paint::PenRadius;
    WorldLengthToVolume(r);
    cVec3 view = ViewDirection(paint::Stroke.ViewDir);
    WorldVectorToVolume(view);
    view.Normalize();
    const float edge = float(cellEdge > 0 ? cellEdge : 8);
    const int m = int(r / edge + 1);
    const int32_t hx = int32_t(std::floor(point.x / edge)), hy = int32_t(std::floor(point.y / edge)),
                  hz = int32_t(std::floor(point.z / edge));
    DynArray<cVec3> positions, normals;
    cVec3 sum(0, 0, 0);
    const float r2 = r * r;
    for (int i = -m; i <= m; ++i)
        for (int j = -m; j <= m; ++j)
            for (int k = -m; k <= m; ++k) {
                if (i * i + j * j + k * k > m * (m + 1)) continue;
                CellGeometry g;
                if (!PickedGeometry(FindCell(hx + i, hy + j, hz + k), g, true)) continue;
                for (int v = 0; v < g.vertexCount; ++v) {
                    const cVec3 p = Vec(g.vertices[v].position), n = Vec(g.vertices[v].normal);
                    const float dist2 = p.DistanceSq(point);
                    if (!(dist2 <= r2)) continue;
                    positions.Add(p);
                    normals.Add(n);
                    if (view.Dot(n) > 0) sum += n * (1 - dist2 / r2);
                }
            }
    cVec3 n = sum.Normalized();
    float b = FLT_MAX;
    for (int i = 0; i < positions.Count(); ++i)
        if (n.Dot(normals[i]) < 0) b = std::fmin(b, n.Dot(positions[i]));
    float pMaxD = -FLT_MAX, pMinD = FLT_MAX;
    bool widened = false;
    for (int i = 0; i < positions.Count(); ++i) {
        if (!(n.Dot(normals[i]) > 0)) continue;
        const float depth = n.Dot(positions[i]);
        if (!(depth < b)) continue;
        pMaxD = std::fmax(pMaxD, depth), pMinD = std::fmin(pMinD, depth);
        widened = true;
    }
    paint::StrokeState& st = paint::Stroke;
    if (!widened) {
        if (std::isfinite(b) && b != FLT_MAX) {
            pMaxD = pMinD = b;
        } else {
            cVec3 n1 = st.PenNormal;
            WorldDirToVolume(n1);
            pMaxD = pMinD = point.Dot(n1);
        }
    }
    cVec3 qMax = n * pMaxD, qMin = n * pMinD;
    VolumeToWorld(qMax);
    VolumeToWorld(qMin);
    VolumeToWorld(point);
    cVec3 wn = -n;
    VolumeVectorToWorld(wn);
    wn.Normalize();
    st.PrevPenNormal = st.PenNormal;
    planeMax = -wn.Dot(qMax);
    planeMin = -wn.Dot(qMin);
    st.PenNormal = wn;
    if (CurrentVolume) {
        cVec3 local = wn;
        CurrentVolume->WorldDirToVolume(local);
        CurrentVolume->strokeNormal = local;
    }
    return true;
}

}  // namespace voxel
