#include "scene/picks/cursor_pick.h"

#include <cmath>
#include <cstdlib>

#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "app/services/threader.h"
#include "scene/mesh/triangulate.h"
#include "comms/core/input.h"
#include "comms/widgets/picking.h"
#include "comms/widgets/viewer.h"
#include "comms/widgets/widget_hooks.h"
#include "scene/model/cell_bounds.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/ray_tests.h"
#include "scene/picks/scene_widget.h"
#include "io/exchange/model_import.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/dab_faces.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "ui/commands/commands.h"
#include "ui/options/draw2d.h"
#include "ui/options/navigation.h"
#include "ui/panels/panels.h"
#include "voxel/data/cursor_point.h"

namespace scene {

using comms::cBounds;
using comms::cVec3;

cVec3 PickNormal(0, 0, 1);
cVec3 StrokePlaneStart(0, 0, 0);
cVec3 StrokePlaneCurrent(0, 0, 0);
cVec3 StrokePlaneNormal(0, 0, 1);

namespace {

constexpr float kFar = 1e11f;
constexpr uint8_t kVisitedMark = 0x40;
constexpr uint16_t kNoMaterial = 0xFFFF;

bool IsFinite(const cVec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

bool PickRay(float x, float y, cVec3& origin, cVec3& direction) {
    const comms::cSeg ray = ui::GetPointerPickRay(x, y);
    if (ray.IsDegenerate()) return false;
    origin = ray.start;
    direction = ray.dir;
    if (!(direction.Normalize() > 0) || !IsFinite(direction) || !IsFinite(origin)) return false;
    return true;
}

cVec3 ViewDirection() {
    cVec3 d(0, 0, -1);
    if (comms::cViewer* camera = comms::widget_hooks::GetCurrentCamera()) d = camera->forward;
    if (!(d.Normalize() > 0)) d = cVec3(0, 0, -1);
    return d;
}

int JitterRandom() { return std::rand() % 32769; }

// Corner position in display units: the stroke engine's moved position when
// it has one, else the stored one.
struct CornerPositions {
    const PaintScene& scene;
    const UniHash<int, paint::DisplacedVertex>* moved;
    float scale;
    cVec3 operator()(int corner) const {
        if (corner < 0 || corner >= scene.Corners.NValues) return cVec3(0, 0, 0);
        const uint32_t vi = scene.Corners[corner].VertexIndex;
        if (vi >= uint32_t(scene.Vertices.NValues)) return cVec3(0, 0, 0);
        if (moved)
            if (const paint::DisplacedVertex* p = moved->Get(int(vi))) return p->Position * scale;
        return scene.Vertices[int(vi)].Position * scale;
    }
};

// Face-local coordinate of the corner at loop position i.
void LocalCoordinate(int i, float out[2]) {
    static const float k[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const float* c = k[i < 4 ? i : 3];
    out[0] = c[0];
    out[1] = c[1];
}

// The texture-space pick of the 2D texture view.
void PickInTextureView(PaintScene& scene, float x, float y, SurfacePick& rec) {
    const float view[4] = {rec.TextureView[0], rec.TextureView[1], rec.TextureView[2], rec.TextureView[3]};
    scene.PickTexture(x, y, view, rec);
    rec.Counter = 0;
}

}  // namespace

namespace {

using FineCellNode = UniHash<UniKey3, CellBoundsRecord>::Node;

// The box of one fine cell from the corners of its faces.
void RebuildFineBox(const PaintScene& scene, const CornerPositions& position, FineCellNode& node) {
    cBounds box(cVec3(kFar, kFar, kFar), cVec3(-kFar, -kFar, -kFar));
    UniHash<UniKey3, int>::Iterator faces;
    scene.CellFaces.BeginKey(node.key, faces);
    while (const int* face = scene.CellFaces.NextValue(faces)) {
        UniHash<int, int>::Iterator corners;
        scene.FaceCorners.BeginKey(*face, corners);
        while (const int* corner = scene.FaceCorners.NextValue(corners)) box.Extend(position(*corner));
    }
    node.value.Box = box;
    node.value.Valid = 1;
}

// Many invalid cells (after a load or a change of the whole model) are
// rebuilt by the workers; each writes only the records of its own cells.
class FineBoxJob : public app::Threader {
public:
    FineBoxJob(const PaintScene& s, const CornerPositions& p, DynArray<FineCellNode*>& c)
        : scene(s), position(p), cells(c) {}
    void Run(int worker, int count) override {
        for (int k = worker; k < cells.NValues; k += count) RebuildFineBox(scene, position, *cells[k]);
    }

private:
    const PaintScene& scene;
    const CornerPositions& position;
    DynArray<FineCellNode*>& cells;
};

// The box of one coarse cell: the union of the boxes of its fine cells.
void RebuildCoarseBox(const PaintScene& scene, FineCellNode& node) {
    cBounds box(cVec3(kFar, kFar, kFar), cVec3(-kFar, -kFar, -kFar));
    UniHash<UniKey3, UniKey3>::Iterator fine;
    scene.CoarseCellRecords.BeginKey(node.key, fine);
    while (const UniKey3* cell = scene.CoarseCellRecords.NextValue(fine))
        if (const CellBoundsRecord* r = const_cast<PaintScene&>(scene).CellBounds.Get(*cell)) box.Union(r->Box);
    node.value.Box = box;
    node.value.Valid = 1;
}

class CoarseBoxJob : public app::Threader {
public:
    CoarseBoxJob(const PaintScene& s, DynArray<FineCellNode*>& c) : scene(s), cells(c) {}
    void Run(int worker, int count) override {
        for (int k = worker; k < cells.NValues; k += count) RebuildCoarseBox(scene, *cells[k]);
    }

private:
    const PaintScene& scene;
    DynArray<FineCellNode*>& cells;
};

constexpr int kParallelCells = 256;
constexpr int kBulkCells = 4096;
constexpr uint8_t kRebuilding = 2;
constexpr int kNodesPerBlock = 512;  // UniHash's default block of nodes

// Most of the grid at once: the faces in the order they were filed in the
// cell lists (the tables and arrays are then read front to back), each face
// growing the box of its cell. Each worker takes one stretch of the lists
// and keeps, per run of faces in the same cell, the run's box; the runs are
// merged afterwards.
class BulkBoxJob : public app::Threader {
public:
    BulkBoxJob(PaintScene& s, const UniHash<int, paint::DisplacedVertex>* m) : scene(s), moved(m) {}

    void Run(int worker, int count) override {
        DynArray<BoxRun>& out = runs[worker];
        out.NValues = 0;
        // The cell lists in their pool order, which is the order the faces
        // were filed in.
        const int pool = scene.CellFaces.BlockCount() * kNodesPerBlock;
        const int begin = int(int64_t(pool) * worker / count);
        const int end = int(int64_t(pool) * (worker + 1) / count);
        const FaceCorner* corners = scene.Corners.Values;
        const SceneVertex* vertices = scene.Vertices.Values;
        const uint32_t nc = uint32_t(scene.Corners.NValues), nv = uint32_t(scene.Vertices.NValues);
        const float scale = scene.DisplayScale;
        BoxRun run{nullptr, {kFar, kFar, kFar}, {-kFar, -kFar, -kFar}};
        UniKey3 last(0, 0, 0);
        bool haveLast = false;
        for (int i = begin; i < end; ++i) {
            const auto* node = scene.CellFaces.NodeAt(i);
            if (!node || node->index < 0) continue;  // a free node
            const int f = node->value;
            if (!haveLast || !(node->key == last)) {
                if (run.cell) out.Add(run);
                run.cell = scene.CellBounds.Get(node->key);
                if (run.cell && run.cell->Valid != kRebuilding) run.cell = nullptr;
                for (int a = 0; a < 3; ++a) run.mn[a] = kFar, run.mx[a] = -kFar;
                last = node->key;
                haveLast = true;
            }
            if (!run.cell) continue;
            UniHash<int, int>::Iterator it;
            scene.FaceCorners.BeginKey(f, it);
            const int* firstEntry = scene.FaceCorners.NextValue(it);
            if (!firstEntry) continue;
            const int first = *firstEntry;
            for (const int* e = firstEntry; e; e = scene.FaceCorners.NextValue(it)) {
                if (e != firstEntry && *e == first) continue;  // the closing repeat adds nothing
                const uint32_t ci = uint32_t(*e);
                if (ci >= nc) {
                    Extend(run, cVec3(0, 0, 0));
                    continue;
                }
                const uint32_t vi = corners[ci].VertexIndex;
                cVec3 p(0, 0, 0);
                if (vi < nv) {
                    const paint::DisplacedVertex* m = moved ? moved->Get(int(vi)) : nullptr;
                    p = (m ? m->Position : vertices[vi].Position) * scale;
                }
                Extend(run, p);
            }
        }
        if (run.cell) out.Add(run);
    }

    void Merge() {
        for (DynArray<BoxRun>& list : runs) {
            for (const BoxRun& r : list) {
                comms::cBounds& box = r.cell->Box;
                for (int a = 0; a < 3; ++a) {
                    if (r.mn[a] < box.min[a]) box.min[a] = r.mn[a];
                    if (r.mx[a] > box.max[a]) box.max[a] = r.mx[a];
                }
            }
            list.Free();
        }
    }

private:
    struct BoxRun {
        CellBoundsRecord* cell;
        float mn[3], mx[3];
    };
    static void Extend(BoxRun& r, const cVec3& p) {
        if (p.x < r.mn[0]) r.mn[0] = p.x;
        if (p.x > r.mx[0]) r.mx[0] = p.x;
        if (p.y < r.mn[1]) r.mn[1] = p.y;
        if (p.y > r.mx[1]) r.mx[1] = p.y;
        if (p.z < r.mn[2]) r.mn[2] = p.z;
        if (p.z > r.mx[2]) r.mx[2] = p.z;
    }

    PaintScene& scene;
    const UniHash<int, paint::DisplacedVertex>* moved;
    DynArray<BoxRun> runs[app::kMaxWorkers];
};



}  // namespace

void RefreshInvalidCellBoxes(PaintScene& scene) {
    const UniHash<int, paint::DisplacedVertex>* moved = paint::MovedVertices();
    const CornerPositions position{scene, moved, scene.DisplayScale};
    static DynArray<FineCellNode*> invalid;
    invalid.NValues = 0;
    UniHash<UniKey3, CellBoundsRecord>::Iterator it;
    scene.CellBounds.Begin(it);
    for (int index; (index = scene.CellBounds.NextIndex(it)) >= 0;) {
        FineCellNode* node = scene.CellBounds.NodeAt(index);
        if (!node->value.Valid) invalid.Add(node);
    }
    if (invalid.NValues >= kBulkCells) {
        for (FineCellNode* node : invalid) {
            node->value.Box = cBounds(cVec3(kFar, kFar, kFar), cVec3(-kFar, -kFar, -kFar));
            node->value.Valid = kRebuilding;
        }
        BulkBoxJob job(scene, moved);
        if (app::WorkerCount > 1)
            job.RunParallel();
        else
            job.Run(0, 1);
        job.Merge();
        for (FineCellNode* node : invalid) node->value.Valid = 1;
    } else if (invalid.NValues >= kParallelCells && app::WorkerCount > 1) {
        FineBoxJob job(scene, position, invalid);
        job.RunParallel();
    } else {
        for (FineCellNode* node : invalid) RebuildFineBox(scene, position, *node);
    }
    static DynArray<FineCellNode*> invalidCoarse;
    invalidCoarse.NValues = 0;
    scene.CoarseCellBounds.Begin(it);
    for (int index; (index = scene.CoarseCellBounds.NextIndex(it)) >= 0;) {
        FineCellNode* node = scene.CoarseCellBounds.NodeAt(index);
        if (!node->value.Valid) invalidCoarse.Add(node);
    }
    if (invalidCoarse.NValues >= kParallelCells && app::WorkerCount > 1) {
        CoarseBoxJob job(scene, invalidCoarse);
        job.RunParallel();
    } else {
        for (FineCellNode* node : invalidCoarse) RebuildCoarseBox(scene, *node);
    }
}

namespace {

// Straight-line lock: it ends with Shift (and the Shift-with-button latch).
// False while the pointer is still inside the dead zone around the anchor.
bool LockOrSnapPointer(int& lock, const PickStrokeState& stroke, float& x, float& y) {
    if (lock != 0 && !app::IsShiftPressed()) lock = 0;
    if (lock >= 1 && stroke.projectionMode == 0) return app::ApplyStraightLineLock(lock, stroke.anchor, x, y);
    ui::SnapPointer2D(x, y);
    ui::SnapPointerToPoints(x, y);
    return true;
}

// An object that answers the pick in place of the model.
void PickWithObject(SurfacePick& rec, float x, float y) {
    rec.Point = cVec3(x, y, 0);
    rec.Face = -1;
    rec.Counter = 0;
    rec.TextureHit = 0;
    const bool answer = ObjectPick(rec.Object, rec);
    rec.Hit = answer ? 0 : 1;
    PickNormal = cVec3(0, 0, 1);
}

// Strictly inside the 2D texture view.
bool InsideTextureView(const float tv[4], float x, float y) {
    return x > tv[0] && x < tv[0] + tv[2] && y > tv[1] && y < tv[1] + tv[3];
}

// Pen jitter around the pointer, scaled to the brush's size on screen.
void JitterPointer(const PickStrokeState& stroke, const SurfacePick& previous, const cVec3& viewDir, float& x,
                   float& y) {
    float jitter = 0;
    bool followsPressure = false;
    if (!(paint::PenJitter(&jitter, &followsPressure) && jitter > 0 && stroke.penDown &&
          !paint::GetActiveTool()->SpotPenFlag() && previous.Hit))
        return;
    cVec3 v = cVec3::Cross(viewDir, cVec3(1, 0, 0));
    if (v.Length() < 0.0001f) v = cVec3::Cross(viewDir, cVec3(0, 1, 0));
    v.Normalize();
    v *= stroke.brushRadius;
    cVec3 a = previous.Point, b = previous.Point + v;
    paint::WorldToScreenClipped(a);
    paint::WorldToScreenClipped(b);
    float length = (a - b).Length();
    if (followsPressure) length *= stroke.pressure;
    if (std::isfinite(length)) app::JitterOffset(JitterRandom, length, jitter, x, y);
}

// The ray of the pick and the nearest face hit along it so far.
struct RayHit {
    cVec3 origin = cVec3(0, 0, 0), direction = cVec3(0, 0, -1);
    float nearest = kFar;
    int face = -1;
    cVec3 point = cVec3(0, 0, 0);
};

// Hidden faces count only for tools that work on them, and then only when
// they have no material or a shown one.
bool FaceIsPickable(const PaintScene& scene, const FacePatch& fr, bool includeHidden) {
    if (fr.Visible) return true;
    if (!includeHidden) return false;
    return fr.Material == kNoMaterial ||
           (fr.Material < scene.Materials.NValues && scene.Materials[fr.Material]->Visible);
}

// The ray against the triangles of face f; a nearer hit on a face with a
// patch takes the displaced surface's point where there is one.
void HitFaceTriangles(PaintScene& scene, int f, const CornerPositions& position, bool displaced, RayHit& hit) {
    static app::TriangulatedPolygon polygon;
    static DynArray<int> loop;
    const FacePatch& fr = scene.Faces[f];
    loop.NValues = 0;
    ForEachFaceCorner(scene, f, [&](int, int corner) {
        loop.Add(corner);
        return true;
    });
    if (loop.NValues < 3) return;
    polygon.triangles.count = 0;
    scene.AppendFaceTriangles(polygon, f, true);
    const int n = polygon.triangles.count - polygon.triangles.count % 3;
    for (int k = 0; k < n; k += 3) {
        const int c[3] = {polygon.triangles[k], polygon.triangles[k + 1], polygon.triangles[k + 2]};
        const cVec3 p0 = position(c[0]), p1 = position(c[1]), p2 = position(c[2]);
        float b1 = 0, b2 = 0;
        const float hitT = RayTriangleIntersect(hit.origin, hit.direction, p0, p1, p2, b1, b2);
        if (!(hitT > 0 && hitT < hit.nearest)) continue;
        hit.nearest = hitT;
        hit.point = p0 + (p1 - p0) * b1 + (p2 - p0) * b2;
        hit.face = f;
        if (fr.MicroVertices && displaced) {
            float l[3][2];
            for (int j = 0; j < 3; ++j) {
                int at = 0;
                while (at < loop.NValues && loop[at] != c[j]) ++at;
                LocalCoordinate(at, l[j]);
            }
            const float s = l[0][0] + (l[1][0] - l[0][0]) * b1 + (l[2][0] - l[0][0]) * b2;
            const float tt = l[0][1] + (l[1][1] - l[0][1]) * b1 + (l[2][1] - l[0][1]) * b2;
            cVec3 displacedPoint;
            if (io::DisplacedPointAt(scene, f, s, tt, displacedPoint)) hit.point = displacedPoint * scene.DisplayScale;
        }
    }
}

// The nearest face along the ray: the coarse cells the ray meets before the
// nearest hit so far, their fine cells likewise, and the faces filed there.
void CastRayThroughCells(PaintScene& scene, const CornerPositions& position, RayHit& hit) {
    const bool displaced = !ui::InTweakRoom();
    if (CellBoundsStale) RefreshInvalidCellBoxes(scene);
    const bool includeHidden = paint::AnyOverlayToolActive() && paint::GetActiveTool()->WorksOnHiddenFaces();
    const int faceCount = scene.Faces.NValues;
    UniHash<UniKey3, CellBoundsRecord>::Iterator coarseIt;
    scene.CoarseCellBounds.Begin(coarseIt);
    for (int ci; (ci = scene.CoarseCellBounds.NextIndex(coarseIt)) >= 0;) {
        const auto* coarse = scene.CoarseCellBounds.NodeAt(ci);
        float t = 0;
        if (!coarse->value.Box.IntersectRay(hit.origin, hit.direction, t) || t < 0 || t >= hit.nearest) continue;
        UniHash<UniKey3, UniKey3>::Iterator fineIt;
        scene.CoarseCellRecords.BeginKey(coarse->key, fineIt);
        while (const UniKey3* cell = scene.CoarseCellRecords.NextValue(fineIt)) {
            const CellBoundsRecord* fine = scene.CellBounds.Get(*cell);
            if (!fine || !fine->Box.IntersectRay(hit.origin, hit.direction, t) || t < 0 || t >= hit.nearest) continue;
            UniHash<UniKey3, int>::Iterator faceIt;
            scene.CellFaces.BeginKey(*cell, faceIt);
            while (const int* fp = scene.CellFaces.NextValue(faceIt)) {
                const int f = *fp;
                if (f < 0 || f >= faceCount) continue;
                if (!FaceIsPickable(scene, scene.Faces[f], includeHidden)) continue;
                HitFaceTriangles(scene, f, position, displaced, hit);
            }
        }
    }
}

// The normal averaged over the brush area around the hit, faces collected
// outwards from the picked one across their edges; normals facing away
// from the viewer count very little. The view's normal when nothing adds up.
cVec3 BrushAreaNormal(PaintScene& scene, int face, const cVec3& point, float radius, const cVec3& toViewer,
                      const CornerPositions& position) {
    static DynArray<int> collected;
    collected.NValues = 0;
    const int faceCount = scene.Faces.NValues;
    cVec3 sum(0, 0, 0);
    collected.Add(face);
    scene.Faces[face].Flags |= kVisitedMark;
    for (int next = 0; next < collected.NValues; ++next) {
        const int f = collected[next];
        bool contributed = false;
        UniHash<int, int>::Iterator it;
        scene.FaceCorners.BeginKey(f, it);
        bool firstEntry = true;
        while (const int* corner = scene.FaceCorners.NextValue(it)) {
            if (firstEntry) {
                firstEntry = false;
                continue;
            }
            const int c = *corner;
            if (c < 0 || c >= scene.Corners.NValues) continue;
            if (f != face && !((position(c) - point).Length() <= radius)) continue;
            const uint32_t ni = scene.Corners[c].NormalIndex;
            cVec3 n = ni < uint32_t(scene.Normals.NValues) ? scene.Normals[int(ni)] : cVec3(0, 0, 0);
            if (n.Dot(toViewer) <= 0) n *= 0.0001f;
            sum += n;
            contributed = true;
        }
        if (!contributed) continue;
        const FacePatch& fr = scene.Faces[f];
        const int neighbours[4] = {fr.NeighbourBelow, fr.NeighbourAbove, fr.NeighbourLeft, fr.NeighbourRight};
        for (int nb : neighbours) {
            if (nb < 0 || nb >= faceCount || (scene.Faces[nb].Flags & kVisitedMark)) continue;
            scene.Faces[nb].Flags |= kVisitedMark;
            collected.Add(nb);
        }
    }
    for (int f : collected) scene.Faces[f].Flags &= uint8_t(~kVisitedMark);
    if (sum.Normalize() > 0 && IsFinite(sum)) return sum;
    return toViewer;
}

// The stroke plane starts where a stroke first meets the surface ...
void StartStrokePlane(const PickStrokeState& stroke, const SurfacePick& previous, const SurfacePick& rec,
                      const cVec3& viewDir) {
    if (!(stroke.strokeMode != 6 && rec.Hit && (previous.OnPlane || !previous.Hit) && rec.Hold == 0)) return;
    cVec3 o, d, hit;
    comms::cPlane plane;
    plane.Set(rec.Point, viewDir);
    if (PickRay(previous.Cursor[0], previous.Cursor[1], o, d) && plane.RayIntersect(o, d, nullptr, &hit) &&
        IsFinite(hit) && stroke.strokeMode != 4 && stroke.strokeMode != 5) {
        StrokePlaneStart = StrokePlaneCurrent = hit;
        StrokePlaneNormal = PickNormal;
    }
}

// ... and carries a stroke on beyond the surface's silhouette.
void CarryStrokeOnPlane(const SurfacePick& previous, SurfacePick& rec, const cVec3& viewDir, const RayHit& ray, float x,
                        float y) {
    cVec3 n = viewDir;
    if (StrokePlaneCurrent != StrokePlaneStart) {
        cVec3 e = StrokePlaneCurrent - StrokePlaneStart;
        e.Normalize();
        n = cVec3::Cross(cVec3::Cross(n, e), e);
        n.Normalize();
        n = n - viewDir * 0.2f;
        n.Normalize();
    }
    comms::cPlane plane;
    plane.Set(previous.Point, n);
    cVec3 hit;
    if (plane.RayIntersect(ray.origin, ray.direction, nullptr, &hit) && IsFinite(hit)) {
        rec.Point = hit;
        rec.Face = previous.Face;
        rec.Hit = 1;
        rec.OnPlane = 1;
        rec.Cursor[0] = x;
        rec.Cursor[1] = y;
        rec.Counter = 0;
    }
}

}  // namespace

SurfacePick& PaintScene::PickAtCursor(SurfacePick& record) {
    SurfacePick& rec = PenHit;
    const SurfacePick previous = rec;
    float pointer[2] = {0, 0};
    app::GetCursorPos2D(pointer);
    float x = pointer[0], y = pointer[1];

    PickStrokeState stroke;
    paint::ReadPickStrokeState(stroke);

    if (!LockOrSnapPointer(ShiftDragState, stroke, x, y)) {
        // Still inside the dead zone around the anchor: no pick yet.
        rec.Hit = 0;
        rec.Counter = 0;
        record = rec;
        return record;
    }
    if (rec.Object) {
        PickWithObject(rec, x, y);
        record = rec;
        return record;
    }
    ui::TextureViewPickRect(rec.TextureView);
    if (InsideTextureView(rec.TextureView, x, y)) {
        PickInTextureView(*this, x, y, rec);
        record = rec;
        return record;
    }

    const cVec3 viewDir = ViewDirection();
    JitterPointer(stroke, previous, viewDir, x, y);

    RayHit ray;
    const bool haveRay = PickRay(x, y, ray.origin, ray.direction);
    rec.Hit = 0;
    rec.Counter = 0;
    // A pick in the 3D view is not one of the texture view: a stroke begun
    // there after one in the texture view works in the model's space.
    rec.TextureHit = 0;

    const bool wantsSurface = paint::GetActiveTool()->SnapsCursorToSurface();
    const UniHash<int, paint::DisplacedVertex>* moved = paint::MovedVertices();
    const CornerPositions position{*this, moved, DisplayScale};
    if (wantsSurface && haveRay) CastRayThroughCells(*this, position, ray);
    if (ray.nearest < kFar) {
        rec.Point = ray.point;
        rec.Hit = 1;
        rec.Counter = 0;
        rec.Hold = 0;
        rec.Face = ray.face;
        PickNormal = BrushAreaNormal(*this, ray.face, ray.point, stroke.brushRadius, -viewDir, position);
    }

    paint::GetActiveTool()->PickAt(x, y);
    // Where the model gave no hit, the voxel surface picked in the same call
    // answers.
    cVec3 inward(0, 0, 1);
    if (!rec.Hit && voxel::ReportVoxelPick(rec, &inward)) PickNormal = -inward;

    if (rec.Hit && !IsFinite(rec.Point)) {
        rec.Hit = 0;
        rec.Point = cVec3(0, 0, 0);
        rec.Counter = 0;
    }
    rec.OnPlane = 0;
    rec.Cursor[0] = x;
    rec.Cursor[1] = y;

    StartStrokePlane(stroke, previous, rec, viewDir);
    if (stroke.strokeMode != 6 && !rec.Hit && rec.Hold == 0 && stroke.penDown && previous.Hit &&
        previous.Hold == 0 && haveRay)
        CarryStrokeOnPlane(previous, rec, viewDir, ray, x, y);

    ui::SnapPoint3D(rec.Point);

    ui::ApplyPenModePick(rec);
    record = rec;
    return record;
}

bool ObjectPick(void* object, SurfacePick& record) {
    return object && static_cast<PickOverride*>(object)->AnswerPick(record);
}

}  // namespace scene
