// The sphere shading dab and the close-hole cut, each once per symmetry
// copy of the current volume.
#include "paint/strokes/stroke_state.h"
#include "voxel/core/brush_callbacks.h"
#include "voxel/core/region_passes.h"
#include "voxel/core/volume.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

// Runs a shading dab and a hole cut on the current volume. The dab's centre and direction pass
// through each symmetry matrix, and its values go into the shared SphereShading record before the
// field is evaluated over the dab's box. The cut likewise stores its matrix in a global before
// handing over its callback.
cMat4 CloseHoleCutTransform = cMat4::Identity;

namespace {
FieldWeight SphereShadeField(float x, float y, float z) {
    float out[2];
    SphereShadeSample(out, x, y, z);
    return FieldWeight{out[0], out[1]};
}
}  // namespace

void VolumeObject::SphereShade(const cVec3& centre, const cVec3& direction, float radius) {
    // Written as a negation so that a NaN radius is turned away along with zero and negative ones.
    if (!(radius > 0)) return;
    struct SphereShade& s = SphereShading;
    s.centre = centre;
    s.radiusSq = radius * radius;
    s.direction = direction;
    DabBox box;
    box.min = centre - cVec3(radius, radius, radius);
    box.max = centre + cVec3(radius, radius, radius);
    ApplyWeightedField(&SphereShadeField, centre.x, centre.y, centre.z, box, false, 1);
}

void SphereShadeWithSymmetry(const cVec3& centre, const cVec3& direction, float radius) {
    VolumeObject* v = CurrentVolume;
    if (!v) return;
    cMat4 copies[8];
    const int n = MoveDabInstances(copies);
    for (int i = 0; i < n; ++i) {
        cVec3 c = centre;
        TransformPoint(copies[i], c);
        const cMat4& m = copies[i];
        // Uses the 3x3 part alone, so the matrix's translation does not shift a direction.
        cVec3 d(direction.x * m.m[0] + direction.y * m.m[4] + direction.z * m.m[8],
                direction.x * m.m[1] + direction.y * m.m[5] + direction.z * m.m[9],
                direction.x * m.m[2] + direction.y * m.m[6] + direction.z * m.m[10]);
        d.Normalize();
        v->SphereShade(c, d, radius);
    }
}

void CloseHoleCutCopies(const cMat4& transform) {
    CloseHoleCutTransform = transform;
    ApplyDabToCurrentVolume(&SubtractShapeFromCurrentSurface);
}

}  // namespace voxel
