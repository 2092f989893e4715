// The mirror-symmetric driver of volume operations, its pick collector and
// the surface subtraction that runs under it.
#include <cmath>

#include "app/input/input_queries.h"
#include "comms/core/half.h"
#include "comms/render/batches.h"
#include "paint/pens/brush_dabs.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/core/brush_callbacks.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/core/cell_set.h"
#include "voxel/surface/edit_mesh.h"
#include "voxel/core/volume.h"

namespace voxel {

comms::cVec3 PenFrameA[kMirroredPasses], PenFrameB[kMirroredPasses], PenFrameC[kMirroredPasses];
comms::cVec3 MirroredPoint[kMirroredPasses], MirroredVector[kMirroredPasses];
int MirroredPassCount = 0;
comms::cVec3 MirrorPickPoint{0, 0, 0}, MirrorPickVector{0, 0, 0};

namespace {

// The volume that ApplyWithVolumeSymmetry is running on (it carries each
// copy's placement during the copy's call), and its own placement.
const VolumeObject* DrivenVolume = nullptr;
comms::cMat4 DrivenPlacement = comms::cMat4::Identity;

// Runs the operation with the stroke's three pen points taken into the
// volume's current space, then puts them back.
void RunWithPenPointsInVolume(const VolumeCopyOperation& op, VolumeObject& v, const comms::cMat4& copy) {
    paint::StrokeState& s = paint::Stroke;
    const comms::cVec3 cur = s.CurPoint, prev = s.PrevPoint, ref = s.RefPoint;
    v.WorldToVolume(s.CurPoint);
    v.WorldToVolume(s.PrevPoint);
    v.WorldToVolume(s.RefPoint);
    op(copy);
    s.CurPoint = cur, s.PrevPoint = prev, s.RefPoint = ref;
}

// The shape transform of the scene parameters, put back after each pass.
struct ShapeTransform {
    comms::cMat4* params = comms::RenderSystem::GetSceneParams();
    comms::cMat4 saved = params ? *params : comms::cMat4::Identity;
    void Restore() const {
        if (params) comms::RenderSystem::SetSceneParams(saved);
    }
};

}  // namespace

void ApplyWithVolumeSymmetry(const VolumeCopyOperation& operation, VolumeObject* volume) {
    if (!volume || !operation) return;
    VolumeObject& v = *volume;
    struct Driven {
        const VolumeObject* saved = DrivenVolume;
        const comms::cMat4 savedPlacement = DrivenPlacement;
        explicit Driven(const VolumeObject* now) { DrivenVolume = now, DrivenPlacement = now->volumeToWorld; }
        ~Driven() { DrivenVolume = saved, DrivenPlacement = savedPlacement; }
    } driven(volume);
    CutReference::SetVolumeFrame(v.worldToVolume);
    float pointer[2] = {0, 0};
    app::GetCursorPos2D(pointer);
    const int32_t seed = int32_t(pointer[1]) * 377 + int32_t(pointer[0]);
    const ShapeTransform shape;
    comms::RandomSeed(seed);

    RunWithPenPointsInVolume(operation, v, comms::cMat4::Identity);
    shape.Restore();

    const int flags = paint::SymmetryFlags & 7;
    if (flags && paint::SymmetryMode != -1) {
        // The placement is put back as it was, bit for bit.
        const comms::cMat4 placement = v.volumeToWorld, inverse = v.worldToVolume;
        const float scale = v.scale;
        // Each copy sees the dab list mirrored by its own signs only, and the
        // list ends as it was built.
        paint::DabArray built;
        built.CopyFrom(paint::DabList.Dabs);
        const int fx = flags & 1, fy = (flags >> 1) & 1, fz = (flags >> 2) & 1;
        for (int x = 0; x <= fx; ++x)
            for (int y = 0; y <= fy; ++y)
                for (int z = 0; z <= fz; ++z) {
                    if (!x && !y && !z) continue;
                    const comms::cVec3 m(x ? -1.0f : 1.0f, y ? -1.0f : 1.0f, z ? -1.0f : 1.0f);
                    const comms::cMat4 c = comms::cMat4::ScalingAround(paint::SymmetryCentre, m);
                    paint::DabList.Dabs.CopyFrom(built);
                    paint::Stroke.MirrorSigns = m;
                    paint::DabList.Mirror();
                    // The mirrored placement already mirrors the pen frame.
                    paint::Stroke.MirrorSigns.Set(1, 1, 1);
                    comms::RandomSeed(seed);
                    // The symmetry centre and planes lie in the volume's own
                    // space (they are drawn there, and so are the dab copies):
                    // the mirror acts before the placement.
                    v.SetTransform(c * placement);
                    paint::Stroke.FlipFrame = true;
                    CutReference::SetVolumeFrame(v.worldToVolume);
                    RunWithPenPointsInVolume(operation, v, c);
                    paint::Stroke.FlipFrame = false;
                    v.volumeToWorld = placement, v.worldToVolume = inverse, v.scale = scale;
                    shape.Restore();
                    paint::Stroke.MirrorSigns.Set(1, 1, 1);
                }
        paint::DabList.Dabs.CopyFrom(built);
    }
    CutReference::SetVolumeFrame(comms::cMat4::Identity);
}

int CollectMirroredPenFrame(const comms::cMat4& mirror) {
    const int n = MirroredPassCount;
    if (n < 0 || n >= kMirroredPasses) return n;
    if (CurrentVolume) {
        CurrentVolume->GetPenFrame(PenFrameA[n], PenFrameB[n], PenFrameC[n], false);
    } else {
        PenFrameA[n].Set(1, 0, 0), PenFrameB[n].Set(0, 1, 0), PenFrameC[n].Set(0, 0, 1);
    }
    const comms::cVec4 p = mirror.TransformPoint(MirrorPickPoint);
    MirroredPoint[n].Set(p.x, p.y, p.z);
    const comms::cVec3& d = MirrorPickVector;
    MirroredVector[n].Set(d.x * mirror[0] + d.y * mirror[4] + d.z * mirror[8],
                          d.x * mirror[1] + d.y * mirror[5] + d.z * mirror[9],
                          d.x * mirror[2] + d.y * mirror[6] + d.z * mirror[10]);
    return MirroredPassCount = n + 1;
}

// ---- surface subtraction

void VolumeObject::SubtractShapeFromSurface(DabFunction field) {
    if (!field) return;
    SurfaceEditMesh mesh;
    mesh.volume = this;
    CellTriSet cells;
    cells.volume = this;
    CutReference::SetVolumeFrame(worldToVolume);
    surfaceMode = 1;
    AssignVertexIds();
    mesh.BuildFromField(*this, field, cells);
    mesh.CloseHoles(true, 0.45f, 10000000);
    mesh.WriteBack(cells);
    RunParallelTrianglePass(cells);
    octreeRebuild = 1;
    mesh.Destroy();
}

void SubtractShapeFromCurrentSurface(const comms::cMat4&) {
    VolumeObject* target = CurrentVolume;
    if (!target) return;
    const VolumeObject* edited = BackedUpVolume ? BackedUpVolume : target;
    const ShapeTransform shape;
    if (shape.params) comms::RenderSystem::SetSceneParams(edited->volumeToWorld * shape.saved);
    target->SubtractShapeFromSurface(PrimitiveFieldAt);
    shape.Restore();
}

comms::cVec3 WorldPointInCopy(const comms::cMat4& copy, const VolumeObject& target, comms::cVec3 point) {
    if (&target != DrivenVolume) {
        // The copy mirrors in the driven volume's space: through that space
        // and back into the world before the target takes the point.
        comms::cMat4 inverse;
        comms::cMat4::Invert(DrivenPlacement, inverse);
        TransformPoint(inverse, point);
        TransformPoint(copy, point);
        TransformPoint(DrivenPlacement, point);
    }
    target.WorldToVolume(point);
    return point;
}

}  // namespace voxel
