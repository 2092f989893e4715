#include "retopo/mesh/snapping.h"

#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/clustered_mesh.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/ray_tests.h"
#include "ui/options/option_values.h"

namespace retopo {

using comms::cVec3;

bool AutoSnap = true;

namespace {

// The paint model's ray cast; the outer method counts the faces seen from
// outside only.
cVec3 CastAlong(const cVec3& p, const cVec3& d, int* face, bool outerOnly) {
    // Written only when it changes, so that a parallel pass that clears it
    // beforehand shares it unwritten.
    const bool both = scene::PickBothSides;
    if (!outerOnly || !both) return scene::AppScene.RayCast(p, d, face);
    scene::PickBothSides = false;
    const cVec3 r = scene::AppScene.RayCast(p, d, face);
    scene::PickBothSides = both;
    return r;
}

}  // namespace

cVec3 ClusteredMesh::SnapToSurface(const cVec3& p, const cVec3& dIn, int* faceOut, bool flipTowardsView) {
    int local = 0;
    int* face = faceOut ? faceOut : &local;
    if (!AutoSnap) {
        *face = kSnapOff;
        return p;
    }
    *face = kSnapNearest;
    const int method = ui::opt::SnappingMethod2;
    if (method == kSnapToNearestVertex) {
        cVec3 q = p;
        if (scene::AppScene.FindClosestSurfacePoint(q) < scene::kRayMiss) return q;
    }
    // Without a direction (a point no face uses) a cast finds nothing: the
    // nearest point of the surface is the answer.
    if (!(dIn.LengthSq() > 0)) {
        cVec3 q = p;
        return scene::AppScene.FindClosestSurfacePoint(q) < scene::kRayMiss ? q : p;
    }
    cVec3 d = dIn;
    const cVec3& view = paint::Stroke.ViewDir;
    if (flipTowardsView && view.Dot(d) <= -0.5f) d = view * -1.0f;
    const bool outer = method == kSnapToOuter;
    cVec3 r = CastAlong(p, d, face, outer);
    const int code = *face;
    if (code == -1 || code == kSnapNearest) {
        cVec3 q = p;
        if (scene::AppScene.FindClosestSurfacePoint(q) < scene::kRayMiss) r = q;
    }
    if (code == -1 && flipTowardsView) r = CastAlong(p, dIn, face, outer);
    return r;
}

}  // namespace retopo
