// The fit extension's behaviour: placing and dragging the marker pairs on the
// volumes under the cursor, the pair fit (preview every frame, applied on
// "FitPoints"), the exact fit against the other visible volumes with its
// distance colours, and the scene chunk "FITT".
#include "voxel/extensions/fit_tool.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ClassEngine/binstream.h"
#include "ClassEngine/pool.h"
#include "voxel/extensions/fit_attraction.h"
#include "voxel/extensions/fit_extension.h"
#include "app/input/input_queries.h"
#include "app/frame/overlay_drawing.h"
#include "comms/core/log.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "paint/layers/layers.h"
#include "paint/tools/progress_box.h"
#include "retopo/mesh/undo_groups.h"
#include "scene/file/undo_store.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "ui/options/draw2d.h"
#include "voxel/core/volume.h"
#include "voxel/data/cursor_point.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using app::FitExt;
using app::FitMarkerPair;
using comms::cMat3;
using comms::cMat4;
using comms::cVec3;

namespace {

constexpr uint32_t kFitTag = MakeFourCC("FITT");
constexpr int kMaxPairFitSteps = 5000;
constexpr float kPickDistance = 10.0f;
constexpr int kEscapeKey = 27;
constexpr float kRadToDeg = 57.29577951308232f;
// Names in a "FITT" chunk longer than this are taken for damage.
constexpr uint32_t kMaxStoredName = 4096;

// The end layer is not needed: an end point is only a target position, while the start layer names
// what has to move.
bool PairComplete(const FitMarkerPair& p) { return p.endSet && p.startSet && p.startLayer; }

cVec3& MarkerPoint(FitMarkerPair& p, int side) { return side == 0 ? p.end : p.start; }

cVec3 Transformed(const cMat4& m, const cVec3& p) {
    cVec3 r = p;
    TransformPoint(m, r);
    return r;
}

// The layer-tree node lies in the tree (pointer comparison only, so a
// dangling reference is never read).
bool InLayerTree(const VoxTreeBranch* tree, const VoxTreeBranch* node) {
    if (!tree || !node) return false;
    if (tree == node) return true;
    for (int i = 0; i < tree->ChildObjects.Count(); ++i)
        if (InLayerTree(tree->ChildObjects[i], node)) return true;
    return false;
}

// M applied after the transform of the node and of every node below it.
void MoveSubtree(VoxTreeBranch* node, const cMat4& m) {
    if (!node) return;
    // The same world-space matrix goes to the node and to each descendant, so node transforms are
    // treated as absolute, not relative to the parent. Multiplying on the right applies m after
    // the existing transform.
    node->SetBranchTransform(node->transform * m);
    // An instance node takes the new transform itself, but the volume it refers to is left where
    // it is. A hidden companion follows its volume so the two stay aligned.
    if (node->volume && !node->Instance) {
        node->volume->SetTransform(node->transform);
        if (node->volume->hiddenCompanion) node->volume->hiddenCompanion->SetTransform(node->transform);
    }
    for (int i = 0; i < node->ChildObjects.Count(); ++i) MoveSubtree(node->ChildObjects[i], m);
    VoxelChangeCounter = uint16_t(VoxelChangeCounter + 1);
}

// The surface under the cursor this frame.
FitCursor CursorNow() {
    FitCursor c;
    c.onSurface = VoxelCursor.onSurface && !VoxelCursor.rayMissed && VoxelCursor.hitVolume;
    c.point = VoxelCursor.point;
    c.node = PickedShownBranch();
    return c;
}

// The placed point nearest to p within the pick distance, -1 when none.
int NearestMarker(FitExt& fit, const cVec3& p) {
    int best = -1;
    // Starting at the pick distance makes the loop a range test too: a marker exactly 10 units
    // away is not picked, and of two equally near markers the lower index wins.
    float bestDistance = kPickDistance;
    for (int k = 0; k < 8; ++k) {
        FitMarkerPair& pair = fit.pairs[k / 2];
        if (!(k % 2 == 0 ? pair.endSet : pair.startSet)) continue;
        const float d = (MarkerPoint(pair, k % 2) - p).Length();
        if (d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return best;
}

void DrawMarkers(FitExt& fit) {
    if (!comms::cRender::GetRenderer()) return;
    for (int p = 0; p < 4; ++p) {
        const FitMarkerPair& pair = fit.pairs[p];
        const uint32_t colour = app::kFitMarkerColours[p];
        // The marker index is 2 * pair for the end and 2 * pair + 1 for the start, the numbering
        // of markerState and hoveredMarker. A hovered marker turns white.
        auto shade = [&](int k) { return fit.hoveredMarker == k ? 0xFFFFFFFFu : colour; };
        if (pair.startSet) app::DrawDebugMarker(pair.start.x, pair.start.y, pair.start.z, 4.0f, shade(2 * p + 1));
        if (pair.endSet) {
            if (pair.startSet)
                app::DrawArrowHead3D(pair.start, pair.end, 20.0f, shade(2 * p));
            else
                app::DrawDebugMarker(pair.end.x, pair.end.y, pair.end.z, 10.0f, shade(2 * p));
        }
        if (pair.endSet && pair.startSet) {
            ui::DrawLine2DColors(pair.end, pair.start, colour, 0xFFFFFFFFu);
            comms::RenderSystem::FlushAll();
        }
    }
}

// ---- the tool's own undo step: the "FITT" chunk behind the tag

class FitStateUndo : public scene::BasicUndoMaker {
public:
    uint32_t GetTag() override { return kFitTag; }
    void Apply(BinStream& in) override {
        FitExt* fit = app::GetFitExtension();
        if (!fit) return;
        // This has to come before the load, which overwrites the pairs.
        PushFitStateUndo(fit);  // the state it replaces, for redo
        // LoadChunk begins with the pair count, so the stream must already stand behind the tag
        // that PushFitStateUndo wrote.
        LoadChunk(fit, &in, in.Size() - in.ReadPos());
    }
};

// ---- the exact fit

// The cells of a volume as the parallel step reads them.
class VolumeCells : public app::FitVolumeCells {
public:
    std::vector<app::FitCellMesh> meshes;
    // The caller owns the cursor, so a walk changes nothing in this object. The returned pointer
    // leads into the vector, which must not be refilled while a job is running.
    bool NextCell(int& cursor, const app::FitCellMesh*& mesh) const override {
        if (cursor >= int(meshes.size())) return false;
        mesh = &meshes[cursor++];
        return true;
    }
};

// Collects raw pointers into the cell meshes, without copying vertices, so the result holds only
// while those meshes keep their buffers. A layerKey of 0 leaves the distance colours unset, as the
// motion steps want; the colour pass hands in the mask layer's id.
void GatherCells(VolumeObject& volume, int32_t layerKey, VolumeCells& out) {
    out.meshes.clear();
    ForEachVolumeCell(volume, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        app::FitCellMesh m;
        if (CellMesh* mesh = cell->mesh; mesh && mesh->VertexCount() > 0) {
            m.vertexCount = mesh->VertexCount();
            m.vertices = reinterpret_cast<const uint8_t*>(mesh->vertices.Data());
            m.vertexStride = int(sizeof(CellVertex));
            if (layerKey > 0)
                if (CellMeshLayer* layer = mesh->FindLayer(layerKey)) m.distanceColours = layer->Colors.Data();
        }
        // A cell without a mesh still adds an entry, so entry order matches the cell walk.
        out.meshes.push_back(m);
    });
}

template <class Visit>
void ForEachTriangle(VolumeObject& volume, Visit&& visit) {
    ForEachVolumeCell(volume, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        CellMesh* mesh = cell->mesh;
        if (!mesh) return;
        const int n = mesh->VertexCount();
        const uint16_t* idx = mesh->indices.Data();
        const CellVertex* v = mesh->vertices.Data();
        for (int t = 0; t + 2 < mesh->indices.Count(); t += 3) {
            // Triangles with an index past the vertex array are skipped, and the loop condition
            // drops an incomplete last triple. The visited corners are in volume space.
            if (idx[t] >= n || idx[t + 1] >= n || idx[t + 2] >= n) continue;
            const float* a = v[idx[t]].position;
            const float* b = v[idx[t + 1]].position;
            const float* c = v[idx[t + 2]].position;
            visit(cVec3(a[0], a[1], a[2]), cVec3(b[0], b[1], b[2]), cVec3(c[0], c[1], c[2]));
        }
    });
}

// Id of the "DistanceMask" paint layer, remembered for the run (0 unknown).
int DistanceMaskId = 0;

// The remembered id is tried first, so the mask is still found after a rename. If no layer has
// that id any more, the exact name decides and its id is remembered. Returns 0 when neither search
// succeeds.
int FindDistanceMask() {
    for (int i = 0; i < scene::AppScene.Layers.NValues; ++i) {
        scene::OneLayerInfo* l = scene::AppScene.Layers[i];
        if (l && l->LayerID == DistanceMaskId && DistanceMaskId > 0) return DistanceMaskId;
    }
    for (int i = 0; i < scene::AppScene.Layers.NValues; ++i) {
        scene::OneLayerInfo* l = scene::AppScene.Layers[i];
        if (l && std::strcmp(l->Name.string.TextOr(""), "DistanceMask") == 0) return DistanceMaskId = l->LayerID;
    }
    return 0;
}

// Adds the inertia of a point mass w at r, w * (|r|^2 * I - r * rT). For r = (1, 0, 0) and w = 2
// the diagonal grows by 0, 2, 2. A negative w takes a mass away again.
void AddInertia(cMat3& inertia, const cVec3& r, float w) {
    const float rr = r.LengthSq();
    const float v[3] = {r.x, r.y, r.z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) inertia.m[3 * i + j] += w * ((i == j ? rr : 0.0f) - v[i] * v[j]);
}

}  // namespace

// ---------------------------------------------------------------------------

void FitFrameStepAt(FitExt* fit, const FitCursor& cursor) {
    if (!fit) return;
    // Escape is handled before the marker is moved, so the frame that cancels no longer changes
    // the point. Points set in earlier frames stay.
    if (app::IsKeyPressed(kEscapeKey)) fit->markerState = app::kFitMarkerIdle;
    fit->hoveredMarker = -1;
    // A marker being placed or dragged follows the cursor every frame, not just on the press. Off
    // the surface it keeps its last point. State 5 and state 1029 both address k = 5, the start of
    // pair 2.
    if (fit->markerState != app::kFitMarkerIdle && cursor.onSurface) {
        int k = fit->markerState >= app::kFitDragBase ? fit->markerState - app::kFitDragBase : fit->markerState;
        if (k >= 0 && k < 8) {
            FitMarkerPair& pair = fit->pairs[k / 2];
            MarkerPoint(pair, k % 2) = cursor.point;
            (k % 2 == 0 ? pair.endSet : pair.startSet) = 1;
            (k % 2 == 0 ? pair.endLayer : pair.startLayer) = cursor.node;
        }
    }
    // The hover test runs only while idle; during placing or dragging the moved marker lies under
    // the cursor and would always win.
    if (fit->markerState == app::kFitMarkerIdle && cursor.onSurface)
        fit->hoveredMarker = NearestMarker(*fit, cursor.point);
    DrawMarkers(*fit);
    RunPairFit(fit, true);
}

bool FitPointerPressAt(FitExt* fit, const FitCursor& cursor) {
    if (!fit) return false;
    // Runs a frame step first so that the marker sits at the cursor position of this press before
    // the state changes.
    FitFrameStepAt(fit, cursor);
    const int state = fit->markerState;
    if (state >= 0 && state < 8) {
        // An End placed before its Start leads straight on to the Start: state 4 becomes 5. If the
        // Start is already there, or a Start was just placed, placing is over.
        if (state % 2 == 0 && !fit->pairs[state / 2].startSet) {
            fit->markerState = state + 1;  // the Start follows
            return true;
        }
        fit->markerState = app::kFitMarkerIdle;
        return false;
    }
    // A press near a placed marker begins a drag, which PointerRelease ends; the marker index is
    // kept as an offset from kFitDragBase.
    if (state == app::kFitMarkerIdle && cursor.onSurface) {
        const int k = NearestMarker(*fit, cursor.point);
        if (k >= 0) fit->markerState = app::kFitDragBase + k;
    }
    return false;
}

void FitFrameStep(FitExt* fit) { FitFrameStepAt(fit, CursorNow()); }
bool FitPointerPress(FitExt* fit) { return FitPointerPressAt(fit, CursorNow()); }

// One small step of an iterative fit: starts are pulled toward their ends, and the mean pull, its
// torque about the centroid C of the starts and its radial part S give a shift, a turn and a
// scaling. Returns true while another step is worthwhile. With a single complete pair the arm is
// zero, so it only shifts.
bool PairFitStep(FitExt* fit, bool preview) {
    int n = 0;
    cVec3 C(0, 0, 0);
    FitMarkerPair* last = nullptr;
    for (FitMarkerPair& p : fit->pairs)
        if (PairComplete(p)) {
            C += p.start;
            ++n;
            last = &p;
        }
    if (n == 0) return false;
    C = C / float(n);
    cVec3 T(0, 0, 0), R(0, 0, 0);
    float S = 0;
    for (FitMarkerPair& p : fit->pairs) {
        if (!PairComplete(p)) continue;
        const cVec3 v = p.end - p.start, arm = p.start - C;
        T += v;
        R += cVec3::Cross(arm, v);
        S += arm.Dot(v);
    }
    // The shift covers 1/30 of the mean gap: one pair 30 units apart moves 1 unit, then 29/30, and
    // so on. It falls below the 0.0005 limit once the gap is under 0.015.
    T = T / float(n) / 30.0f;
    R = R / float(n) / 6000.0f;

    // S is divided by its own slowly decaying peak, so the size of the model does not matter. The
    // first step with a nonzero S scales by 0.01 / 0.99, about 1%; S is positive when the ends lie
    // further out than the starts.
    fit->scalePeak = std::fmax(fit->scalePeak, std::fabs(S)) * 0.99f;
    const float s = fit->scalePeak > 0 ? 1.0f + 0.01f * S / fit->scalePeak : 1.0f;

    const float rLength = R.Length();
    float angle = rLength * kRadToDeg;
    fit->anglePeak = std::fmax(fit->anglePeak, angle) * 0.99f;
    fit->stepFactor *= 0.995f;
    // Dividing by the peak cancels the 6000 above and leaves the direction and relative strength.
    // The first turn is 15.92 / 0.99, about 16 degrees. Later turns are at most stepFactor / 0.99,
    // which drops below the 0.0001 limit after about 2400 steps, so an oscillating rotation dies
    // out.
    if (fit->anglePeak > 0) angle = angle * fit->stepFactor / fit->anglePeak;

    cMat4 L = cMat4::Identity;
    if (rLength > 0 && std::isfinite(rLength)) L = cMat4::RotationAround(C, R / rLength, angle);
    const bool scaling = s != 1.0f && fit->fitAllowScaling && std::isfinite(s);
    if (scaling) L = L * cMat4::ScalingAroundUniform(C, s);
    // The translation comes last because C is the centroid before the move; shifting first would
    // turn and scale about a point that is no longer the centre.
    L = L * cMat4::Translation(T);

    // The starts travel with the layer, in a preview too, because the next step measures its pull
    // from them.
    for (FitMarkerPair& p : fit->pairs)
        if (PairComplete(p)) p.start = Transformed(L, p.start);
    // All complete pairs shape the motion, but only the start layer of the last one is moved,
    // together with its subtree.
    VoxTreeBranch* layer = last->startLayer;
    if (preview) {
        fit->previewLayer = layer;
        // A preview only accumulates the steps and leaves the layer tree alone.
        fit->previewTransform = fit->previewTransform * L;
    } else if (InLayerTree(&VoxLayerTree, layer)) {
        if (layer->volume && layer->volume != CurrentVolume) SetCurrentBranch(layer, false);
        MoveSubtree(layer, L);
    }
    // A fit that only scales goes on while the scale still changes: pairs
    // that ask for a pure scaling move nothing and turn nothing, so without
    // this the fit would stop after its first 1% step.
    return T.Length() > 0.0005f || angle > 0.0001f || (scaling && std::fabs(s - 1.0f) > 0.0001f);
}

// Runs PairFitStep until it reports rest or the step limit is reached. The peaks, step factor and
// accumulated transform start afresh, so repeated previews of unchanged markers give the same
// result.
void RunPairFit(FitExt* fit, bool preview) {
    if (!fit) return;
    fit->running = true;
    fit->anglePeak = 0;
    fit->stepFactor = 16.0f;
    fit->scalePeak = 0;
    fit->previewTransform.SetIdentity();
    fit->previewLayer = nullptr;
    for (FitMarkerPair& p : fit->pairs) {
        p.endWork = p.end;
        p.startWork = p.start;
    }
    for (int i = 0; i < kMaxPairFitSteps && PairFitStep(fit, preview); ++i) {
    }
    // The preview has dragged the starts along, so the placed points are put back; otherwise the
    // markers would creep a little every frame.
    if (preview) {
        for (FitMarkerPair& p : fit->pairs) {
            p.end = p.endWork;
            p.start = p.startWork;
        }
        // The accumulated steps become an absolute transform here, the form ApplyFitted assigns. A
        // layer no longer in the tree is dropped without being read.
        if (fit->previewLayer && InLayerTree(&VoxLayerTree, fit->previewLayer))
            fit->previewTransform = fit->previewLayer->transform * fit->previewTransform;
        else
            fit->previewLayer = nullptr;
    }
    fit->running = false;
}

// objectRecord must point to a VolumeInstance, as the cast checks nothing. The inverse is computed
// before anything is written, so a singular transform leaves the record untouched.
bool ApplyFitted(FitExt* fit, void* objectRecord) {
    auto* entry = static_cast<VolumeInstance*>(objectRecord);
    if (!fit || !entry || !fit->previewLayer || entry->branch != fit->previewLayer) return false;
    cMat4 inverse;
    if (!cMat4::Invert(fit->previewTransform, inverse)) return false;
    entry->transform = fit->previewTransform;
    entry->inverse = inverse;
    return true;
}

void FitAddInstances(FitExt* fit, InstanceList& list) {
    if (!fit || !fit->previewLayer) return;
    const int n = list.Count();
    for (int i = 0; i < n; ++i) {
        if (list[i].branch != fit->previewLayer) continue;
        // Works on a copy, so the original instance keeps its place and the fitted one appears
        // beside it. The extra flag lets PrepareExactFit leave the preview out of its targets.
        VolumeInstance copy = list[i];
        if (!ApplyFitted(fit, &copy)) return;
        copy.extra = true;
        list.Add(copy);
        return;
    }
}

// The tag goes first so the step can be matched to FitStateUndo. SaveChunk also clears references
// to layers that have left the tree, so this can change the live pairs.
void PushFitStateUndo(FitExt* fit) {
    MemoryBinStream s;
    s.WriteDWORD(int(kFitTag));
    SaveChunk(fit, &s);
    scene::PushUndoChunk(s);
}

scene::BasicUndoMaker* NewFitStateUndo() { return new FitStateUndo(); }

void FitPoints(FitExt* fit) {
    if (!fit) return;
    // The state is stored before the fit, which moves the starts and then discards all pairs. Undo
    // can thus bring the markers back.
    PushFitStateUndo(fit);
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    retopo::PushUndoMarker(2);
    RunPairFit(fit, false);
    // Without this the preview of the next frame would go on from the markers just used.
    // Incomplete pairs are discarded as well.
    for (FitMarkerPair& p : fit->pairs) p.Discard();
    fit->previewLayer = nullptr;
}

// ---- exact fit

bool PrepareExactFit(FitExt* fit) {
    VolumeObject* volume = CurrentVolume;
    fit->cloud.Clear();
    fit->surfaceArea = 0;
    fit->surfaceCentroid.Set(0, 0, 0);
    for (float& e : fit->surfaceInertia.m) e = 0;
    if (!volume || !(volume->scale > 0)) return false;
    // Has to be set before the first Add, because the cell keys depend on it. A scale of 4 gives
    // cells of 0.5 world units.
    fit->cloud.cellSize = 2.0f / volume->scale;
    VoxTreeBranch* current = CurrentVoxTreeBranch();

    InstanceList list;
    VoxLayerTree.CollectInstances(list, true, true);
    for (int i = 0; i < list.Count(); ++i) {
        const VolumeInstance& e = list[i];
        // Only other visible volumes serve as targets. Members of the current subtree move with
        // the volume, so they would attract it to itself.
        if (!e.volume || e.extra || (current && IsInSubtree(current, e.branch))) continue;
        if (e.branch && !e.branch->Visible) continue;
        ForEachTriangle(*e.volume, [&](cVec3 a, cVec3 b, cVec3 c) {
            a = Transformed(e.transform, a), b = Transformed(e.transform, b), c = Transformed(e.transform, c);
            cVec3 n = cVec3::Cross(b - a, c - a);
            const float twice = n.Length();
            if (!(twice > 0)) return;
            const float area = twice * 0.5f;
            // Each triangle becomes one disc of equal area at its centroid: area 12.57 gives
            // radius 2. Corners are transformed first, so position, normal and size are in world
            // space.
            fit->cloud.Add(app::FitPoint{(a + b + c) / 3.0f, n / twice, area, std::sqrt(area / 3.14159265f)});
        });
    }

    cVec3 sum(0, 0, 0);
    ForEachTriangle(*volume, [&](const cVec3& a, const cVec3& b, const cVec3& c) {
        const float area = cVec3::Cross(b - a, c - a).Length() * 0.5f;
        if (!(area > 0) || !std::isfinite(area)) return;
        const cVec3 centroid = (a + b + c) / 3.0f;
        fit->surfaceArea += area;
        sum += centroid * area;
        AddInertia(fit->surfaceInertia, centroid, area);
    });
    // An empty surface ends here, which also guards the division. An empty target cloud is not
    // reported: the result is still true.
    if (!(fit->surfaceArea > 0)) return false;
    fit->surfaceCentroid = sum / fit->surfaceArea;
    // Parallel axis theorem: the sums were taken about the origin, so the whole area at the
    // centroid is subtracted. Unit areas at x = 1 and x = 3 give 1 + 9 = 10 about y, minus 2 * 4 =
    // 8, leaving 2, which is 1 + 1 about the centre.
    AddInertia(fit->surfaceInertia, fit->surfaceCentroid, -fit->surfaceArea);  // about the centroid
    return true;
}

// Needs the sums of PrepareExactFit. They stay usable from step to step because they are in volume
// space and only the volume's transform changes; centre and transform are read anew each time.
bool ExactFitStep(FitExt* fit, VolumeObject* volume, VoxTreeBranch* node) {
    if (!fit || !volume || !(fit->surfaceArea > 0)) return false;
    VolumeCells cells;
    GatherCells(*volume, 0, cells);
    auto job = std::make_unique<app::AttSpace>();
    job->volume = &cells;
    job->fit = fit;
    job->cellSize = fit->cloud.cellSize;
    job->transform = volume->volumeToWorld;
    job->centre = Transformed(volume->volumeToWorld, fit->surfaceCentroid);
    job->RunParallel();
    cVec3 F, torque;
    float S;
    job->TotalSums(F, torque, S);
    F = F / fit->surfaceArea;

    cMat3 inverse;
    cVec3 omega(0, 0, 0);
    // If the inertia cannot be inverted, omega stays zero and the step only shifts or scales.
    if (cMat3::Invert(fit->surfaceInertia, inverse)) omega = torque * inverse;
    const float omegaDeg = omega.Length() * kRadToDeg;
    const float m = std::fmax(omegaDeg, F.Length() / 0.25f);
    if (!std::isfinite(m)) return false;
    fit->motionPeak = std::fmax(fit->motionPeak, m) * 0.98f;
    // Turn and shift share the factor k, which keeps their ratio. As motionPeak is at least 0.98 *
    // m, a step turns at most about 0.255 degrees and shifts at most about 0.064 units. The
    // decaying peak lets small remaining motions grow again relative to it.
    const float k = fit->motionPeak > 0 ? 0.25f / fit->motionPeak : 0.001f;
    fit->exactScalePeak = std::fmax(fit->exactScalePeak, std::fabs(S)) * 0.99f;
    const float s = fit->exactScalePeak > 0 ? 1.0f + 0.001f * S / fit->exactScalePeak : 1.0f;

    const cVec3 C = job->centre;
    cMat4 L = cMat4::Identity;
    if (omegaDeg > 0) L = cMat4::RotationAround(C, omega / omega.Length(), k * omegaDeg);
    if (s != 1.0f && fit->fitAllowScaling) L = L * cMat4::ScalingAroundUniform(C, s);
    L = L * cMat4::Translation(F * k);
    if (node)
        MoveSubtree(node, L);
    else
        volume->SetTransform(volume->volumeToWorld * L);
    return true;
}

// Uses the same job as the motion steps, but with colourPass set and each cell's colour array
// attached. Only cells that already have the layer receive an array, so ExactFit asks for it
// beforehand.
void ColourByDistance(FitExt* fit, VolumeObject* volume, int layerId) {
    VolumeCells cells;
    GatherCells(*volume, layerId, cells);
    auto job = std::make_unique<app::AttSpace>();
    job->volume = &cells;
    job->fit = fit;
    job->cellSize = fit->cloud.cellSize;
    job->transform = volume->volumeToWorld;
    job->colourPass = true;
    job->colourScale = scene::AppScene.DisplayScale;
    job->RunParallel();
}

void ExactFit(FitExt* fit) {
    if (!fit) return;
    PushFitStateUndo(fit);
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    retopo::PushUndoMarker(2);
    VolumeObject* volume = CurrentVolume;
    if (!volume) return;
    const int layerId = paint::FindOrAddLayerByName(scene::AppScene, false, "DistanceMask");
    DistanceMaskId = layerId;
    ForEachVolumeCell(*volume, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (cell->mesh) cell->mesh->GetLayer(layerId);
    });
    fit->motionPeak = 0;
    fit->exactScalePeak = 0;
    if (!PrepareExactFit(fit)) {
        comms::LogMessage("ExactFit: the current volume has no surface to fit");
        return;
    }
    VoxTreeBranch* node = CurrentVoxTreeBranch();
    for (int i = 0; i < 100; ++i) {
        paint::ShowProgressText("ExactFit", i, 100);
        // Steps 0 to 98 move the volume; the last one only colours, so the distances belong to the
        // final position.
        if (i < 99)
            ExactFitStep(fit, volume, node);
        else
            ColourByDistance(fit, volume, layerId);
    }
    ForEachVolumeCell(*volume, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        if (!cell->mesh) return;
        cell->mesh->SyncColorLayers();
        volume->MarkCellChanged(x, y, z, true, false);
    });
    // Volumes outside the fitted subtree are ghosted so the coloured one stands out; ClearColors
    // takes that back.
    DynArray<VoxTreeBranch*> branches;
    CollectBranches(&VoxLayerTree, branches);
    for (int i = 0; i < branches.Count(); ++i)
        if (branches[i]->volume && !IsInSubtree(node, branches[i])) branches[i]->Ghost = true;
}

void ClearColors(FitExt* fit) {
    if (!fit) return;
    const int layerId = FindDistanceMask();
    if (layerId <= 0) return;
    for (int v = 0; v < VolumeList.Count(); ++v) {
        VolumeObject* volume = VolumeList[v];
        if (!volume) continue;
        // The keys are listed first, so GetCell and MarkCellChanged run outside the cell walk.
        // Each cell and its layer are looked up again, since either lookup can return null.
        std::vector<CellKey> keys;
        ForEachVolumeCell(*volume, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
            if (cell->mesh && cell->mesh->FindLayer(layerId)) keys.push_back(CellKey{x, y, z});
        });
        for (const CellKey& key : keys) {
            VoxelCell* cell = volume->GetCell(key.x, key.y, key.z, false, true);
            if (!cell || !cell->mesh) continue;
            if (CellMeshLayer* layer = cell->mesh->FindLayer(layerId)) {
                uint32_t* c = layer->Colors.Data();
                for (int i = 0; i < layer->Colors.Count(); ++i) c[i] = 0;
            }
            cell->mesh->SyncColorLayers();
            volume->MarkCellChanged(key.x, key.y, key.z, true, false);
        }
    }
    VoxTreeBranch* current = CurrentVoxTreeBranch();
    DynArray<VoxTreeBranch*> branches;
    CollectBranches(&VoxLayerTree, branches);
    for (int i = 0; i < branches.Count(); ++i)
        if (branches[i]->volume && branches[i] != current) branches[i]->Ghost = false;
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
}

// ---- the scene chunk "FITT"

namespace {

void WriteFloats(BinStream& s, const float* f, int n) {
    for (int i = 0; i < n; ++i) s.Write(&f[i], 4);
}

// Writes a flag byte, then id, name length, name and 16 floats: 77 bytes for a name of four
// letters, 1 byte for no layer. The node is taken by reference because one that has left the tree
// is also cleared in the caller's pair.
void WriteReference(BinStream& s, VoxTreeBranch*& node) {
    if (!node || !InLayerTree(&VoxLayerTree, node)) {
        node = nullptr;
        s.WriteBYTE(0);
        return;
    }
    s.WriteBYTE(1);
    s.WriteDWORD(node->VobID);
    const char* name = node->Name.string.TextOr("");
    const int n = int(std::strlen(name));
    s.WriteDWORD(n);
    s.Write(name, n);
    WriteFloats(s, node->transform.m, 16);
}

// A bounded reader over the chunk's bytes.
struct ChunkReader {
    BinStream& s;
    int end;
    bool ok = true;
    // A failure is sticky: after it nothing more is read and U8 and U32 return 0. Callers can
    // therefore read several values and test ok once.
    bool Take(void* out, int n) {
        if (!ok || n < 0 || s.ReadPos() + n > end || s.Read(out, n) != n) ok = false;
        return ok;
    }
    uint32_t U32() {
        uint32_t v = 0;
        Take(&v, 4);
        return v;
    }
    uint8_t U8() {
        uint8_t v = 0;
        Take(&v, 1);
        return v;
    }
};

// The node of that name whose transform differs least from the stored one.
VoxTreeBranch* MatchNode(const std::string& name, const float stored[16]) {
    DynArray<VoxTreeBranch*> branches;
    CollectBranches(&VoxLayerTree, branches);
    VoxTreeBranch* best = nullptr;
    float bestDifference = 0;
    for (int i = 0; i < branches.Count(); ++i) {
        VoxTreeBranch* b = branches[i];
        // Several layers may share a name, so the sum of the 16 absolute matrix differences
        // decides, and the first wins a tie. Null when no layer has the name.
        if (name != b->Name.string.TextOr("")) continue;
        float d = 0;
        for (int j = 0; j < 16; ++j) d += std::fabs(b->transform.m[j] - stored[j]);
        // Keeps a layer with a non-finite matrix as a last resort, and keeps NaN out of the
        // comparison below.
        if (!std::isfinite(d)) d = 3.4e38f;
        if (!best || d < bestDifference) {
            best = b;
            bestDifference = d;
        }
    }
    return best;
}

// False means a damaged chunk, not a missing layer: when no node matches, the result is true with
// a null node, and a pair without its start layer is ignored by the fit.
bool ReadReference(ChunkReader& r, VoxTreeBranch*& node) {
    node = nullptr;
    if (!r.U8()) return r.ok;
    r.U32();  // the id of the writing run means nothing here
    const uint32_t n = r.U32();
    // The length is checked before the string is allocated, so a damaged value cannot ask for
    // gigabytes.
    if (!r.ok || n > kMaxStoredName || int64_t(n) > r.end - r.s.ReadPos()) {
        comms::LogMessage("FITT: a layer name of %u bytes does not fit the chunk", n);
        return r.ok = false;
    }
    std::string name(n, '\0');
    float transform[16];
    if (!r.Take(name.data(), int(n)) || !r.Take(transform, 64)) return false;
    node = MatchNode(name, transform);
    return true;
}

bool FinitePoint(const cVec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

// Stores the pairs alone, without the scaling switch or marker state. Field order and widths must
// match LoadChunk. With no layers set a pair takes 28 bytes, and the chunk 4 + 4 * 28 = 116.
bool SaveChunk(FitExt* fit, void* stream) {
    if (!fit || !stream) return false;
    BinStream& s = *static_cast<BinStream*>(stream);
    s.WriteDWORD(4);
    for (FitMarkerPair& p : fit->pairs) {
        s.WriteBYTE(p.endSet);
        s.WriteBYTE(p.startSet);
        WriteFloats(s, &p.end.x, 3);
        WriteFloats(s, &p.start.x, 3);
        WriteReference(s, p.endLayer);
        WriteReference(s, p.startLayer);
    }
    return true;
}

bool LoadChunk(FitExt* fit, void* stream, int size) {
    if (!fit || !stream || size < 0) return false;
    BinStream& s = *static_cast<BinStream*>(stream);
    const int start = s.ReadPos();
    const int available = s.Size() - start;
    // The reader stops at the declared size or at the end of the stream, whichever comes first.
    ChunkReader r{s, start + (size < available ? size : available)};
    uint32_t count = r.U32();
    if (count > 4) {
        comms::LogMessage("FITT: %u point pairs stored, the first 4 are read", count);
        count = 4;
    }
    // All four pairs are cleared first, so those beyond the stored count do not keep old points.
    for (FitMarkerPair& p : fit->pairs) p.Discard();
    for (uint32_t i = 0; i < count && r.ok; ++i) {
        // Each pair is read into a local and copied once complete, so a chunk that breaks off
        // never leaves half a pair. The unchecked reads below are covered by ReadReference, which
        // fails once ok is false.
        FitMarkerPair p;
        p.endSet = r.U8() ? 1 : 0;
        p.startSet = r.U8() ? 1 : 0;
        r.Take(&p.end.x, 12);
        r.Take(&p.start.x, 12);
        if (!ReadReference(r, p.endLayer) || !ReadReference(r, p.startLayer)) break;
        if (!FinitePoint(p.end) || !FinitePoint(p.start)) {
            comms::LogMessage("FITT: pair %u holds a point that is not a number; it is dropped", i);
            // The slot stays empty and later pairs keep their own index, and with it their colour.
            continue;
        }
        p.endWork = p.end;
        p.startWork = p.start;
        fit->pairs[i] = p;
    }
    if (!r.ok) comms::LogMessage("FITT: the chunk ends early; the pairs read so far are kept");
    // Skips surplus pairs or unread bytes, so the stream ends up at the same place whether or not
    // the read succeeded.
    s.SetReadPos(r.end);
    // A placing or dragging state left over from before would overwrite a loaded point on the next
    // frame.
    fit->markerState = app::kFitMarkerIdle;
    fit->previewLayer = nullptr;
    return r.ok;
}

}  // namespace voxel
