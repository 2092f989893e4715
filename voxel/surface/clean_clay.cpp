// The dabs and stroke ends of CleanClay and HookBase: CleanClay's clean-up
// dab with its four methods, HookBase's remesh of the cells a stroke
// changed.
#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <unordered_set>
#include <vector>

#include "paint/pens/general_pen.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/core/cell_set.h"
#include "voxel/core/screen_overlays.h"
#include "voxel/surface/clay_brushes.h"
#include "voxel/surface/cleanup_brushes.h"
#include "voxel/surface/edit_mesh.h"
#include "voxel/surface/edit_primitives.h"
#include "voxel/surface/flips.h"
#include "voxel/surface/smoothing.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

float PenDepth() {
    float deep = 0;
    paint::GetPenParam("GeneralPen::DeepDegree", &deep);
    return deep;
}

// The pen radius in voxels of the volume (0 for a volume without scale).
float RadiusInVoxels(const VolumeObject& volume) {
    const float s = volume.scale;
    return s > 0 && std::isfinite(s) ? paint::PenRadius / s : 0.0f;
}

// A mirrored copy of a symmetric dab is being applied.
bool InMirrorPass() { return (paint::SymmetryFlags & 7) != 0 && paint::Stroke.FlipFrame; }

// The working mesh and cell set of the clean-up dab: one of each for the
// program, their storage kept from dab to dab (main thread only).
SurfaceEditMesh& DabMesh() {
    static SurfaceEditMesh* mesh = new SurfaceEditMesh();
    return *mesh;
}
CellTriSet& DabCells() {
    static CellTriSet* cells = new CellTriSet();
    return *cells;
}

// The mean length of the mesh's edges, leaving out those with both ends on
// the boundary; 0 for a mesh without such edges.
float MeanEdgeLength(SurfaceEditMesh& mesh) {
    double sum = 0;
    int count = 0;
    UniHash<UniKey2, FaceRef>::Iterator it;
    mesh.edgeFaces.Begin(it);
    while (const auto* node = mesh.edgeFaces.NextNode(it)) {
        const SurfaceVertex& a = SurfaceVertexTable::At(VertexId(node->key.k1));
        const SurfaceVertex& b = SurfaceVertexTable::At(VertexId(node->key.k2));
        if (a.Boundary() && b.Boundary()) continue;
        const float l = (a.position - b.position).Length();
        if (!std::isfinite(l)) continue;
        sum += l;
        ++count;
    }
    return count ? float(sum / count) : 0.0f;
}

// The clean-up dab of CleanClay on the current volume, for one symmetry copy.
void CleanClayDab(const comms::cMat4&) {
    VolumeObject* volume = CurrentVolume;
    if (!volume) return;
    FreeVoxelTempBuffers();
    SurfaceEditMesh& mesh = DabMesh();
    CellTriSet& cells = DabCells();
    cells.Reset();
    const float detail = CleanClay::Detail;
    const int method = CleanClay::CollisionAction;
    const float r = RadiusInVoxels(*volume);

    float w = 0;
    if (method == kCleanReconstruct) {
        w = std::min(r / (18.0f * detail + 1.0f), 1.0f);
        cells.GatherCells(*volume, ClayGatherMargin());
        mesh.BuildFromRegion(cells, false);
    } else {
        w = method == kCleanAverage ? detail : std::min((1.1f - detail) * r / 3.0f, 0.9f);
        cells.GatherStrokeCells(*volume);
        mesh.BuildFromRegionCore(cells);
    }

    switch (method) {
        case kCleanReduce:
            mesh.CollapseShortestEdgesFirst(w);
            break;
        case kCleanDecimate:
            mesh.CollapseFlatShortEdges(w);
            FlipLongEdges(mesh, 1.0f);
            break;
        case kCleanReconstruct: {
            const comms::cVec3 moved = paint::Stroke.CurPoint - paint::Stroke.PrevPoint;
            if (moved.Dot(moved) > paint::PenRadius * 0.01f) {
                if (CleanClay::reconstructOnSurface)
                    mesh.RemeshInterior();
                else
                    mesh.RemeshInteriorFree();
                RepairSetNormals(cells);
                FlipLongEdges(mesh, 1.0f);
                Smooth(mesh, 1.0f, true, false);
            } else if (detail > 0) {
                for (int j = 0; j < 7 && mesh.SplitStep(j, w, 0, true); ++j) {
                }
            }
            break;
        }
        case kCleanAverage:
            if (CleanClay::strokeDabs == 0) CleanClay::averageTarget = 0.7f * MeanEdgeLength(mesh);
            mesh.CollapseShortEdges(CleanClay::averageTarget);
            break;
        default:
            break;
    }

    if (!InMirrorPass()) {
        if (CleanClay::strokeDabs < 3)
            ++CleanClay::strokeDabs;
        else if (method != kCleanAverage)
            CleanClay::strokeDabs = 0;
    }

    Smooth(mesh, 1.0f, true, false);
    mesh.EqualizeEdges(true);
    mesh.WriteBack(cells);
    CompactSetCells(cells);
    volume->changedMark = 1;
    mesh.Clear();
}

}  // namespace

void CleanClay::ApplyDab() {
    Detail = ClampInto(Detail, 0.0f, 10.0f);
    ApplyDabToCurrentVolume(CleanClayDab);
}

void RunCleanClayAction(int method, const float* detail) {
    CleanClay* clay = nullptr;
    for (int i = 0; i < VoxelExtensionCount() && !clay; ++i) clay = dynamic_cast<CleanClay*>(VoxelExtensionAt(i));
    if (!clay) return;
    const int keptMethod = CleanClay::CollisionAction;
    const float keptDetail = CleanClay::Detail;
    CleanClay::CollisionAction = method;
    if (detail) CleanClay::Detail = *detail;
    const int before = CleanClay::strokeDabs;
    clay->ApplyDab();
    if (method == kCleanReconstruct && CleanClay::strokeDabs != before)
        CleanClay::strokeDabs = CleanClay::strokeDabs > 0 ? CleanClay::strokeDabs - 1 : 3;
    if (CurrentVolume) CurrentVolume->changedMark = 1;
    CleanClay::CollisionAction = keptMethod;
    CleanClay::Detail = keptDetail;
}

// ---- HookBase

namespace {

// How often the folded faces of a stroke are relaxed at most.
constexpr int kFoldPasses = 64;

// A cell copy's place, the vertex's first copy.
bool FirstCopyPosition(const SurfaceEditMesh& mesh, VertexId id, comms::cVec3& out) {
    const VertexCellRef* r = mesh.vertexCells.Get(id);
    if (!r || !r->mesh || r->localIndex >= r->mesh->vertices.Count()) return false;
    const float* p = r->mesh->vertices[r->localIndex].position;
    out = comms::cVec3(p[0], p[1], p[2]);
    return true;
}

bool FaceNormal(const SurfaceEditMesh& mesh, const FaceRef& face, VertexId ids[3], comms::cVec3& n) {
    if (!FaceCornerIds(face, ids)) return false;
    comms::cVec3 p[3];
    for (int k = 0; k < 3; ++k)
        if (!FirstCopyPosition(mesh, ids[k], p[k])) return false;
    n = comms::cVec3::Cross(p[1] - p[0], p[2] - p[0]);
    return true;
}

// Marks for relaxing the corners of every pair of faces that meet at an
// edge turned more than a right angle from each other (a fold, a spike),
// and the vertices up to `rings` edges from them (added to `moved`);
// whether there was a fold.
bool MarkFoldedFaces(SurfaceEditMesh& mesh, int rings, std::unordered_set<VertexId>& moved) {
    std::unordered_set<VertexId> marked;
    UniHash<UniKey2, FaceRef>::Iterator it;
    mesh.edgeFaces.Begin(it);
    while (const auto* node = mesh.edgeFaces.NextNode(it)) {
        const VertexId a = VertexId(node->key.k1), b = VertexId(node->key.k2);
        if (a >= b) continue;
        const FaceRef* other = mesh.edgeFaces.Get(EdgeKey(b, a));
        if (!other) continue;
        VertexId f0[3], f1[3];
        comms::cVec3 n0, n1;
        if (!FaceNormal(mesh, node->value, f0, n0) || !FaceNormal(mesh, *other, f1, n1) || !(n0.Dot(n1) < 0)) continue;
        for (VertexId v : {f0[0], f0[1], f0[2], f1[0], f1[1], f1[2]}) marked.insert(v);
    }
    if (marked.empty()) return false;
    for (int ring = 0; ring < rings; ++ring) {
        std::vector<VertexId> next;
        mesh.edgeFaces.Begin(it);
        while (const auto* node = mesh.edgeFaces.NextNode(it))
            if (marked.count(VertexId(node->key.k1)) && !marked.count(VertexId(node->key.k2)))
                next.push_back(VertexId(node->key.k2));
        marked.insert(next.begin(), next.end());
    }
    for (VertexId v : marked) {
        SurfaceVertex& r = SurfaceVertexTable::At(v);
        if (r.Boundary() || r.Kept()) continue;
        r.AddFlags(kStateRelaxMark);
        moved.insert(v);
    }
    return true;
}

// Relaxes the corners of the folded faces until none is left (or the
// passes run out), taking in a ring of neighbours more every few passes
// where a fold holds out (its surroundings crease as sharply); whether any
// face was folded.
// The moved vertices' copies lose their normals, which the write-back then
// takes from their faces.
bool RelaxFoldedFaces(SurfaceEditMesh& mesh) {
    std::unordered_set<VertexId> moved;
    bool folded = false;
    for (int pass = 0; pass < kFoldPasses && MarkFoldedFaces(mesh, pass / 4, moved); ++pass) {
        folded = true;
        Relax(mesh);
    }
    if (moved.empty()) return folded;
    UniHash<VertexId, VertexCellRef>::Iterator it;
    mesh.vertexCells.Begin(it);
    while (const auto* node = mesh.vertexCells.NextNode(it))
        if (moved.count(node->key) && node->value.mesh && node->value.localIndex < node->value.mesh->vertices.Count()) {
            float* n = node->value.mesh->vertices[node->value.localIndex].normal;
            n[0] = n[1] = n[2] = 0;
        }
    return folded;
}

// Every cell the stroke touched (backed up, or with a stroke-start copy of
// its vertices) into the set, each marked changed.
void GatherStrokeCells(VolumeObject& volume, CellTriSet& cells) {
    cells.Reset();
    cells.volume = &volume;
    ForEachVolumeCell(volume, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        if (!cell->mesh || (!cell->backup && cell->mesh->referenceVertices.Count() == 0)) return;
        cells.AddCell(&volume, x, y, z, cell);
        volume.MarkCellChanged(x, y, z, true, false);
    });
}

}  // namespace

bool HookBase::IsAttachedToMode(int mode) {
    const VolumeObject* v = CurrentVolume;
    if (!v || !InSurfaceMode(v) || IsCachedVolume(v) || v->inCache || !RemoveStretching) return false;
    return mode == 17 || (mode >= 41 && mode <= 60 && mode != 52);
}

void HookBase::FinishStroke(VolumeObject* volume) {
    if (!volume) return;
    volume->AssignVertexIds();
    const bool surfaceMode17 = CurrentVoxMode == 17;
    const float k = surfaceMode17 ? 1.5f : 0.7f;
    Detail = k;
    Smoothing = ClampInto(1.0f - PenDepth(), 0.0f, 1.0f);
    const float t = std::min(RadiusInVoxels(*volume) / (25.0f * k + 1.0f), 0.6f);
    FreeVoxelTempBuffers();

    CellTriSet& cells = DabCells();
    GatherStrokeCells(*volume, cells);
    if (cells.Count() == 0) return;

    SurfaceEditMesh& mesh = DabMesh();
    // The faces are rated against the working length: the target, or the
    // stroke's mean face size when that is larger.
    const float w = std::max(mesh.BuildFromChangedReference(cells, t), t);
    if (t > 0 && w > t) {
        UniHash<UniKey2, FaceRef>::Iterator e;
        mesh.edgeFaces.Begin(e);
        while (auto* node = mesh.edgeFaces.NextNode(e)) node->value.quality *= t / w;
    }
    FlipLongEdges(mesh, 1.0f);
    if (surfaceMode17) {
        if (t > 0)
            for (int cycle = 0; cycle < 2; ++cycle)
                for (int step = 0; mesh.RefineRoundKeepRim(step); ++step) Relax(mesh);
    } else if (mesh.RefineRoundKeepRim(0)) {
        Relax(mesh);
    }
    mesh.FlipPass(true);
    mesh.FlipPass(true);
    mesh.WriteBack(cells);
    Smooth(mesh, Smoothing, true, false);
    mesh.WriteBack(cells);
    RunParallelTrianglePass(cells);
    if (CurrentVolume) CurrentVolume->changedMark = 1;
    volume->changedMark = 1;
    mesh.Clear();
    cells.Reset();
    // Where the stroke folded the skin (the brushes move every vertex along
    // its own normal), the remesh keeps the folds: they are relaxed away.
    RelaxFoldsOfStroke(volume);
}

// ---- folds left by a surface stroke

bool RelaxFoldsOfStroke(VolumeObject* volume) {
    if (!volume || !InSurfaceMode(volume) || IsCachedVolume(volume) || volume->inCache) return false;
    volume->AssignVertexIds();
    // The cells the stroke changed (those it backed up) and their
    // neighbours, so that a fold across a changed cell's border lies inside
    // the mesh; only the set's own border stays put.
    std::set<std::array<int32_t, 3>> keys;
    ForEachVolumeCell(*volume, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        if (!cell->backup) return;
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) keys.insert({x + dx, y + dy, z + dz});
    });
    CellTriSet& cells = DabCells();
    cells.Reset();
    cells.volume = volume;
    for (const auto& k : keys)
        if (VoxelCell* cell = volume->FindCell(k[0], k[1], k[2]); cell && cell->mesh) cells.AddCell(volume, k[0], k[1], k[2], cell);
    if (cells.Count() == 0) return false;
    SurfaceEditMesh& mesh = DabMesh();
    mesh.BuildAll(cells);
    MarkBoundary(mesh, false);
    // A skin without folds is left as the stroke made it. Where there are
    // folds, every cell of the set is backed up for the stroke's undo step
    // before a vertex moves.
    std::unordered_set<VertexId> seen;
    const bool folded = MarkFoldedFaces(mesh, 0, seen);
    if (folded) {
        for (int i = 0; i < cells.Count(); ++i) {
            const CellSetEntry& e = cells.cells[i];
            volume->GetCell(e.x, e.y, e.z, false, true);
            volume->MarkCellChanged(e.x, e.y, e.z, true, false);
        }
        RelaxFoldedFaces(mesh);
        mesh.WriteBack(cells);
        RunParallelTrianglePass(cells);
        volume->changedMark = 1;
    }
    mesh.Clear();
    cells.Reset();
    return folded;
}

}  // namespace voxel
