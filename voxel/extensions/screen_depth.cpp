/*
 * Finds the point under the pointer on the camera-facing plane through a reference point, by
 * intersecting the pick ray with it; out is written only on success.
 */
#include "voxel/extensions/screen_depth.h"

#include <cmath>

#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "ui/options/draw2d.h"

namespace voxel {

bool ProjectScreenPointToDepth(const comms::cVec3& reference, float x, float y, comms::cVec3& out) {
    const comms::cViewer* camera = comms::cRender::GetCurrentCamera();
    if (!camera) return false;
    const comms::cSeg ray = ui::GetPointerPickRay(x, y);
    comms::cVec3 d = ray.end - ray.start;
    comms::cVec3 n = camera->forward;
    // Written as negated comparisons so that NaN lengths fail too.
    if (!(d.Normalize() > 0) || !(n.Normalize() > 0)) return false;
    const float along = d.Dot(n);
    if (!(std::fabs(along) > 1e-6f)) return false;
    // With the reference 10 ahead along n and along at 0.5, t is 20.
    const float t = (reference - ray.start).Dot(n) / along;
    const comms::cVec3 p = ray.start + d * t;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    out = p;
    return true;
}

}  // namespace voxel
