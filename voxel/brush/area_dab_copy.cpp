// The brush engine's screen-area operations of the voxel dab: the voxel
// area dab (the stroke's screen area pushed a pen radius deep into the
// volume on both sides of the picked point, united with the matter or, for
// the carve, taken from it) and the area marking behind the transpose and
// retopology-guide areas.
#include <cmath>

#include "paint/strokes/projection_scope.h"
#include "paint/pens/selection_shapes.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/tool/area_dab.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/settings/outline.h"
#include "voxel/tool/screen_area_dab.h"
#include "voxel/brush/screen_shape_ops.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

cVec3 AreaDabWorldPoint{0, 0, 0};
cVec3 AreaDabWorldDirection{0, 0, 1};

namespace {

// The prism of one copy's dab, volume space; written before the dab and
// only read while its per-point function runs on the workers.
struct AreaPrism {
    cVec3 point{0, 0, 0};
    cVec3 axis{0, 0, 1};
    float halfDepth = 1;    // volume units on each side of the point
    float unitsPerPixel = 1;
    bool bounded = false;   // the outline's plane bounds the prism
};
AreaPrism Prism;

// Lattice units over which the dab's value goes from 0 to 1.
constexpr float kRamp = 2.0f;

// Inside the screen area (the projection maps volume points to the window
// for the dab) and within the depth around the point: above 0.5.
float AreaPrismField(float x, float y, float z) {
    const cVec3 p(x, y, z);
    float d = Prism.halfDepth - std::fabs((p - Prism.point).Dot(Prism.axis));
    cVec3 s = p;
    paint::WorldToScreen(s);
    if (!(s.z > 0)) return 0;
    d = std::fmin(d, paint::MaskShapeDistanceDepth(s.x, s.y, s.z, 0.01f) * Prism.unitsPerPixel);
    if (Prism.bounded) d = std::fmin(d, Outline.LocalField(p));
    if (!std::isfinite(d)) return 0;
    return 0.5f + d / kRamp;
}

}  // namespace

void ApplyAreaDabCopy(VolumeObject& volume, const cMat4& copy) {
    const paint::CurveBuffer& area = AreaRect.Data ? AreaRect : AreaOutline;
    if (!area.Data) return;
    // The point and the axis in this copy's volume space.
    const cVec3 point = WorldPointInCopy(copy, volume, AreaDabWorldPoint);
    cVec3 axis = WorldPointInCopy(copy, volume, AreaDabWorldPoint + AreaDabWorldDirection) - point;
    if (!(axis.Normalize() > 0) || !std::isfinite(axis.x)) return;
    float depth = paint::PenRadius;
    volume.WorldLengthToVolume(depth);
    if (!(depth > 0.5f) || !std::isfinite(depth)) depth = 0.5f;

    // Pixels become volume units at the point.
    cVec3 world = point;
    TransformPoint(volume.volumeToWorld, world);
    float pixel = 0;
    if (!ScreenAreaScale(world, pixel)) return;
    const float volumeScale = volume.scale > 0 ? volume.scale : 1.0f;

    const paint::ProjectionScope view(volume.volumeToWorld);

    Prism.point = point;
    Prism.axis = axis;
    Prism.halfDepth = depth;
    Prism.unitsPerPixel = pixel / volumeScale;
    Prism.bounded = paint::ShapeMode != 0 && Outline.shape != 0;
    // The box the dab starts from: the area's rectangle at the depths of
    // both faces of the prism.
    float near[2];
    for (int k = 0; k < 2; ++k) {
        cVec3 face = point + axis * (k ? depth : -depth);
        paint::WorldToScreenPoint(face);
        near[k] = face.z;
    }
    DabBox box;
    box.min = cVec3(1e30f, 1e30f, 1e30f);
    box.max = cVec3(-1e30f, -1e30f, -1e30f);
    const float xs[2] = {float(area.X0), float(area.X0 + area.Width)};
    const float ys[2] = {float(area.Y0), float(area.Y0 + area.Height)};
    for (float sx : xs)
        for (float sy : ys)
            for (float sz : near) {
                cVec3 c(sx, sy, sz);
                paint::ScreenToWorld(c);
                if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) continue;
                box.min = cVec3::Min(box.min, c);
                box.max = cVec3::Max(box.max, c);
            }
    if (box.min.x <= box.max.x) {
        const cVec3 grow(kRamp, kRamp, kRamp);
        box.min = box.min - grow;
        box.max = box.max + grow;
        volume.ApplyDabCpu(AreaPrismField, point, box, CarveFlag ? kDabSubtract : kDabUnion, false, false, false);
        volume.changedMark = 1;
    }
}

cVec3 RunAreaOperation(VolumeObject& volume, int code, const cVec3& camera, const cMat4&, int secondary,
                       int flag) {
    if (code != 19 && code != 22) return ToolPickPoint;
    const cVec3 direction = ViewRayThrough(ToolPickPoint, camera);
    // The area marks the surface it covers: with the flag into the freeze
    // weights (the guide marker), otherwise into the volume's merged mesh
    // (the transpose selection); the secondary value picks add, subtract or
    // intersect.
    MarkSurfaceRecord record;
    cVec3 centre(0, 0, 0);
    cMat4 mean;
    mean.SetIdentity();
    record.outPoint = &centre;
    record.direction = direction;
    record.outMatrix = &mean;
    record.combine = secondary;
    record.writeFreeze = flag != 0;
    record.mesh = flag != 0 ? nullptr : &volume.mergedMesh;
    VolumeObject* const keep = CurrentVolume;
    CurrentVolume = &volume;
    MarkSurfaceAllCopies(record);
    CurrentVolume = keep;
    volume.changedMark = 1;
    if (flag != 0 || volume.mergedMesh.marked.Count() == 0) return ToolPickPoint;
    // The selection's weighted centre, in world space.
    TransformPoint(volume.volumeToWorld, centre);
    return centre;
}

}  // namespace voxel
